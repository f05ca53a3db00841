// The main window's message filter: its table, and what it does to a real
// kit window: the tray icons, hiding to the tray and back, the quit
// confirmation over the dimmed window and every way of closing it.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <vector>

#include "app/main_window_filter.h"
#include "tests/ui/ui_test_support.h"

namespace vb {
namespace {

using test::Pump;
using test::PumpUntil;

TEST(MainWindowRules, EachMessageGetsItsActionAndAnswer) {
  struct Case {
    const char* what;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    MainWindowAction action;
    LRESULT result;
  };
  const Case cases[] = {
      {"close", WM_CLOSE, 0, 0, MainWindowAction::ConfirmClose, 0},
      {"destroy", WM_DESTROY, 0, 0, MainWindowAction::RemoveIconsAndQuit, -1},
      {"tray right click", kTrayIconMessage, 1, WM_RBUTTONUP, MainWindowAction::TrayMenuOwned, -1},
      {"tray left click", kTrayIconMessage, 1, WM_LBUTTONUP, MainWindowAction::PassOn, -1},
      {"tray right press", kTrayIconMessage, 1, WM_RBUTTONDOWN, MainWindowAction::PassOn, -1},
      {"tray mouse move", kTrayIconMessage, 1, WM_MOUSEMOVE, MainWindowAction::PassOn, -1},
      {"minimised", WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0), MainWindowAction::HideToTray, -1},
      {"restored", WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 455), MainWindowAction::PassOn, -1},
      {"minimised icon left click", kMinimisedIconMessage, 2, WM_LBUTTONUP, MainWindowAction::RestoreFromTray, -1},
      {"minimised icon right click", kMinimisedIconMessage, 2, WM_RBUTTONUP, MainWindowAction::TrayMenuUnowned, -1},
      {"minimised icon press", kMinimisedIconMessage, 2, WM_LBUTTONDOWN, MainWindowAction::PassOn, -1},
      {"end program", kEndProgramMessage, 0, 0, MainWindowAction::EndProgram, 0},
      {"notification area made anew", TaskbarCreatedMessage(), 0, 0, MainWindowAction::AddIconsAgain, -1},
      {"paint", WM_PAINT, 0, 0, MainWindowAction::PassOn, -1},
      {"click", WM_LBUTTONUP, 0, MAKELPARAM(10, 10), MainWindowAction::PassOn, -1},
      {"key", WM_KEYDOWN, VK_F4, 0, MainWindowAction::PassOn, -1},
      {"system close", WM_SYSCOMMAND, SC_CLOSE, 0, MainWindowAction::PassOn, -1},
  };
  for (const Case& c : cases) {
    const MainWindowRule rule = MainWindowRuleFor(c.message, c.wParam, c.lParam);
    EXPECT_EQ(rule.action, c.action) << c.what;
    EXPECT_EQ(rule.result, c.result) << c.what;
  }
}

// Whether the notification area holds the icon (changing it succeeds only then).
bool IconPresent(HWND window, UINT id) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = window;
  data.uID = id;
  data.uFlags = NIF_TIP;
  return Shell_NotifyIconW(NIM_MODIFY, &data) != 0;
}

// Visible top-level windows owned by `owner`.
std::vector<HWND> OwnedWindows(HWND owner) {
  struct Search {
    HWND owner;
    std::vector<HWND> found;
  } search{owner, {}};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        if (GetWindow(w, GW_OWNER) == s->owner && IsWindowVisible(w)) s->found.push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Runs messages until the quit message arrives (true, its code in `code`)
// or `ms` milliseconds pass.
bool PumpUntilQuit(WPARAM& code, int ms = 2000) {
  const DWORD start = GetTickCount();
  while (int(GetTickCount() - start) < ms) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        code = msg.wParam;
        return true;
      }
      DispatchMessageW(&msg);
    }
    Sleep(1);
  }
  return false;
}

// Moves, presses and releases the left button at a client point.
void ClickAt(HWND window, int x, int y) {
  SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// A main window of the program's form with the filter installed; the
// hooks count what the filter asked for.
struct MainWindowFixture {
  MainWindowFixture() {
    window = CreateWindowExW(0, kKitWindowClass, L"VellbrookV2.3", WS_POPUP | WS_MINIMIZEBOX | WS_SYSMENU, 50, 50,
                             800, 455, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    host.Attach(window, {.skinColour = 0x808080, .flags = kFlagDefaultSet | kFlagSkinButton | kFlagSettings,
                         .windowAlpha = 250, .resizable = 0, .softEdges = 0, .blur = 0});
    filter.Install(host, {.endProgram = [this] { ++ended; },
                          .dim = [this](HWND w) { ++dims, dimmedWindow = w, dimmed = true; },
                          .undim = [this] { ++undims, dimmed = false; },
                          .popTrayMenu = [this](HWND owner) { menuOwners.push_back(owner); }});
    ShowWindow(window, SW_SHOWNORMAL);
    Pump(20);
  }
  ~MainWindowFixture() {
    if (IsWindow(window)) DestroyWindow(window);
    Pump(20);
    MSG quit;
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  // The open confirmation, after it was asked for.
  HWND OpenConfirmation() {
    EXPECT_EQ(SendMessageW(window, WM_CLOSE, 0, 0), 0);
    return filter.Confirmation().Window();
  }

  HWND window = nullptr;
  DuiHostWindow host;
  MainWindowFilter filter;
  int ended = 0, dims = 0, undims = 0;
  bool dimmed = false;
  HWND dimmedWindow = nullptr;
  std::vector<HWND> menuOwners;
};

TEST(MainWindowFilter, TrayIconLivesFromInstallToDestroy) {
  MainWindowFixture f;
  EXPECT_TRUE(f.filter.TrayIconShown());
  EXPECT_TRUE(IconPresent(f.window, kTrayIconId));
  EXPECT_FALSE(IconPresent(f.window, kMinimisedIconId));

  // Explorer restarted: the new notification area gets the icon again.
  NOTIFYICONDATAW data{.cbSize = sizeof(data), .hWnd = f.window, .uID = kTrayIconId};
  Shell_NotifyIconW(NIM_DELETE, &data);
  SendMessageW(f.window, TaskbarCreatedMessage(), 0, 0);
  EXPECT_TRUE(IconPresent(f.window, kTrayIconId));

  // Clicks: the right button pops the menu up owned by the window; the left does nothing.
  SendMessageW(f.window, kTrayIconMessage, kTrayIconId, WM_LBUTTONUP);
  SendMessageW(f.window, kTrayIconMessage, kTrayIconId, WM_RBUTTONUP);
  EXPECT_EQ(f.menuOwners, std::vector<HWND>{f.window});
  EXPECT_TRUE(IsWindow(f.window));

  const HWND window = f.window;
  DestroyWindow(window);
  EXPECT_FALSE(f.filter.TrayIconShown());
  EXPECT_FALSE(IconPresent(window, kTrayIconId));
  WPARAM code = 99;
  ASSERT_TRUE(PumpUntilQuit(code)) << "no quit message was posted";
  EXPECT_EQ(code, 0u);
}

TEST(MainWindowFilter, MinimisingHidesToTheTrayAndAClickBringsItBack) {
  MainWindowFixture f;
  ShowWindow(f.window, SW_MINIMIZE);
  Pump(20);
  EXPECT_FALSE(IsWindowVisible(f.window)) << "a minimised window leaves the taskbar";
  EXPECT_TRUE(IconPresent(f.window, kMinimisedIconId));
  EXPECT_TRUE(IconPresent(f.window, kTrayIconId)) << "the kit tray icon stays throughout";

  // The minimised icon's right click pops the menu up without an owner; a
  // press alone does nothing.
  SendMessageW(f.window, kMinimisedIconMessage, kMinimisedIconId, WM_LBUTTONDOWN);
  SendMessageW(f.window, kMinimisedIconMessage, kMinimisedIconId, WM_RBUTTONUP);
  EXPECT_EQ(f.menuOwners, std::vector<HWND>{nullptr});
  EXPECT_FALSE(IsWindowVisible(f.window));

  SendMessageW(f.window, kMinimisedIconMessage, kMinimisedIconId, WM_LBUTTONUP);
  Pump(20);
  EXPECT_TRUE(IsWindowVisible(f.window));
  EXPECT_FALSE(IsIconic(f.window));
  EXPECT_FALSE(IconPresent(f.window, kMinimisedIconId));
  EXPECT_TRUE(IconPresent(f.window, kTrayIconId));

  // "显示窗口" does the same from the tray menu.
  ShowWindow(f.window, SW_MINIMIZE);
  Pump(20);
  f.filter.ShowMainWindow();
  EXPECT_TRUE(IsWindowVisible(f.window));
  EXPECT_FALSE(IsIconic(f.window));
  EXPECT_FALSE(IconPresent(f.window, kMinimisedIconId));
}

TEST(MainWindowFilter, CloseDimsAndOpensOneConfirmationHoweverOftenItIsAsked) {
  MainWindowFixture f;
  const HWND confirm = f.OpenConfirmation();
  ASSERT_NE(confirm, nullptr);
  EXPECT_TRUE(IsWindow(f.window) && IsWindowVisible(f.window)) << "the main window is not closed";
  EXPECT_EQ(f.dims, 1);
  EXPECT_EQ(f.dimmedWindow, f.window);
  EXPECT_EQ(OwnedWindows(f.window), std::vector<HWND>{confirm});
  RECT r{};
  GetWindowRect(confirm, &r);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(r.right - r.left, 359);
  EXPECT_EQ(r.bottom - r.top, 177);
  EXPECT_TRUE(GetWindowLongPtrW(confirm, GWL_EXSTYLE) & WS_EX_TOPMOST);

  // The second attempt brings the same window forward and dims nothing more.
  SetForegroundWindow(f.window);
  EXPECT_EQ(SendMessageW(f.window, WM_CLOSE, 0, 0), 0);
  EXPECT_EQ(f.filter.Confirmation().Window(), confirm);
  EXPECT_EQ(OwnedWindows(f.window), std::vector<HWND>{confirm});
  EXPECT_EQ(f.dims, 1);
  EXPECT_EQ(f.undims, 0);
  EXPECT_EQ(GetForegroundWindow(), confirm);
}

TEST(MainWindowFilter, EveryWayOfClosingTheConfirmationTakesTheDimmingAway) {
  struct Way {
    const char* what;
    void (*close)(HWND confirm);
  };
  const Way ways[] = {
      {"取 消", [](HWND w) { ClickAt(w, 202 + 35, 125 + 12); }},
      {"its close button", [](HWND w) { ClickAt(w, 359 - 45 + 19, 7 + 9); }},
      {"Escape", [](HWND w) { PostMessageW(w, WM_KEYDOWN, VK_ESCAPE, 0); }},
      {"WM_CLOSE", [](HWND w) { PostMessageW(w, WM_CLOSE, 0, 0); }},
      {"destroyed", [](HWND w) { DestroyWindow(w); }},
  };
  MainWindowFixture f;
  for (const Way& way : ways) {
    const HWND confirm = f.OpenConfirmation();
    ASSERT_NE(confirm, nullptr) << way.what;
    ASSERT_TRUE(f.dimmed) << way.what;
    way.close(confirm);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(confirm); }, 3000)) << way.what << " left the confirmation open";
    EXPECT_FALSE(f.dimmed) << way.what << " left the main window dimmed";
    EXPECT_FALSE(f.filter.Confirmation().IsOpen()) << way.what;
    EXPECT_TRUE(IsWindowVisible(f.window)) << way.what;
  }
  EXPECT_EQ(f.undims, f.dims);
  EXPECT_EQ(f.ended, 0) << "closing the confirmation never ends the program";
}

TEST(MainWindowFilter, OkEndsTheProgramOnceTheClickIsOver) {
  MainWindowFixture f;
  const HWND confirm = f.OpenConfirmation();
  ASSERT_NE(confirm, nullptr);
  ClickAt(confirm, 80 + 35, 125 + 12);
  EXPECT_EQ(f.ended, 0) << "ending is posted, not run inside the button's click";
  EXPECT_TRUE(PumpUntil([&] { return f.ended == 1; }));

  // Without an end hook the main window is destroyed, which quits.
  MainWindowFixture plain;
  plain.filter.Install(plain.host, {});
  plain.filter.EndProgram();
  WPARAM code = 99;
  EXPECT_TRUE(PumpUntilQuit(code));
  EXPECT_EQ(code, 0u);
  EXPECT_FALSE(IsWindow(plain.window));
}

TEST(ConfirmWindow, ShowsItsQuestionAndButtonsAsKitText) {
  MainWindowFixture f;
  ConfirmWindow& c = f.filter.Confirmation();
  ASSERT_NE(f.OpenConfirmation(), nullptr);
  EXPECT_EQ(c.Question().Text(), kConfirmQuestion);
  EXPECT_EQ(c.Heading().Text(), kConfirmHeading);
  EXPECT_EQ(c.OkButton().Caption(), "确 定");
  EXPECT_EQ(c.CancelButton().Caption(), "取 消");
  EXPECT_EQ(c.OkButton().Rect().X, 80);
  EXPECT_EQ(c.CancelButton().Rect().X, 202);
  EXPECT_EQ(c.Host().skinColour, Colour(RGB(1, 0, 0)));
  EXPECT_FALSE(c.Host().Layered()) << "no window alpha: its corners come from the region";
  EXPECT_EQ(c.Host().closeAnimation, 2);
}

}  // namespace
}  // namespace vb
