// Kit popup windows: creation and centring, the popup message filter and
// the modal loop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "tests/ui/ui_test_support.h"
#include "ui/host/popup.h"

namespace vb {
namespace {

// Messages seen by windows of the recording class, per window.
std::map<HWND, std::vector<UINT>>& Seen() {
  // Entries stay after a window is destroyed, so a test can still count what a dead handle
  // received. A lookup with an unknown handle adds an empty list.
  static std::map<HWND, std::vector<UINT>> seen;
  return seen;
}

// Each message is recorded before it is handled. WM_CLOSE stops here because DefWindowProcW would
// answer it by destroying the window, and the tests need the window alive to count close requests
// and read its properties.
LRESULT CALLBACK RecordingProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  Seen()[w].push_back(message);
  if (message == WM_CLOSE) return 0;  // record only
  return DefWindowProcW(w, message, wParam, lParam);
}

HWND RecordingWindow() {
  // The class can be registered only once per process under this name, so the static's initializer
  // does it on the first call and later calls reuse the result.
  static const bool registered = [] {
    WNDCLASSEXW wc{sizeof(wc)};
    wc.lpfnWndProc = RecordingProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VbRecordingWindow";
    return RegisterClassExW(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  HWND w = CreateWindowExW(0, L"VbRecordingWindow", L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  // CreateWindowExW has already sent creation messages to RecordingProc, and Windows may reuse the
  // handle value of a destroyed window. Clearing here makes counts start from zero.
  Seen()[w].clear();
  return w;
}

int CountOf(HWND w, UINT message) { return int(std::count(Seen()[w].begin(), Seen()[w].end(), message)); }

// The number itself is stored as the property's handle value, so nothing is allocated or has to be
// freed.
void SetKind(HWND w, int kind) { SetPropW(w, kPopupKindProperty, reinterpret_cast<HANDLE>(intptr_t(kind))); }

TEST(PopupWindows, CreateKitWindowCentresOnTheWorkArea) {
  WorkArea area;
  GetWorkArea(area);
  ASSERT_GT(area.width, 0);
  HWND w = CreateKitWindow(nullptr, "提示");
  ASSERT_NE(w, nullptr);
  RECT r{};
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, 380);
  EXPECT_EQ(r.bottom - r.top, 250);
  // On a work area 1920 wide starting at 0, for example, the left edge is (1920 - 380) / 2 = 770.
  EXPECT_EQ(r.left, area.left + (area.width - 380) / 2);
  EXPECT_EQ(r.top, area.top + (area.height - 250) / 2);
  wchar_t title[16] = {};
  GetWindowTextW(w, title, 16);
  EXPECT_STREQ(title, L"提示");
  const LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(IsWindowVisible(w));
  DestroyWindow(w);

  HWND sized = CreateKitWindow(nullptr, "", {.x = 10, .width = 500});
  GetWindowRect(sized, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.right - r.left, 500);
  EXPECT_EQ(r.bottom - r.top, 250);  // the height keeps its default
  DestroyWindow(sized);
  // A work area that starts below a taskbar at the top centres inside it.
  EXPECT_EQ(CentredIn(40, 984, 250), 40 + (984 - 250) / 2);
  EXPECT_EQ(CreateKitWindow(nullptr, "", {.className = L"NoSuchClass"}), nullptr);
}

TEST(PopupWindows, PrefilterClosesOnEscapeAndResendsMenuKeys) {
  for (int kind : {kPopupMenu, kPopupDropDown, kPopupMessageBox}) {
    HWND w = RecordingWindow();
    SetKind(w, kind);
    EXPECT_FALSE(PopupPrefilter(w, WM_KEYDOWN, VK_ESCAPE, 0).didHandle);
    EXPECT_FALSE(PopupPrefilter(w, WM_KEYDOWN, 'A', 0).didHandle);
    test::Pump();
    EXPECT_EQ(CountOf(w, WM_CLOSE), 1) << kind;
    // In a menu every key comes again as a system character.
    EXPECT_EQ(CountOf(w, WM_SYSCHAR), kind == kPopupMenu ? 2 : 0) << kind;
    DestroyWindow(w);
  }
}

TEST(PopupWindows, PrefilterClosesOnDeactivation) {
  HWND root = RecordingWindow(), menu = RecordingWindow(), otherMenu = RecordingWindow(), plain = RecordingWindow();
  SetKind(menu, kPopupMenu);
  SetPropW(menu, L"Ex_DirectUI_Host", root);
  // otherMenu is given no kind: the host property is all that sets it apart from plain.
  SetPropW(otherMenu, L"Ex_DirectUI_Host", root);
  // Another kit menu being activated keeps the menu open.
  PopupPrefilter(menu, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(otherMenu));
  // Gaining activation must not close the menu, even when the other window is a plain one.
  PopupPrefilter(menu, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(plain));
  test::Pump();
  EXPECT_EQ(CountOf(root, WM_CLOSE), 0);
  PopupPrefilter(menu, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(plain));
  test::Pump();
  EXPECT_EQ(CountOf(root, WM_CLOSE), 1);  // the close request goes to the menu's root
  EXPECT_EQ(CountOf(menu, WM_CLOSE), 0);

  HWND dropDown = RecordingWindow(), box = RecordingWindow();
  SetKind(dropDown, kPopupDropDown);
  SetKind(box, kPopupMessageBox);
  // The same otherMenu that kept the menu open does not keep a drop-down open.
  PopupPrefilter(dropDown, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(otherMenu));
  PopupPrefilter(box, WM_ACTIVATE, WA_INACTIVE, 0);
  test::Pump();
  EXPECT_EQ(CountOf(dropDown, WM_CLOSE), 1);
  EXPECT_EQ(CountOf(box, WM_CLOSE), 0);
  for (HWND w : {root, menu, otherMenu, plain, dropDown, box}) DestroyWindow(w);
}

TEST(PopupWindows, PrefilterRemovesThePropertiesOnDestroy) {
  HWND menu = RecordingWindow(), box = RecordingWindow();
  SetKind(menu, kPopupMenu);
  SetKind(box, kPopupMessageBox);
  const wchar_t* menuProps[] = {L"Ex_DirectUI_Host", L"Ex_DirectUI_Sub", L"Ex_DirectUI_Act", L"Ex_DirectUI_Event",
                                L"Ex_DirectUI_pWnd"};
  // The stored value only has to be non-null, since GetPropW returns null for a missing property.
  for (const wchar_t* p : menuProps) SetPropW(menu, p, menu);
  SetPropW(box, L"Ex_DirectUI_MsgBox", box);
  SetPropW(box, L"Ex_DirectUI_Host", box);  // not a menu: left alone
  // The filter is handed WM_DESTROY directly, so both windows still exist and their properties can
  // be read afterwards.
  PopupPrefilter(menu, WM_DESTROY, 0, 0);
  PopupPrefilter(box, WM_DESTROY, 0, 0);
  for (const wchar_t* p : menuProps) EXPECT_EQ(GetPropW(menu, p), nullptr);
  EXPECT_EQ(GetPropW(menu, kPopupKindProperty), nullptr);
  EXPECT_EQ(GetPropW(box, L"Ex_DirectUI_MsgBox"), nullptr);
  EXPECT_EQ(GetPropW(box, kPopupKindProperty), nullptr);
  EXPECT_EQ(GetPropW(box, L"Ex_DirectUI_Host"), box);
  RemovePropW(box, L"Ex_DirectUI_Host");
  DestroyWindow(menu);
  DestroyWindow(box);
}

// A timer callback takes no user data, so the window and the tick count are globals that the test
// sets before starting the timer.
HWND g_box = nullptr;
int g_ticks = 0;
void CALLBACK EndAfterThreeTicks(HWND, UINT, UINT_PTR, DWORD) {
  if (++g_ticks == 3) DestroyWindow(g_box);
}

TEST(PopupWindows, ModalLoopDropsOtherWindowsInputWhileTimersRun) {
  g_box = RecordingWindow();
  g_ticks = 0;
  HWND other = RecordingWindow();
  PostMessageW(other, WM_KEYDOWN, 'A', 0);
  PostMessageW(other, WM_CHAR, 'a', 0);
  PostMessageW(other, WM_LBUTTONDOWN, 0, 0);
  PostMessageW(other, WM_MOUSEWHEEL, 0, 0);
  PostMessageW(other, WM_APP + 5, 0, 0);
  PostMessageW(g_box, WM_KEYDOWN, 'B', 0);  // the box itself gets its keys
  SetTimer(other, 1, 10, nullptr);
  // With no window, the timer's callback is run by DispatchMessageW inside the modal loop. Timer
  // messages come after posted ones, so everything posted above is dealt with before the third
  // tick, at about 60 ms, destroys the box.
  SetTimer(nullptr, 0, 20, EndAfterThreeTicks);
  RunModalLoop(g_box);
  EXPECT_FALSE(IsWindow(g_box));
  EXPECT_EQ(g_ticks, 3);
  // Counts cannot be negative, so a sum of zero proves that each of the four is zero.
  EXPECT_EQ(CountOf(other, WM_KEYDOWN) + CountOf(other, WM_CHAR) + CountOf(other, WM_LBUTTONDOWN) +
                CountOf(other, WM_MOUSEWHEEL),
            0);
  EXPECT_EQ(CountOf(other, WM_APP + 5), 1);
  EXPECT_GE(CountOf(other, WM_TIMER), 1);
  EXPECT_EQ(CountOf(g_box, WM_KEYDOWN), 1);
  KillTimer(other, 1);
  DestroyWindow(other);
  // A quit message ends the loop, takes the box with it and is posted
  // again with its code for the program's own loop.
  HWND box = RecordingWindow();
  PostQuitMessage(3);
  RunModalLoop(box);
  EXPECT_FALSE(IsWindow(box));
  MSG msg{};
  // Removing the quit message also keeps it from ending the loop of a later test.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
}

TEST(PopupWindows, PopupLoopRunsUntilThePopupGoesAndHandsOnAQuit) {
  HWND popup = RecordingWindow();
  PostMessageW(popup, WM_USER + 1, 0, 0);
  PostMessageW(popup, WM_USER + 2, 0, 0);
  // Windows delivers WM_QUIT only once the posted messages are used up, so both user messages
  // reach the popup first.
  PostQuitMessage(7);
  RunPopupLoop(popup);
  EXPECT_FALSE(IsWindow(popup));  // the program is ending: the popup went
  EXPECT_EQ(CountOf(popup, WM_USER + 1), 1);
  EXPECT_EQ(CountOf(popup, WM_USER + 2), 1);
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // still there for the main loop
  EXPECT_EQ(msg.wParam, 7u);

  HWND closing = RecordingWindow();
  PostMessageW(closing, WM_USER + 3, 0, 0);
  // Only a lambda without captures converts to a timer callback, so it finds the window through
  // Seen(), as the live one whose last message is WM_USER + 3.
  SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    for (auto& [w, seen] : Seen()) {
      // DestroyWindow records more messages while the map is being walked. They go into an entry
      // that already exists, so the iteration stays valid.
      if (IsWindow(w) && !seen.empty() && seen.back() == WM_USER + 3) DestroyWindow(w);
    }
  });
  RunPopupLoop(closing);
  EXPECT_FALSE(IsWindow(closing));
  // A popup that closes by itself must leave no quit message behind.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

}  // namespace
}  // namespace vb
