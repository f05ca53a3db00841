// window-shot: pictures of the real main window, for the README and for
// looking at the window without a screen.
//
//   window-shot.exe --out DIR [--stocks N] [--kind K] [--page-layout classic|label|table|empty]
//
// Starts the sample service in-process with N stocks (default 300, pages
// in the given layout, default classic), opens the main window against it,
// and saves four PNG files into DIR: idle.png after start-up, running.png
// half-way through a run of kind K (default 2) started through the
// window's own start handler, message.png of the run's closing message,
// and done.png after the run, once that message was dismissed; on a scaled
// display done.png is saved once more as main-P.png, P the scale in per
// cent (main-150.png at 144 dpi, for the README).
// Exit status 0 when all of them were written.
//
//   window-shot.exe --out DIR --run-shots
//
// takes pictures of the screen around the window during a run of 1,100
// stocks with its rest of 5 s at the thousandth: run-start.png (the stock
// list still coming), run-rest.png, confirm-run.png (the quit confirmation
// during the run, then cancelled), run-late.png (the time left) and, after
// the run, skin-1.png to skin-3.png (three random skins of the skin-colour
// button).
#include <windows.h>

#include <cstdlib>
#include <string>

#include "app/main_window.h"
#include "ui/controls/system_button.h"
#include "app/window_wait.h"
#include "base/file_io.h"
#include "base/text.h"
#include "ui/gdi_handles.h"
#include "tools/sample-service/sample_service.h"
#include "ui/image.h"
#include "ui/kit.h"

namespace {

vb::MainWindow* g_window = nullptr;
std::string g_folder;
int g_halfway = 0;
bool g_runningShot = false;
bool g_messageShot = false;
bool g_failed = false;
int g_runStep = 0;  // --run-shots: the next picture to take

bool Save(const char* name, const vb::DuiHostWindow& host) {
  const std::string bytes = vb::BackBufferPng(host.backBuffer);
  const bool saved = !bytes.empty() && vb::ReplaceFileWhole(g_folder + "\\" + name, bytes);
  if (!saved) g_failed = true;
  return saved;
}
bool Save(const char* name) { return Save(name, g_window->host); }

// Runs on the window thread, also inside the message box's loop: takes the
// running shot half-way (by the rows the window shows) and closes the
// completion message a moment after it appeared.
void CALLBACK Watch(HWND, UINT, UINT_PTR, DWORD) {
  static ULONGLONG boxSeenAt = 0;
  if (!g_runningShot && g_window->Running() && g_window->resultList.RowCount() >= g_halfway) {
    g_runningShot = true;
    Save("running.png");
  }
  if (g_runStep == 3) return;  // the confirmation is up for its picture
  const std::vector<HWND> owned = vb::OwnedWindows(g_window->Window());
  if (owned.empty()) return;
  if (boxSeenAt == 0) boxSeenAt = GetTickCount64();
  static HWND closed = nullptr;  // once: the box stays visible while it closes
  if (GetTickCount64() - boxSeenAt >= 300 && owned.front() != closed) {
    if (const auto* box = static_cast<const vb::DuiHostWindow*>(GetPropW(owned.front(), vb::kHostProperty))) {
      g_messageShot = Save("message.png", *box);
    }
    PostMessageW(owned.front(), WM_CLOSE, 0, 0);
    closed = owned.front();
  }
}

void Pump(DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (GetTickCount64() < end) {
    vb::WaitDispatching(nullptr, static_cast<DWORD>(end - GetTickCount64()));
  }
}

// The settings of a window against the sample service.
vb::Settings SettingsFor(const vb::SampleService& service, int restMs) {
  vb::Settings settings;
  settings.services = vb::Services::Classic;
  settings.quoteHost = settings.pageHost = settings.datacenterHost = service.Host();
  settings.restMs = restMs;
  return settings;
}

// The screen around the main window as a PNG file in the folder.
bool SaveScreen(const char* name) {
  RECT r{};
  GetWindowRect(g_window->Window(), &r);
  InflateRect(&r, 30, 30);
  const int width = r.right - r.left, height = r.bottom - r.top;
  const vb::WindowDc screen(nullptr);
  const vb::UniqueDc memory(CreateCompatibleDC(screen.get()));
  const vb::UniqueBitmap bitmap(CreateCompatibleBitmap(screen.get(), width, height));
  {
    const vb::SelectScope selected(memory.get(), bitmap.get());
    BitBlt(memory.get(), 0, 0, width, height, screen.get(), r.left, r.top, SRCCOPY);
  }
  std::string bytes;
  {
    Gdiplus::Bitmap picture(bitmap.get(), nullptr);
    bytes = vb::EncodePng(picture);
  }
  const bool saved = !bytes.empty() && vb::ReplaceFileWhole(g_folder + "\\" + name, bytes);
  if (!saved) g_failed = true;
  return saved;
}

// The steps of --run-shots, taken by a timer on the window thread, by the
// rows and texts the window shows.
ULONGLONG g_confirmAt = 0;
void CALLBACK WatchRun(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_window->Running()) return;
  const int done = g_window->resultList.RowCount();
  const std::string percent = g_window->percentLabel.Text();
  switch (g_runStep) {
    case 0:
      if (done == 0 && g_window->runProgressBar.visible) {
        SaveScreen("run-start.png");
        g_runStep = 1;
      }
      break;
    case 1:
      if (percent.rfind("休息", 0) == 0 && percent.find('3') != std::string::npos) {
        SaveScreen("run-rest.png");
        g_runStep = 2;
      }
      break;
    case 2:
      if (done >= 1010) {
        PostMessageW(g_window->Window(), WM_CLOSE, 0, 0);
        g_confirmAt = GetTickCount64();
        g_runStep = 3;
      }
      break;
    case 3:
      if (GetTickCount64() - g_confirmAt >= 500) {
        SaveScreen("confirm-run.png");
        g_window->trayAndClose.Confirmation().Close();
        g_runStep = 4;
      }
      break;
    case 4:
      if (done >= 1090 && !g_window->trayAndClose.Confirmation().IsOpen()) {
        SaveScreen("run-late.png");
        g_runStep = 5;
      }
      break;
  }
}

int RunShots() {
  vb::SampleService service({.stockCount = 1100, .latencyMs = 15});
  if (!service.Start()) return 1;
  const vb::Settings settings = SettingsFor(service, 5000);
  vb::MainWindow window(settings);
  g_window = &window;
  if (!window.Create({.quitOnDestroy = false})) return 1;
  Pump(600);
  window.SelectKind(2);
  const UINT_PTR timer = SetTimer(nullptr, 0, 30, WatchRun);
  const UINT_PTR closer = SetTimer(nullptr, 0, 40, Watch);
  g_runningShot = true;  // Watch only closes the completion message
  window.OnStartClicked();
  while (window.Running()) vb::WaitDispatching(nullptr, 50);
  KillTimer(nullptr, timer);
  KillTimer(nullptr, closer);
  Pump(400);
  vb::DuiControl* skinButton = nullptr;
  for (vb::DuiControl* c = vb::FindControl(window.Window(), nullptr, vb::kTypeSystemButton); c;
       c = vb::FindControl(window.Window(), c, vb::kTypeSystemButton)) {
    if (static_cast<vb::DuiSystemButton*>(c)->kind == vb::kFlagSkinButton) skinButton = c;
  }
  for (const char* name : {"skin-1.png", "skin-2.png", "skin-3.png"}) {
    window.OnTitleButtonClicked(skinButton);
    Pump(700);  // the fade
    SaveScreen(name);
  }
  window.Destroy();
  return g_failed || g_runStep != 5 ? 1 : 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int stocks = 300, kind = 2;
  vb::PageLayout layout = vb::PageLayout::Classic;
  bool runShots = false;
  for (int i = 1; i < __argc; ++i) {
    if (std::wstring(__wargv[i]) == L"--run-shots") runShots = true;
  }
  for (int i = 1; i + 1 < __argc; i += 2) {
    const std::wstring option = __wargv[i];
    if (option == L"--run-shots") --i;  // takes no value
    else if (option == L"--out") g_folder = vb::ToAnsi(__wargv[i + 1]);
    else if (option == L"--stocks") stocks = _wtoi(__wargv[i + 1]);
    else if (option == L"--kind") kind = _wtoi(__wargv[i + 1]);
    else if (option == L"--page-layout" && __wargv[i + 1] == std::wstring(L"label")) layout = vb::PageLayout::Label;
    else if (option == L"--page-layout" && __wargv[i + 1] == std::wstring(L"table")) layout = vb::PageLayout::Table;
    else if (option == L"--page-layout" && __wargv[i + 1] == std::wstring(L"empty")) layout = vb::PageLayout::Empty;
  }
  if (g_folder.empty() || stocks < 2 || kind < 1 || kind > 4) return 2;
  if (runShots) return RunShots();

  vb::SampleService service({.stockCount = stocks, .latencyMs = 3, .pageLayout = layout});
  if (!service.Start()) return 1;
  const vb::Settings settings = SettingsFor(service, 0);

  vb::MainWindow window(settings);
  g_window = &window;
  g_halfway = stocks / 2;
  if (!window.Create({.quitOnDestroy = false})) return 1;
  Pump(600);  // the fade-in
  Save("idle.png");

  window.SelectKind(kind);
  const UINT_PTR timer = SetTimer(nullptr, 0, 40, Watch);
  window.OnStartClicked();  // returns at once; the run goes on beside the window's loop
  while (window.Running()) vb::WaitDispatching(nullptr, 50);  // until its message was closed
  KillTimer(nullptr, timer);
  Pump(400);
  Save("done.png");
  if (!window.host.scale.Identity()) {
    Save(("main-" + std::to_string(window.host.scale.dpi * 100 / 96) + ".png").c_str());
  }
  window.Destroy();
  return g_failed || !g_runningShot || !g_messageShot ? 1 : 0;
}
