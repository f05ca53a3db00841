// The whole program driven as a user drives it: vellbrook.exe is started
// against the sample service and worked only through synthesised mouse and
// keyboard input (SendInput) at the screen positions of its window's
// layout positions (app/main_window_layout.h): a kind is chosen, "开 始"
// collects, Enter closes the completion message, "导 出" asks for a
// folder, which is typed into the folder picker (in the second session the
// picker offers the first session's folder, and Enter takes it), and the
// file must equal, byte for byte, what the console twin vellbrook-cli
// exports from the same service; rows exported under another kind are
// asked about first, and Enter (否) writes nothing. The window is dragged
// to another place, where the quit confirmation opens over it; a second
// start of the program brings the running window forward (also from the
// tray) and ends with status 0. The window is minimised to the tray and
// brought back by a click on the tray icon, and closed through the quit
// confirmation; the program must end with status 0. Kinds 2 and 4 run in
// two sessions, the second starting with the choices (and at the place)
// the first left behind.
//
// Screenshots of the main steps are saved beside this test program in
// e2e-shots\ for a person to look at.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <functional>
#include <string>
#include <vector>

#include "app/changes_window.h"
#include "app/confirm_window.h"
#include "app/main_window_layout.h"
#include "app/remembered_choices.h"
#include "base/text.h"
#include "tests/app/app_test_support.h"
#include "collect/export.h"
#include "collect/history_store.h"
#include "tests/collect/test_folder.h"
#include "tests/ui/ui_test_support.h"
#include "tools/sample-service/sample_service.h"

namespace vb {
namespace {

using test::ReadFileBytes;
using test::SiblingPath;
using test::TestFolder;
using test::WindowsOfProcess;

constexpr int kStocks = 300;
constexpr DWORD kRunTimeoutMs = 120000;

// Waits for `done` for at most `ms` milliseconds.
bool WaitFor(const std::function<bool()>& done, DWORD ms = 10000) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (!done()) {
    if (GetTickCount64() > end) return false;
    Sleep(20);
  }
  return true;
}

// --- synthesised input --------------------------------------------------------

void MoveMouse(int x, int y) {
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  INPUT input{.type = INPUT_MOUSE};
  input.mi.dx = LONG((int64_t(x) * 65536 + width / 2) / width);
  input.mi.dy = LONG((int64_t(y) * 65536 + height / 2) / height);
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &input, sizeof(INPUT));
  Sleep(30);
}

// A click at a screen point with the left or the right button.
void Click(int x, int y, bool right = false) {
  MoveMouse(x, y);
  INPUT inputs[2] = {{.type = INPUT_MOUSE}, {.type = INPUT_MOUSE}};
  inputs[0].mi.dwFlags = right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
  inputs[1].mi.dwFlags = right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
  SendInput(1, &inputs[0], sizeof(INPUT));
  Sleep(40);
  SendInput(1, &inputs[1], sizeof(INPUT));
  Sleep(60);
}

// A click at the centre of a place of a window's client area (its layout
// position), wherever the window is now.
void ClickWindowAt(HWND window, const LayoutPlace& place) {
  RECT r{};
  GetWindowRect(window, &r);
  const POINT centre = place.Centre();
  Click(r.left + centre.x, r.top + centre.y);
}

// Drags a window by an empty place of it to move it by (dx, dy).
void DragWindow(HWND window, POINT grip, int dx, int dy) {
  RECT r{};
  GetWindowRect(window, &r);
  const int x = r.left + grip.x, y = r.top + grip.y;
  MoveMouse(x, y);
  INPUT press{.type = INPUT_MOUSE};
  press.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  SendInput(1, &press, sizeof(INPUT));
  Sleep(60);
  for (int step = 1; step <= 10; ++step) MoveMouse(x + dx * step / 10, y + dy * step / 10);
  INPUT release{.type = INPUT_MOUSE};
  release.mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(1, &release, sizeof(INPUT));
  Sleep(200);
}

// Presses a key, with Alt held when asked.
void PressKey(WORD key, bool alt = false) {
  std::vector<INPUT> inputs;
  auto add = [&](WORD vk, bool up) {
    INPUT input{.type = INPUT_KEYBOARD};
    input.ki.wVk = vk;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(input);
  };
  if (alt) add(VK_MENU, false);
  add(key, false);
  add(key, true);
  if (alt) add(VK_MENU, true);
  for (INPUT& input : inputs) {
    SendInput(1, &input, sizeof(INPUT));
    Sleep(20);
  }
  Sleep(60);
}

// Types a text as the keyboard does (each character as a Unicode key).
void TypeText(const std::string& utf8) {
  for (wchar_t c : ToWide(utf8)) {
    INPUT inputs[2] = {{.type = INPUT_KEYBOARD}, {.type = INPUT_KEYBOARD}};
    inputs[0].ki.wScan = c;
    inputs[0].ki.dwFlags = KEYEVENTF_UNICODE;
    inputs[1].ki.wScan = c;
    inputs[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof(INPUT));
    Sleep(5);
  }
  Sleep(60);
}

// --- looking at the screen ----------------------------------------------------

std::string TitleOf(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return ToAnsi(text);
}

RECT RectOf(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

// Saves the screen as e2e-shots\<name>.png beside this program.
void SaveScreenshot(const std::string& name) {
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  const std::wstring folder = SiblingPath(L"e2e-shots");
  CreateDirectoryW(folder.c_str(), nullptr);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  {
    Gdiplus::Bitmap picture(bitmap, nullptr);
    test::WriteFileBytes(ToAnsi(folder) + "\\" + name + ".png", test::PngBytes(picture));
  }
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

// The notification area as Wine shows it on a display without one of its
// own: a small window holding the icons in the order they were added, each
// a square of the small-icon size plus a border.
struct TrayArea {
  HWND window = nullptr;
  POINT origin{};  // screen point of the first icon's top-left corner
  int pitch = 0;   // pixels from one icon to the next

  static TrayArea Find() {
    TrayArea area;
    area.window = FindWindowW(L"__winex11_standalone_tray", nullptr);
    if (!area.window) return area;
    ClientToScreen(area.window, &area.origin);
    area.pitch = GetSystemMetrics(SM_CXSMICON) + 4;
    return area;
  }
  // The centre of the icon at 0-based `index`.
  POINT Icon(int index) const {
    return {origin.x + index * pitch + pitch / 2, origin.y + pitch / 2};
  }
};

// --- the two programs ---------------------------------------------------------

std::wstring Quoted(const std::string& text) { return L"\"" + ToWide(text) + L"\""; }

// Options pointing the three services at the sample service, no rests.
std::wstring ServiceOptions(const SampleService& service) {
  const std::string host = service.Host();
  return L" --services classic --quote-host " + ToWide(host) + L" --page-host " + ToWide(host) + L" --datacenter-host " + ToWide(host) +
         L" --rest-ms 0";
}

// Runs the console twin's collect into `out`; its exit status.
DWORD RunConsoleTwin(const SampleService& service, int kind, const std::string& out) {
  std::wstring command = Quoted(ToAnsi(SiblingPath(L"vellbrook-cli.exe"))) + L" collect --kind " +
                         std::to_wstring(kind) + L" --out " + Quoted(out) + ServiceOptions(service);
  STARTUPINFOW startup{.cb = sizeof(startup)};
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                      &process)) {
    return 1000;
  }
  DWORD status = 1001;
  if (WaitForSingleObject(process.hProcess, kRunTimeoutMs) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &status);
  else TerminateProcess(process.hProcess, 1002);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

// vellbrook.exe against the service, with its own application-data folder.
class WindowProgram {
 public:
  WindowProgram(const SampleService& service, const std::string& appData) {
    wchar_t old[MAX_PATH * 2] = {};
    const bool had = GetEnvironmentVariableW(L"APPDATA", old, MAX_PATH * 2) > 0;
    SetEnvironmentVariableW(L"APPDATA", ToWide(appData).c_str());
    std::wstring command = Quoted(ToAnsi(SiblingPath(L"vellbrook.exe"))) + ServiceOptions(service);
    STARTUPINFOW startup{.cb = sizeof(startup)};
    started_ = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &process_) != 0;
    SetEnvironmentVariableW(L"APPDATA", had ? old : nullptr);
    if (!started_) return;
    WaitFor([&] {
      for (HWND w : WindowsOfProcess(process_.dwProcessId)) {
        if (TitleOf(w) == "VellbrookV2.3") main_ = w;
      }
      return main_ != nullptr;
    });
    Sleep(500);  // the fade-in
  }
  ~WindowProgram() {
    if (!started_) return;
    if (WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(process_.hProcess, 99);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }

  HWND Main() const { return main_; }
  DWORD Id() const { return process_.dwProcessId; }

  // The first visible window of the program other than the main window
  // and the mask over it, once it appears.
  HWND WaitForOtherWindow(DWORD ms = 10000) const {
    HWND found = nullptr;
    WaitFor(
        [&] {
          for (HWND w : WindowsOfProcess(process_.dwProcessId)) {
            wchar_t name[64] = {};
            GetClassNameW(w, name, 64);
            if (w != main_ && std::wstring(name) != L"RevorMask" && std::wstring(name) != L"tooltips_class32") found = w;
          }
          return found != nullptr;
        },
        ms);
    return found;
  }
  // A window is gone once destroyed: a message box hidden by its close
  // animation still runs its modal loop, which drops input meant for others.
  bool Gone(HWND window) const { return !IsWindow(window); }
  // Whether the dimming mask lies over the main window.
  bool Dimmed() const {
    for (HWND w : WindowsOfProcess(process_.dwProcessId)) {
      wchar_t name[64] = {};
      GetClassNameW(w, name, 64);
      if (std::wstring(name) == L"RevorMask") return true;
    }
    return false;
  }

  // The exit status once the program has ended; 1234 when it did not.
  DWORD WaitForExit(DWORD ms) const {
    DWORD status = 1234;
    if (WaitForSingleObject(process_.hProcess, ms) == WAIT_OBJECT_0) GetExitCodeProcess(process_.hProcess, &status);
    return status;
  }

 private:
  bool started_ = false;
  PROCESS_INFORMATION process_{};
  HWND main_ = nullptr;
};

// On the quit confirmation (client pixels).
constexpr LayoutPlace kConfirmOk{float(kConfirmOkPlace.left), float(kConfirmOkPlace.top),
                                 float(kConfirmOkPlace.right - kConfirmOkPlace.left),
                                 float(kConfirmOkPlace.bottom - kConfirmOkPlace.top)};
constexpr LayoutPlace kConfirmCancel{float(kConfirmCancelPlace.left), float(kConfirmCancelPlace.top),
                                     float(kConfirmCancelPlace.right - kConfirmCancelPlace.left),
                                     float(kConfirmCancelPlace.bottom - kConfirmCancelPlace.top)};

// Whether `inner` is centred over `outer` (to a pixel).
bool CentredOver(const RECT& inner, const RECT& outer) {
  return std::abs((inner.left + inner.right) - (outer.left + outer.right)) <= 1 &&
         std::abs((inner.top + inner.bottom) - (outer.top + outer.bottom)) <= 1;
}

// Starts the program a second time: it must end with status 0 and open no
// window of its own.
void StartASecondTime(const SampleService& service, const std::string& appData) {
  wchar_t old[MAX_PATH * 2] = {};
  const bool had = GetEnvironmentVariableW(L"APPDATA", old, MAX_PATH * 2) > 0;
  SetEnvironmentVariableW(L"APPDATA", ToWide(appData).c_str());
  std::wstring command = Quoted(ToAnsi(SiblingPath(L"vellbrook.exe"))) + ServiceOptions(service);
  STARTUPINFOW startup{.cb = sizeof(startup)};
  PROCESS_INFORMATION process{};
  const bool started =
      CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process) != 0;
  SetEnvironmentVariableW(L"APPDATA", had ? old : nullptr);
  ASSERT_TRUE(started);
  DWORD status = 1234;
  if (WaitForSingleObject(process.hProcess, 15000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &status);
  else TerminateProcess(process.hProcess, 99);
  EXPECT_EQ(status, 0u) << "a second start did not end with status 0";
  EXPECT_TRUE(WindowsOfProcess(process.dwProcessId).empty()) << "a second start left a window";
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

// Chooses kind `to` in the kind selector, which shows kind `from`: a click
// opens its drop-down list of the four kinds, where the row is clicked (a
// selector without a list steps one entry per click instead).
void ChooseKind(const WindowProgram& program, int from, int to) {
  ClickWindowAt(program.Main(), kMainLayout.kindSelector);
  if (const HWND list = program.WaitForOtherWindow(800)) {
    const RECT r = RectOf(list);
    const int row = (r.bottom - r.top - 6) / 4;  // four rows and a 3-pixel frame
    Click((r.left + r.right) / 2, r.top + 3 + row * (to - 1) + row / 2);
    EXPECT_TRUE(WaitFor([&] { return program.Gone(list); })) << "the kind list stayed open";
    return;
  }
  for (int kind = from % 4 + 1; kind != to; kind = kind % 4 + 1) ClickWindowAt(program.Main(), kMainLayout.kindSelector);
}

// Runs the selected kind with "开 始" and closes its completion message
// with Enter.
void CollectAndConfirm(const WindowProgram& program, const char* what) {
  SCOPED_TRACE(what);
  ClickWindowAt(program.Main(), kMainLayout.startButton);
  const HWND message = program.WaitForOtherWindow(kRunTimeoutMs);
  ASSERT_NE(message, nullptr) << "no completion message";
  Sleep(400);  // its show animation
  SaveScreenshot(std::string(what) + "-done");
  PressKey(VK_RETURN);
  EXPECT_TRUE(WaitFor([&] { return program.Gone(message); })) << "Enter did not close the completion message";
}

// "导 出": the folder is typed into the picker (or, when the picker offers
// the last export's folder already, only Enter is pressed), then the
// message "数据导出完成！共…行，已保存到：…" is closed.
enum class PickerInput { TypeFolder, EnterOnly };
void ExportInto(const WindowProgram& program, const std::string& folder, const char* what, PickerInput input) {
  SCOPED_TRACE(what);
  ClickWindowAt(program.Main(), kMainLayout.exportButton);
  const HWND picker = program.WaitForOtherWindow();
  ASSERT_NE(picker, nullptr) << "no folder picker";
  Sleep(300);
  SaveScreenshot(std::string(what) + "-picker");
  if (input == PickerInput::TypeFolder) TypeText(folder);
  PressKey(VK_RETURN);
  WaitFor([&] { return program.Gone(picker); }, 3000);
  const HWND done = program.WaitForOtherWindow();
  ASSERT_NE(done, nullptr) << "no export message";
  Sleep(400);  // its show animation
  SaveScreenshot(std::string(what) + "-exported");
  PressKey(VK_RETURN);
  EXPECT_TRUE(WaitFor([&] { return program.Gone(done); })) << "Enter did not close the export message";
}

// The close button, then "确 定" of the confirmation: the program ends with 0.
void QuitWithTheCloseButton(const WindowProgram& program) {
  ClickWindowAt(program.Main(), kMainLayout.closeButton);
  const HWND confirm = program.WaitForOtherWindow();
  ASSERT_NE(confirm, nullptr) << "the close button opened no confirmation";
  Sleep(300);  // its grow animation
  ClickWindowAt(confirm, kConfirmOk);
  EXPECT_EQ(program.WaitForExit(10000), 0u) << "确 定 did not end the program with status 0";
}

// The window's export of a kind is the console twin's, byte for byte: one
// line per sample stock.
void ExpectSameExport(const std::string& windowOut, const std::string& twinOut, int kind) {
  const std::string name(ExportFileName(kind));
  bool exists = false;
  const std::string written = ReadFileBytes(windowOut + "\\" + name, &exists);
  ASSERT_TRUE(exists) << "the window wrote no " << name;
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), kStocks) << name;
  EXPECT_TRUE(written == ReadFileBytes(twinOut + "\\" + name)) << "the window's " << name << " differs from the console twin's";
}

TEST(EndToEnd, AUserCollectsExportsHidesToTheTrayAndQuits) {
  SampleService service({.stockCount = kStocks});
  ASSERT_TRUE(service.Start());
  TestFolder root;
  const std::string appData = root.File("appdata");
  const std::string windowOut = root.File("窗口导出");
  const std::string twinOut = root.File("twin");
  for (const std::string& folder : {appData, windowOut, twinOut}) CreateDirectoryW(ToWide(folder).c_str(), nullptr);

  for (int kind : {2, 4}) {
    ASSERT_EQ(RunConsoleTwin(service, kind, twinOut), 0u) << "the console twin failed for kind " << kind;
  }

  // Session 1: kind 2, closed with Alt+F4, "取 消", the close button, "确 定".
  {
    WindowProgram program(service, appData);
    ASSERT_NE(program.Main(), nullptr) << "the main window did not appear";
    EXPECT_EQ(RectOf(program.Main()).left, kMainLayout.left);
    EXPECT_EQ(RectOf(program.Main()).top, kMainLayout.top);
    SaveScreenshot("1-start");
    ChooseKind(program, 1, 2);
    CollectAndConfirm(program, "1-kind2");
    ExportInto(program, windowOut, "1-kind2", PickerInput::TypeFolder);
    ExpectSameExport(windowOut, twinOut, 2);

    // Dragged by an empty place beside the notes, the window moves; the
    // confirmation opens over it there.
    DragWindow(program.Main(), {300, 440}, 180, 120);
    EXPECT_EQ(RectOf(program.Main()).left, kMainLayout.left + 180) << "the drag did not move the window";
    EXPECT_EQ(RectOf(program.Main()).top, kMainLayout.top + 120);

    // A second start brings this window forward and ends.
    StartASecondTime(service, appData);
    EXPECT_TRUE(IsWindowVisible(program.Main()));

    // Alt+F4 goes to the active window: the main window, once the message
    // box has handed the activation back.
    EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == program.Main(); }, 3000));
    PressKey(VK_F4, /*alt=*/true);
    const HWND confirm = program.WaitForOtherWindow();
    ASSERT_NE(confirm, nullptr) << "Alt+F4 opened no confirmation";
    EXPECT_TRUE(program.Dimmed()) << "the main window is not dimmed under the confirmation";
    Sleep(300);
    EXPECT_TRUE(CentredOver(RectOf(confirm), RectOf(program.Main()))) << "the confirmation is not over the moved window";
    SaveScreenshot("1-confirm");
    // The keyboard answers it: N keeps the program, as 取 消 does.
    PressKey('N');
    EXPECT_TRUE(WaitFor([&] { return program.Gone(confirm); })) << "N left the confirmation open";
    EXPECT_TRUE(WaitFor([&] { return !program.Dimmed(); })) << "N left the main window dimmed";
    EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == program.Main(); }, 3000));
    PressKey(VK_F4, /*alt=*/true);
    const HWND again = program.WaitForOtherWindow();
    ASSERT_NE(again, nullptr) << "Alt+F4 after N opened no confirmation";
    // Its show animation is over when it is no longer layered.
    EXPECT_TRUE(WaitFor([&] { return !(GetWindowLongPtrW(again, GWL_EXSTYLE) & WS_EX_LAYERED); }, 3000));
    ClickWindowAt(again, kConfirmCancel);
    EXPECT_TRUE(WaitFor([&] { return program.Gone(again); })) << "取 消 left the confirmation open";
    EXPECT_TRUE(WaitFor([&] { return !program.Dimmed(); })) << "取 消 left the main window dimmed";
    EXPECT_EQ(program.WaitForExit(300), 1234u) << "取 消 ended the program";

    QuitWithTheCloseButton(program);
  }
  const RememberedChoices kept = LoadRememberedChoices(appData + "\\Vellbrook\\choices.json");
  EXPECT_EQ(kept.kind, 2);
  EXPECT_EQ(kept.exportFolder, windowOut);
  EXPECT_EQ(kept.windowPosition, (WindowPosition{.left = kMainLayout.left + 180, .top = kMainLayout.top + 120}));

  // Session 2 starts at the remembered kind 2; kind 4, then the tray.
  {
    WindowProgram program(service, appData);
    ASSERT_NE(program.Main(), nullptr) << "the main window did not appear";
    EXPECT_EQ(RectOf(program.Main()).left, kMainLayout.left + 180) << "the window did not open where it was left";
    EXPECT_EQ(RectOf(program.Main()).top, kMainLayout.top + 120);
    ChooseKind(program, 2, 4);
    CollectAndConfirm(program, "2-kind4");
    // The picker offers the remembered folder of session 1: Enter exports there.
    ExportInto(program, windowOut, "2-kind4", PickerInput::EnterOnly);
    ExpectSameExport(windowOut, twinOut, 4);

    // Rows of kind 4 exported as kind 2: the export asks first, and Enter
    // (否, the default) writes nothing; kind 2's file stays session 1's.
    ChooseKind(program, 4, 2);
    ClickWindowAt(program.Main(), kMainLayout.exportButton);
    const HWND question = program.WaitForOtherWindow();
    ASSERT_NE(question, nullptr) << "no question before exporting under another kind";
    Sleep(400);
    SaveScreenshot("2-question");
    PressKey(VK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return program.Gone(question); })) << "Enter did not answer the question";
    EXPECT_EQ(program.WaitForOtherWindow(1000), nullptr) << "否 went on to the folder picker";
    ExpectSameExport(windowOut, twinOut, 2);
    ChooseKind(program, 2, 4);

    // Minimise: the window leaves the screen and a second tray icon shows.
    ClickWindowAt(program.Main(), kMainLayout.minimiseButton);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(program.Main()); })) << "minimising did not hide the window";
    Sleep(300);
    SaveScreenshot("2-minimised");
    const TrayArea tray = TrayArea::Find();
    ASSERT_NE(tray.window, nullptr) << "no notification area";
    const POINT minimisedIcon = tray.Icon(1);
    Click(minimisedIcon.x, minimisedIcon.y);
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(program.Main()) && !IsIconic(program.Main()); }))
        << "a click on the tray icon did not bring the window back";

    // The kit tray icon's right click pops up the tray menu.
    const POINT trayIcon = tray.Icon(0);
    Click(trayIcon.x, trayIcon.y, /*right=*/true);
    const HWND menu = program.WaitForOtherWindow(3000);
    EXPECT_NE(menu, nullptr) << "no tray menu";
    if (menu) {
      Sleep(200);
      SaveScreenshot("2-tray-menu");
      PressKey(VK_ESCAPE);
      EXPECT_TRUE(WaitFor([&] { return program.Gone(menu); })) << "Escape did not close the tray menu";
    }

    // Minimised again, a second start of the program brings it back.
    ClickWindowAt(program.Main(), kMainLayout.minimiseButton);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(program.Main()); })) << "minimising did not hide the window";
    StartASecondTime(service, appData);
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(program.Main()) && !IsIconic(program.Main()); }))
        << "a second start did not bring the window back from the tray";
    Sleep(300);
    SaveScreenshot("2-after-second-start");

    QuitWithTheCloseButton(program);
  }
  EXPECT_EQ(LoadRememberedChoices(appData + "\\Vellbrook\\choices.json").kind, 4);
}

// A window of the program that is none of `known` (nor a mask or tooltip),
// once one appears.
HWND WaitForNewWindow(const WindowProgram& program, const std::set<HWND>& known, DWORD ms = 10000) {
  HWND found = nullptr;
  WaitFor(
      [&] {
        for (HWND w : WindowsOfProcess(program.Id())) {
          wchar_t name[64] = {};
          GetClassNameW(w, name, 64);
          if (w != program.Main() && !known.contains(w) && std::wstring(name) != L"RevorMask" &&
              std::wstring(name) != L"tooltips_class32") {
            found = w;
          }
        }
        return found != nullptr;
      },
      ms);
  return found;
}

// The first concept a stock gained from sample day 1 to day 2: code, name
// and concept as the report's CSV writes them.
std::string AKnownChange() {
  const SampleUniverse day1(kStocks, 1, 1), day2(kStocks, 1, 2);
  for (size_t i = 0; i < day2.size(); ++i) {
    const long before = day1.Find(day2.stock(i).code);
    if (before < 0) continue;
    const std::vector<std::string> then = day1.Concepts(size_t(before));
    for (const std::string& name : day2.Concepts(i)) {
      if (std::find(then.begin(), then.end(), name) == then.end()) {
        return day2.stock(i).code + "," + day2.stock(i).name + ",新增概念," + name;
      }
    }
  }
  return {};
}

TEST(EndToEnd, TheChangeReportListsWhatChangedBetweenTwoSampleDays) {
  TestFolder root;
  const std::string appData = root.File("appdata");
  const std::string csvOut = root.File("变化");
  for (const std::string& folder : {appData, csvOut}) CreateDirectoryW(ToWide(folder).c_str(), nullptr);
  const std::string known = AKnownChange();
  ASSERT_FALSE(known.empty());

  for (int day : {1, 2}) {
    SampleService service({.stockCount = kStocks, .day = day});
    ASSERT_TRUE(service.Start());
    WindowProgram program(service, appData);
    ASSERT_NE(program.Main(), nullptr) << "the main window did not appear";
    if (day == 1) ChooseKind(program, 1, 3);  // remembered for day 2
    CollectAndConfirm(program, day == 1 ? "changes-day1" : "changes-day2");
    if (day == 2) {
      // The settings menu: "查看变化" is the third item from the end.
      ClickWindowAt(program.Main(), kMainLayout.settingsButton);
      const HWND menu = program.WaitForOtherWindow(3000);
      ASSERT_NE(menu, nullptr) << "the settings button opened no menu";
      Sleep(200);
      for (int k = 0; k < 3; ++k) PressKey(VK_UP);
      PressKey(VK_RETURN);
      EXPECT_TRUE(WaitFor([&] { return program.Gone(menu); })) << "the menu stayed open";
      const HWND dialog = WaitForNewWindow(program, {menu});
      ASSERT_NE(dialog, nullptr) << "查看变化 opened no dialog";
      EXPECT_EQ(TitleOf(dialog), kChangesTitle);
      Sleep(700);  // its grow animation and the report's reading
      SaveScreenshot("changes-dialog");

      // "导出变化…" writes what the dialog lists into the folder typed.
      ClickWindowAt(dialog, {486, 422, 90, 26});
      const HWND picker = WaitForNewWindow(program, {menu, dialog});
      ASSERT_NE(picker, nullptr) << "导出变化… opened no folder picker";
      Sleep(300);
      TypeText(csvOut);
      PressKey(VK_RETURN);
      WaitFor([&] { return program.Gone(picker); }, 3000);
      const HWND done = WaitForNewWindow(program, {menu, dialog, picker});
      ASSERT_NE(done, nullptr) << "no message after the CSV export";
      Sleep(400);
      PressKey(VK_RETURN);
      EXPECT_TRUE(WaitFor([&] { return program.Gone(done); }));
      bool exists = false;
      const std::string csv = ReadFileBytes(csvOut + "\\变化报告-" + TodayText() + ".csv", &exists);
      ASSERT_TRUE(exists) << "no CSV in " << csvOut;
      EXPECT_NE(csv.find(known), std::string::npos) << known;
      PressKey(VK_ESCAPE);
      EXPECT_TRUE(WaitFor([&] { return program.Gone(dialog); })) << "Escape did not close 查看变化";
    }
    QuitWithTheCloseButton(program);
  }
}

}  // namespace
}  // namespace vb
