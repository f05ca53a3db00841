// The main window's message filter: its table, and what it does to a real
// kit window: the tray icons, hiding to the tray and back, the quit
// confirmation over the dimmed window and every way of closing it.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/main_window_filter.h"
#include "base/text.h"
#include "collect/program_version.h"
#include "tests/app/app_test_support.h"
#include "ui/dialogs/blur_mask.h"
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
      {"tray left click", kTrayIconMessage, 1, WM_LBUTTONUP, MainWindowAction::RestoreFromTray, -1},
      {"tray right press", kTrayIconMessage, 1, WM_RBUTTONDOWN, MainWindowAction::PassOn, -1},
      {"tray mouse move", kTrayIconMessage, 1, WM_MOUSEMOVE, MainWindowAction::PassOn, -1},
      {"minimised", WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0), MainWindowAction::HideToTray, -1},
      {"restored", WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 455), MainWindowAction::PassOn, -1},
      {"minimised icon left click", kMinimisedIconMessage, 2, WM_LBUTTONUP, MainWindowAction::RestoreFromTray, -1},
      {"minimised icon right click", kMinimisedIconMessage, 2, WM_RBUTTONUP, MainWindowAction::TrayMenuUnowned, -1},
      {"minimised icon press", kMinimisedIconMessage, 2, WM_LBUTTONDOWN, MainWindowAction::PassOn, -1},
      {"end program", kEndProgramMessage, 0, 0, MainWindowAction::EndProgram, 0},
      {"notification area made anew", TaskbarCreatedMessage(), 0, 0, MainWindowAction::AddIconsAgain, -1},
      {"a second start", ShowRunningWindowMessage(), 0, 0, MainWindowAction::RestoreFromTray, 0},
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

// A main window of the program's form with the filter installed; the end
// hook counts the ends asked for.
struct MainWindowFixture {
  MainWindowFixture() {
    window = CreateWindowExW(0, kKitWindowClass, L"VellbrookV2.3", WS_POPUP | WS_MINIMIZEBOX | WS_SYSMENU, 50, 50,
                             800, 455, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    host.Attach(window, {.skinColour = 0x808080, .flags = kFlagDefaultSet | kFlagSkinButton | kFlagSettings,
                         .windowAlpha = 250, .resizable = 0, .softEdges = 0, .blur = 0});
    filter.Install(host, {.endProgram = [this] {
                            ++ended;
                            return false;  // the fixture keeps its window
                          }});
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
  // The open confirmation, after it was asked for, once it has grown to its
  // full look (a window takes no input while it animates, as a user's click
  // during the animation would find).
  HWND OpenConfirmation() {
    EXPECT_EQ(SendMessageW(window, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(PumpUntil([&] { return !filter.Confirmation().Host().Animating(); }));
    return filter.Confirmation().Window();
  }

  HWND window = nullptr;
  DuiHostWindow host;
  MainWindowFilter filter;
  int ended = 0;
};

// What a popup menu looked like while it was up.
struct MenuSeen {
  bool up = false;
  bool stuck = false;  // the action did not close it; it was closed after two seconds
  DWORD upAt = 0;
  HWND owner = nullptr;
  std::vector<std::string> texts;
  int width = 0;
};

// Runs `open`, which pops the menu up and returns when it has closed; while
// the menu is up its look is recorded and `act` is called with the popup
// window (to choose an item or close it).
MenuSeen WhileMenuIsUp(DuiPopupMenu& menu, const std::function<void()>& open,
                       const std::function<void(HWND popup)>& act) {
  static DuiPopupMenu* watched;
  static const std::function<void(HWND)>* action;
  static MenuSeen* seen;
  MenuSeen result;
  watched = &menu, action = &act, seen = &result;
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR id, DWORD) {
    const HWND popup = watched->OpenWindow();
    if (!popup) return;
    if (seen->up) {
      if (!seen->stuck && GetTickCount() - seen->upAt > 2000) {
        seen->stuck = true;
        PostMessageW(popup, WM_CLOSE, 0, 0);
      }
      return;
    }
    seen->up = true;
    seen->upAt = GetTickCount();
    seen->owner = GetWindow(popup, GW_OWNER);
    RECT r{};
    GetWindowRect(popup, &r);
    seen->width = r.right - r.left;
    for (int i = 1; i <= int(watched->items.size()); ++i) seen->texts.push_back(watched->ItemText(i));
    (*action)(popup);
  });
  open();
  KillTimer(nullptr, timer);
  return result;
}

TEST(MainWindowFilter, TrayIconLivesFromInstallToDestroy) {
  MainWindowFixture f;
  EXPECT_TRUE(f.filter.TrayIconShown());
  EXPECT_TRUE(IconPresent(f.window, kTrayIconId));
  EXPECT_FALSE(IconPresent(f.window, kMinimisedIconId));
  const NOTIFYICONDATAW& tray = f.filter.TrayIconRecord();
  EXPECT_EQ(std::wstring(tray.szTip), ToWide(ProgramVersionText())) << "name and version, as the minimised icon's";
  EXPECT_EQ(tray.uCallbackMessage, 2258u);
  EXPECT_EQ(tray.uID, 1u);
  EXPECT_NE(tray.hIcon, nullptr) << "the window's small icon";

  // Explorer restarted: the new notification area gets the icon again.
  NOTIFYICONDATAW data{.cbSize = sizeof(data), .hWnd = f.window, .uID = kTrayIconId};
  Shell_NotifyIconW(NIM_DELETE, &data);
  SendMessageW(f.window, TaskbarCreatedMessage(), 0, 0);
  EXPECT_TRUE(IconPresent(f.window, kTrayIconId));

  const HWND window = f.window;
  DestroyWindow(window);
  EXPECT_FALSE(f.filter.TrayIconShown());
  EXPECT_FALSE(IconPresent(window, kTrayIconId));
  WPARAM code = 99;
  ASSERT_TRUE(PumpUntilQuit(code)) << "no quit message was posted";
  EXPECT_EQ(code, 0u);
}

TEST(MainWindowFilter, TrayMenuComesWithTheRightButtonOnly) {
  MainWindowFixture f;
  auto escape = [](HWND popup) { PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0); };

  // A left click on the tray icon opens no menu (it shows the window).
  const MenuSeen left = WhileMenuIsUp(
      f.filter.TrayMenu(), [&] { SendMessageW(f.window, kTrayIconMessage, kTrayIconId, WM_LBUTTONUP); }, escape);
  EXPECT_FALSE(left.up);

  // A right click pops it up owned by the main window; Escape closes it
  // without action.
  const MenuSeen right = WhileMenuIsUp(
      f.filter.TrayMenu(), [&] { SendMessageW(f.window, kTrayIconMessage, kTrayIconId, WM_RBUTTONUP); }, escape);
  EXPECT_TRUE(right.up);
  EXPECT_FALSE(right.stuck);
  EXPECT_EQ(right.owner, f.window);
  EXPECT_EQ(right.texts, (std::vector<std::string>{kTrayMenuShow, kTrayMenuDefaultSkin, "", kTrayMenuExit}));
  EXPECT_EQ(right.width, kTrayMenuWidth);
  EXPECT_EQ(f.filter.TrayMenu().OpenWindow(), nullptr);
  Pump(50);
  EXPECT_EQ(f.ended, 0);
  EXPECT_TRUE(IsWindowVisible(f.window));

  // "退出(&X)" by its accelerator asks first, over the window shown again
  // (here from the tray); "确 定" ends the program.
  ShowWindow(f.window, SW_MINIMIZE);
  Pump(20);
  const MenuSeen exit = WhileMenuIsUp(
      f.filter.TrayMenu(), [&] { SendMessageW(f.window, kTrayIconMessage, kTrayIconId, WM_RBUTTONUP); },
      [](HWND popup) { PostMessageW(popup, WM_KEYDOWN, 'X', 0); });
  EXPECT_TRUE(exit.up);
  EXPECT_FALSE(exit.stuck);
  ASSERT_TRUE(PumpUntil([&] { return f.filter.Confirmation().IsOpen(); }));
  EXPECT_TRUE(IsWindowVisible(f.window) && !IsIconic(f.window));
  EXPECT_NE(f.filter.Dimming(), nullptr);
  EXPECT_EQ(f.ended, 0);
  Pump(300);
  f.filter.Confirmation().OkButton().SendEvent(kEventClicked);
  EXPECT_TRUE(PumpUntil([&] { return f.ended == 1; }));
}

TEST(MainWindowFilter, MinimisingHidesToTheTrayAndAClickBringsItBack) {
  MainWindowFixture f;
  ShowWindow(f.window, SW_MINIMIZE);
  Pump(20);
  EXPECT_FALSE(IsWindowVisible(f.window)) << "a minimised window leaves the taskbar";
  EXPECT_TRUE(IconPresent(f.window, kMinimisedIconId));
  EXPECT_TRUE(IconPresent(f.window, kTrayIconId)) << "the kit tray icon stays throughout";
  const NOTIFYICONDATAW& minimised = f.filter.MinimisedIconRecord();
  EXPECT_EQ(std::wstring(minimised.szTip), ToWide(ProgramVersionText()));
  EXPECT_NE(minimised.hIcon, nullptr) << "the embedded 16 x 16 picture";
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(minimised.hIcon, &info));
  BITMAP bits{};
  GetObjectW(info.hbmColor, sizeof(bits), &bits);
  EXPECT_EQ(bits.bmWidth, 16);
  EXPECT_EQ(bits.bmHeight, 16);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);

  // A press alone does nothing; the right click pops the menu up without
  // an owner window, and its "显示窗口" brings the window back.
  SendMessageW(f.window, kMinimisedIconMessage, kMinimisedIconId, WM_LBUTTONDOWN);
  EXPECT_FALSE(IsWindowVisible(f.window));
  const MenuSeen menu = WhileMenuIsUp(
      f.filter.TrayMenu(),
      [&] { SendMessageW(f.window, kMinimisedIconMessage, kMinimisedIconId, WM_RBUTTONUP); },
      [](HWND popup) { PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0); });
  EXPECT_TRUE(menu.up);
  EXPECT_EQ(menu.owner, nullptr);
  EXPECT_FALSE(IsWindowVisible(f.window));

  // A left click on the minimised icon, or on the permanent one, brings
  // the window back and takes the minimised icon away.
  for (const UINT message : {kMinimisedIconMessage, kTrayIconMessage}) {
    SCOPED_TRACE(message);
    if (IsWindowVisible(f.window)) ShowWindow(f.window, SW_MINIMIZE);
    Pump(20);
    ASSERT_FALSE(IsWindowVisible(f.window));
    SendMessageW(f.window, message, message == kTrayIconMessage ? kTrayIconId : kMinimisedIconId, WM_LBUTTONUP);
    Pump(20);
    EXPECT_TRUE(IsWindowVisible(f.window));
    EXPECT_FALSE(IsIconic(f.window));
    EXPECT_FALSE(IconPresent(f.window, kMinimisedIconId));
    EXPECT_TRUE(IconPresent(f.window, kTrayIconId));
  }

  // "显示窗口" does the same from the tray menu.
  ShowWindow(f.window, SW_MINIMIZE);
  Pump(20);
  const MenuSeen show = WhileMenuIsUp(
      f.filter.TrayMenu(), [&] { SendMessageW(f.window, kMinimisedIconMessage, kMinimisedIconId, WM_RBUTTONUP); },
      [](HWND popup) { ClickAt(popup, 40, 8 + 11); });
  ASSERT_TRUE(show.up);
  EXPECT_FALSE(show.stuck);
  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(f.window) && !IsIconic(f.window); }));
  EXPECT_FALSE(IconPresent(f.window, kMinimisedIconId));
}

TEST(MainWindowFilter, CloseDimsAndOpensOneConfirmationHoweverOftenItIsAsked) {
  MainWindowFixture f;
  const HWND confirm = f.OpenConfirmation();
  ASSERT_NE(confirm, nullptr);
  EXPECT_TRUE(IsWindow(f.window) && IsWindowVisible(f.window)) << "the main window is not closed";
  const std::vector<HWND> masks = MaskList();
  ASSERT_EQ(masks.size(), 1u);
  EXPECT_EQ(f.filter.Dimming(), masks[0]);
  EXPECT_EQ(GetPropW(f.window, kMaskProperty), masks[0]);
  // Centred over the main window at (50, 50), 800 x 455.
  RECT r{};
  GetWindowRect(confirm, &r);
  EXPECT_EQ(r.left, 50 + (800 - 359) / 2);
  EXPECT_EQ(r.top, 50 + (455 - 177) / 2);
  EXPECT_EQ(r.right - r.left, 359);
  EXPECT_EQ(r.bottom - r.top, 177);
  EXPECT_TRUE(GetWindowLongPtrW(confirm, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(GetWindow(confirm, GW_OWNER), f.window);

  // The second attempt brings the same window forward and leaves one mask.
  SetForegroundWindow(f.window);
  EXPECT_EQ(SendMessageW(f.window, WM_CLOSE, 0, 0), 0);
  EXPECT_EQ(f.filter.Confirmation().Window(), confirm);
  EXPECT_EQ(MaskList(), masks);
  EXPECT_EQ(GetForegroundWindow(), confirm);
  int confirmations = 0;
  for (HWND w : test::WindowsOwnedBy(f.window)) {
    wchar_t name[64] = {};
    GetClassNameW(w, name, 64);
    if (std::wstring(name) != kMaskClass) ++confirmations;
  }
  EXPECT_EQ(confirmations, 1);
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
    ASSERT_EQ(MaskList().size(), 1u) << way.what;
    way.close(confirm);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(confirm); }, 3000)) << way.what << " left the confirmation open";
    EXPECT_TRUE(MaskList().empty()) << way.what << " left the main window dimmed";
    EXPECT_EQ(GetPropW(f.window, kMaskProperty), nullptr) << way.what;
    EXPECT_FALSE(f.filter.Confirmation().IsOpen()) << way.what;
    EXPECT_TRUE(IsWindowVisible(f.window)) << way.what;
  }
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

// The quit question answers the keyboard: it opens with 取 消 focused and
// marked, so Enter keeps the program; N keeps it and Y ends it, without
// Alt. A close of the main window during the question's close animation
// is not lost: it cuts the animation short and asks again.
TEST(ConfirmWindow, KeysAnswerItAndACloseDuringItsFadeAsksAgain) {
  MainWindowFixture f;
  ConfirmWindow& c = f.filter.Confirmation();
  const struct {
    const char* what;
    UINT message;
    WPARAM key;
    bool ends;  // the program ends; else the question closes
  } keys[] = {
      {"Enter", WM_KEYDOWN, VK_RETURN, false}, {"Space", WM_KEYDOWN, VK_SPACE, false},
      {"n", WM_CHAR, 'n', false},              {"N", WM_CHAR, 'N', false},
      {"y", WM_CHAR, 'y', true},               {"Y", WM_CHAR, 'Y', true},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.what);
    const HWND confirm = f.OpenConfirmation();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(c.Host().focusedControl, &c.CancelButton());
    EXPECT_EQ(c.Host().rememberedControl, &c.CancelButton()) << "the focus is marked";
    const int endedBefore = f.ended;
    PostMessageW(confirm, k.message, k.key, 0);
    if (k.ends) {
      EXPECT_TRUE(PumpUntil([&] { return f.ended == endedBefore + 1; }));
      c.Destroy();
    } else {
      EXPECT_TRUE(PumpUntil([&] { return !IsWindow(confirm); }, 3000));
      EXPECT_EQ(f.ended, endedBefore);
      EXPECT_TRUE(MaskList().empty());
    }
    EXPECT_FALSE(IsWindow(confirm));
  }

  const HWND first = f.OpenConfirmation();
  ASSERT_NE(first, nullptr);
  int gone = 0;
  c.SetGoneHandler([&] { ++gone; });
  PostMessageW(first, WM_KEYDOWN, VK_ESCAPE, 0);
  ASSERT_TRUE(PumpUntil([&] { return c.Closing(); }));
  EXPECT_TRUE(MaskList().empty()) << "the dimming goes as the close begins";
  EXPECT_EQ(SendMessageW(f.window, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(gone, 1);
  EXPECT_TRUE(c.IsOpen());
  EXPECT_FALSE(c.Closing());
  EXPECT_NE(c.Window(), nullptr);
  EXPECT_EQ(MaskList().size(), 1u) << "dimmed again under the new question";
  EXPECT_TRUE(PumpUntil([&] { return !c.Host().Animating(); }));
  EXPECT_TRUE(c.IsOpen() && !c.Closing()) << "the new question is up";
  c.Destroy();
}

TEST(ConfirmWindow, ShowsItsQuestionAndButtonsAsKitText) {
  MainWindowFixture f;
  ConfirmWindow& c = f.filter.Confirmation();
  ASSERT_NE(f.OpenConfirmation(), nullptr);
  EXPECT_EQ(c.Question().Text(), kConfirmQuestion);
  wchar_t title[64] = {};
  GetWindowTextW(c.Window(), title, 64);
  EXPECT_EQ(ToAnsi(title), kConfirmQuestion) << "screen readers read the question from the window text";
  EXPECT_EQ(c.Host().flags & (kFlagTitle | kFlagIcon), 0) << "but no title bar shows it";
  EXPECT_EQ(c.Heading().Text(), kConfirmHeading);
  EXPECT_EQ(c.OkButton().Caption(), "确 定");
  EXPECT_EQ(c.CancelButton().Caption(), "取 消");
  EXPECT_EQ(c.OkButton().Rect().X, 80);
  EXPECT_EQ(c.CancelButton().Rect().X, 202);
  EXPECT_EQ(c.Host().skinColour, Colour(RGB(1, 0, 0)));
  EXPECT_FALSE(c.Host().Layered()) << "no window alpha: its corners come from the region";
  EXPECT_EQ(c.Host().closeAnimation, 2);
  // The buttons' faces are light at the top and tinted towards almost black
  // at the bottom, darker than the picture beside them; with a tint of the
  // picture's own grey they would stay light grey all the way down.
  // Each face is measured while the other button has the focus.
  for (DuiButton* b : {&c.OkButton(), &c.CancelButton()}) {
    c.Host().SetFocusControl(b == &c.OkButton() ? &c.CancelButton() : &c.OkButton(), false);
    const int x = int(b->Rect().X) + 20, top = int(b->Rect().Y) + 2, low = int(b->Rect().Y) + 20;
    EXPECT_TRUE(PumpUntil([&] { return c.Host().backBuffer.Pixel(x, top).GetG() > 200; }, 2000)) << b->Caption();
    const int topGrey = c.Host().backBuffer.Pixel(x, top).GetG(), lowGrey = c.Host().backBuffer.Pixel(x, low).GetG();
    const int picture = c.Host().backgroundBuffer.Pixel(x, low).GetG();
    EXPECT_GT(topGrey, 200) << b->Caption();
    EXPECT_GT(topGrey - lowGrey, 50) << b->Caption();
    EXPECT_LT(lowGrey, picture - 20) << b->Caption();
  }
  // A button focused by Tab keeps a caption that reads on its darker face.
  for (DuiButton* b : {&c.OkButton(), &c.CancelButton()}) {
    c.Host().SetFocusControl(b, true);
    Pump(300);
    const Gdiplus::RectF r = b->Rect();
    EXPECT_GE(test::DrawnTextContrast(c.Host().backBuffer, test::CaptionBand(r.X, r.Y, r.Width, r.Height), false),
              kMinContrast)
        << b->Caption();
  }

  // During a run the question says what quitting gives up.
  c.Close();
  PumpUntil([&] { return !c.IsOpen(); }, 3000);
  f.filter.Install(f.host, {.endProgram = [&] {
                              ++f.ended;
                              return false;
                            },
                            .runActive = [] { return true; }});
  ASSERT_NE(f.OpenConfirmation(), nullptr);
  EXPECT_EQ(c.Question().Text(), "正在采集数据，退出将放弃本次采集。\n确定要退出吗？");
  GetWindowTextW(c.Window(), title, 64);
  EXPECT_EQ(ToAnsi(title), kConfirmRunQuestion);
}

}  // namespace
}  // namespace vb
