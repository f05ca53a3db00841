// window-shot: pictures of the real main window, for the README and for
// looking at the window without a screen.
//
//   window-shot.exe --out DIR [--stocks N] [--kind K] [--page-layout design|current|empty]
//
// Starts the sample service in-process with N stocks (default 300, pages
// in the given layout, default design), opens the main window against it,
// and saves four PNG files into DIR: idle.png after start-up, running.png
// half-way through a run of kind K (default 2) started through the
// window's own start handler, message.png of the run's closing message,
// and done.png after the run, once that message was dismissed.
// Exit status 0 when all four were written.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "app/main_window.h"
#include "app/window_wait.h"
#include "base/file_io.h"
#include "base/text.h"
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

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int stocks = 300, kind = 2;
  vb::PageLayout layout = vb::PageLayout::Design;
  for (int i = 1; i + 1 < __argc; i += 2) {
    const std::wstring option = __wargv[i];
    if (option == L"--out") g_folder = vb::ToAnsi(__wargv[i + 1]);
    else if (option == L"--stocks") stocks = _wtoi(__wargv[i + 1]);
    else if (option == L"--kind") kind = _wtoi(__wargv[i + 1]);
    else if (option == L"--page-layout" && __wargv[i + 1] == std::wstring(L"current")) layout = vb::PageLayout::Current;
    else if (option == L"--page-layout" && __wargv[i + 1] == std::wstring(L"empty")) layout = vb::PageLayout::Empty;
  }
  if (g_folder.empty() || stocks < 2 || kind < 1 || kind > 4) return 2;

  vb::SampleService service({.stockCount = stocks, .latencyMs = 3, .pageLayout = layout});
  if (!service.Start()) return 1;
  vb::Settings settings;
  settings.quoteHost = settings.pageHost = settings.datacenterHost = service.Host();
  settings.restMs = 0;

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
  window.Destroy();
  return g_failed || !g_runningShot || !g_messageShot ? 1 : 0;
}
