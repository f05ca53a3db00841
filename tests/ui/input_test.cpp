// Host input routing: hot tracking, pressing and the capture, clicks and
// double clicks, falling through disabled controls, Tab order and focus
// rules, Enter and Space, accelerators.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "tests/ui/ui_test_support.h"
#include "ui/controls/button.h"
#include "ui/controls/label.h"
#include "ui/controls/system_button.h"

#include <commctrl.h>  // after windows.h

namespace vb {
namespace {

using test::HostFixture;
using test::RecordingControl;
using ::testing::ElementsAre;

// Host callbacks recorded as "name:control".
struct CallbackLog {
  // One list for all callbacks, in order of arrival, so tests can check the order of events across
  // controls.
  std::vector<std::string> entries;
  // Looked up when a callback runs. A null control is logged as "-", and one without an entry here
  // gets an empty name.
  std::map<DuiControl*, std::string> names;
  void Attach(DuiHostWindow& host) {
    auto record = [this](const char* what) {
      // The callbacks hold a pointer to this log, not a copy of it, so names may still be filled
      // in after Attach, as the system button test does.
      return [this, what](HWND, DuiControl* c, WPARAM, LPARAM, int) {
        entries.push_back(std::string(what) + ":" + (c ? names[c] : "-"));
      };
    };
    host.SetMouseDownCallback(record("down"));
    host.SetMouseUpCallback(record("up"));
    host.SetClickedCallback(record("click"));
    host.SetDoubleClickedCallback(record("double"));
    host.SetMouseEnterCallback(record("enter"));
    host.SetMouseLeaveCallback(record("leave"));
    host.SetFocusGainedCallback(record("focus"));
    host.SetFocusLostCallback(record("blur"));
  }
};

struct TwoControls : HostFixture {
  TwoControls() {
    // Both controls span y 10 to 40; a covers x 10 to 60 and b covers x 100 to 150. Hence (20, 20)
    // is on a, (120, 20) is on b, and the two do not touch.
    a.Make(window, 10, 10, 50, 30);
    b.Make(window, 100, 10, 50, 30);
    log.names = {{&a, "a"}, {&b, "b"}};
    log.Attach(host);
    // Drops whatever events creation delivered, because the tests compare complete event lists.
    a.seen.clear();
    b.seen.clear();
  }
  RecordingControl a, b;
  CallbackLog log;
};

TEST(InputMouse, EnterPressReleaseAndLeaveDeliverTheirEvents) {
  TwoControls f;
  f.Mouse(WM_MOUSEMOVE, 20, 20);
  EXPECT_THAT(f.a.Codes(), ElementsAre(kEventMouseEnter, WM_MOUSEMOVE));
  EXPECT_EQ(f.host.hotControl, &f.a);
  f.a.seen.clear();
  f.Mouse(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
  // The control hears of the focus before the press, while the host's callbacks run the other way
  // round: "down:a" precedes "focus:a" in the log below.
  EXPECT_THAT(f.a.Codes(), ElementsAre(kEventFocusGained, WM_LBUTTONDOWN));
  EXPECT_TRUE(f.host.capture);
  EXPECT_EQ(f.host.pressedControl, &f.a);
  EXPECT_EQ(f.host.focusedControl, &f.a);
  f.a.seen.clear();
  // One pixel away from the press but still inside a, so the release counts as a click. The click
  // event follows the button-up event.
  f.Mouse(WM_LBUTTONUP, 21, 21);
  EXPECT_THAT(f.a.Codes(), ElementsAre(WM_LBUTTONUP, kEventClicked));
  EXPECT_EQ(f.a.seen[0].wParam, reinterpret_cast<WPARAM>(&f.a));  // wParam: the pressed control
  EXPECT_FALSE(f.host.capture);
  f.a.seen.clear();
  f.Mouse(WM_MOUSEMOVE, 120, 20);
  EXPECT_THAT(f.a.Codes(), ElementsAre(kEventMouseLeave));
  // The leave event names the control being entered, and the enter event on b names the one just
  // left.
  EXPECT_EQ(f.a.seen[0].lParam, reinterpret_cast<LPARAM>(&f.b));
  EXPECT_THAT(f.b.Codes(), ElementsAre(kEventMouseEnter, WM_MOUSEMOVE));
  EXPECT_EQ(f.b.seen[0].lParam, reinterpret_cast<LPARAM>(&f.a));  // the previous hot control
  SendMessageW(f.window, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(f.b.Count(kEventMouseLeave), 1);
  EXPECT_EQ(f.host.hotControl, nullptr);
  // The host's button-up callback is given no control, hence "up:-"; the click callback after it
  // does name a.
  EXPECT_THAT(f.log.entries, ElementsAre("enter:a", "down:a", "focus:a", "up:-", "click:a", "leave:a", "enter:b",
                                         "leave:b"));
}

TEST(InputMouse, ReleasingOutsideGivesALeaveAndNoClick) {
  TwoControls f;
  f.Mouse(WM_MOUSEMOVE, 20, 20);
  f.Mouse(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
  f.Mouse(WM_MOUSEMOVE, 120, 20, MK_LBUTTON);  // captured: goes to the pressed control
  EXPECT_EQ(f.b.Count(kEventMouseEnter), 0);
  f.a.seen.clear();
  // The release ends the capture over b. The pressed control gets the button-up and its overdue
  // leave, and b is entered at once, without waiting for another mouse move.
  f.Mouse(WM_LBUTTONUP, 120, 20);
  EXPECT_THAT(f.a.Codes(), ElementsAre(WM_LBUTTONUP, kEventMouseLeave));
  EXPECT_EQ(f.a.Count(kEventClicked), 0);
  EXPECT_EQ(f.b.Count(kEventMouseEnter), 1);
  EXPECT_EQ(f.host.hotControl, &f.b);
}

// Windows replaces the second press of a double click with WM_LBUTTONDBLCLK. The control still
// sees it as a WM_LBUTTONDOWN event, marked by kDoubleClickMark in wParam, so code that handles
// presses misses none. Both releases click as usual, which makes two clicks and one double click.
TEST(InputMouse, DoubleClickDeliversTwoPressesAndOneDoubleClick) {
  TwoControls f;
  int doubles = 0;
  f.a.SetEventHandler(WM_LBUTTONDBLCLK, [&](DuiControl*, DuiControl*, int, WPARAM, LPARAM) { ++doubles; });
  f.Mouse(WM_MOUSEMOVE, 20, 20);
  f.Mouse(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
  f.Mouse(WM_LBUTTONUP, 20, 20);
  f.Mouse(WM_LBUTTONDBLCLK, 20, 20, MK_LBUTTON);
  f.Mouse(WM_LBUTTONUP, 20, 20);
  std::vector<WPARAM> presses;
  for (const auto& e : f.a.seen) {
    if (e.code == WM_LBUTTONDOWN) presses.push_back(e.wParam);
  }
  EXPECT_THAT(presses, ElementsAre(WPARAM(MK_LBUTTON), kDoubleClickMark));
  EXPECT_EQ(doubles, 1);
  EXPECT_EQ(std::count(f.log.entries.begin(), f.log.entries.end(), "double:a"), 1);
  EXPECT_EQ(f.a.Count(kEventClicked), 2);
}

TEST(InputMouse, PressesFallThroughDisabledAndHiddenControls) {
  HostFixture f(400, 300, {.flags = 0, .draggable = 1});
  RecordingControl under, over;
  under.Make(f.window, 10, 10, 100, 100);
  over.Make(f.window, 10, 10, 100, 100);
  // Both controls have the same rectangle and the later one lies on top, so a hit on the lower one
  // proves that the upper one was skipped.
  over.Disabled(1);
  EXPECT_EQ(f.host.HitTest(50, 50), &under);
  over.Disabled(0);
  over.Visible(0);
  EXPECT_EQ(f.host.HitTest(50, 50), &under);
  under.Disabled(1);
  EXPECT_EQ(f.host.HitTest(50, 50), nullptr);
  // Onto the window: a draggable host starts the system move.
  f.Mouse(WM_LBUTTONDOWN, 50, 50, MK_LBUTTON);
  ASSERT_EQ(f.swallowed.size(), 1u);
  EXPECT_EQ(f.swallowed[0].first, UINT(WM_NCLBUTTONDOWN));
  EXPECT_EQ(f.swallowed[0].second, WPARAM(HTCAPTION));
  // A control that cannot be pressed moves the window too.
  under.Disabled(0);
  under.Focusable(0);
  f.Mouse(WM_LBUTTONDOWN, 50, 50, MK_LBUTTON);
  EXPECT_EQ(f.swallowed.size(), 2u);
  EXPECT_FALSE(f.host.capture);
  // Children are hit before their parent.
  RecordingControl child;
  // The child's position is in the window's coordinates, not its parent's: it covers 20 to 30 and
  // so contains (25, 25). Counted from the parent at (10, 10) it would start at 30 and the hit
  // would miss it.
  child.Make(&under, 20, 20, 10, 10);
  EXPECT_EQ(f.host.HitTest(25, 25), &child);
}

TEST(InputMouse, ADoubleClickOnTheEmptyTitleBarTogglesMaximise) {
  HostFixture f(400, 300, {.flags = kFlagMaximise | kFlagClose, .draggable = 0},
                WS_POPUP | WS_MAXIMIZEBOX);
  f.Mouse(WM_LBUTTONDBLCLK, 200, 20, MK_LBUTTON);
  test::Pump();
  ASSERT_GE(f.swallowed.size(), 1u);
  EXPECT_EQ(f.swallowed[0].first, UINT(WM_NCLBUTTONDOWN));  // sent at once; the posted command follows
  bool maximise = false;
  // Searches the whole list, because the move message comes first and the command arrives later
  // through the queue, at no fixed index.
  for (const auto& s : f.swallowed) maximise = maximise || (s.first == WM_SYSCOMMAND && s.second == SC_MAXIMIZE);
  EXPECT_TRUE(maximise);
  f.swallowed.clear();
  f.Mouse(WM_LBUTTONDBLCLK, 200, 100, MK_LBUTTON);  // below y 30: nothing
  test::Pump();
  EXPECT_TRUE(f.swallowed.empty());
}

struct FocusFixture : HostFixture {
  // The close flag puts a title button ahead of the other controls in the Tab order. The controls
  // start at y 40, below the title bar.
  FocusFixture() : HostFixture(500, 200, {.flags = kFlagClose, .draggable = 0}) {
    a.Make(window, 10, 40, 40, 20);
    label.Create(window, {.x = 60, .y = 40, .width = 40, .height = 20, .text = "标签"});
    c.Make(window, 110, 40, 40, 20);
    d.Make(window, 160, 40, 40, 20);
    d.Disabled(1);
  }
  // Sent straight to the window procedure, so the focus has already moved when this returns and no
  // pumping is needed.
  void Tab() { SendMessageW(window, WM_KEYDOWN, VK_TAB, 0); }
  RecordingControl a;  // the first control after the title bar
  DuiLabel label;      // not focusable
  RecordingControl c;
  RecordingControl d;  // disabled
};

TEST(InputFocus, TabWalksTheTopLevelControlsAndWraps) {
  FocusFixture f;
  // The list: close button, a, label, c, d. Nothing is focused: the walk
  // starts at the second control.
  f.Tab();
  EXPECT_EQ(f.host.focusedControl, &f.a);
  EXPECT_EQ(f.host.rememberedControl, &f.a);
  // Passes over the label, which cannot take the focus, and lands on c.
  f.Tab();
  EXPECT_EQ(f.host.focusedControl, &f.c);
  EXPECT_EQ(f.a.Count(kEventFocusLost), 1);
  f.Tab();  // d is disabled and the close button never takes the focus: back to a
  EXPECT_EQ(f.host.focusedControl, &f.a);
  f.Tab();  // Shift+Tab walks the same way: forwards
  EXPECT_EQ(f.host.focusedControl, &f.c);
}

// With nothing focused the walk starts at the second control, which refuses the focus here, and
// wraps to the first. On the next Tab it comes back to the control that already has the focus,
// which must then see neither a loss nor a gain.
TEST(InputFocus, TabChecksTheFirstControlLastAndKeepsASoleFocus) {
  HostFixture f(300, 100, {.flags = 0, .draggable = 0});
  RecordingControl first, second;
  first.Make(f.window, 0, 0, 10, 10);
  second.Make(f.window, 20, 0, 10, 10, /*focusable=*/0);
  SendMessageW(f.window, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(f.host.focusedControl, &first);
  first.seen.clear();
  SendMessageW(f.window, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(f.host.focusedControl, &first);
  EXPECT_EQ(first.Count(kEventFocusLost) + first.Count(kEventFocusGained), 0);
  // Without any eligible control Tab does nothing.
  first.Disabled(1);
  SendMessageW(f.window, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(f.host.focusedControl, nullptr);
}

TEST(InputFocus, SetFocusControlIgnoresControlsThatCannotTakeIt) {
  FocusFixture f;
  f.host.SetFocusControl(&f.d);  // disabled
  f.host.SetFocusControl(&f.label);  // not focusable
  f.host.SetFocusControl(f.host.titleButtons[0].get());  // title-bar button
  EXPECT_EQ(f.host.focusedControl, nullptr);
  f.c.Visible(0);
  f.host.SetFocusControl(&f.c);
  EXPECT_EQ(f.host.focusedControl, nullptr);
  // The second argument also stores the control in rememberedControl; the message used further
  // down changes the focus without doing so.
  f.host.SetFocusControl(&f.a, true);
  EXPECT_EQ(f.host.focusedControl, &f.a);
  EXPECT_EQ(f.host.rememberedControl, &f.a);
  // The message carries the control's handle and obeys the same rules as the direct call, so a
  // hidden target leaves the focus where it was.
  SendMessageW(f.window, kMsgSetFocusControl, 0, LPARAM(f.c.Handle()));
  EXPECT_EQ(f.host.focusedControl, &f.a);  // c is hidden
  f.c.Visible(1);
  SendMessageW(f.window, kMsgSetFocusControl, 0, LPARAM(f.c.Handle()));
  EXPECT_EQ(f.host.focusedControl, &f.c);
  EXPECT_EQ(f.host.rememberedControl, nullptr);  // the message does not remember
  ASSERT_GE(f.a.seen.size(), 1u);
  EXPECT_EQ(f.a.seen.back().code, kEventFocusLost);
  // The loss event names the control that takes the focus over.
  EXPECT_EQ(f.a.seen.back().lParam, reinterpret_cast<LPARAM>(&f.c));
}

// Dark pixels of a dashed focus rectangle along row 2 of a button bitmap.
int FocusCuePixels(DuiButton& b) {
  int n = 0;
  // Leaves out 4 pixels at each end: an 80 pixel wide button is read at x 4 to 75. A pixel counts
  // when it is dark in red and mostly opaque. Dashes leave gaps, so callers compare with a small
  // minimum, not with the full width.
  for (int x = 4; x < int(b.rect.Width) - 4; ++x) {
    const Gdiplus::Color c(test::PixelOf(b.bitmap, x, 2));
    n += c.GetR() < 150 && c.GetA() > 150;
  }
  return n;
}

TEST(InputFocus, FocusRectangleShowsOnlyAfterTab) {
  // The white skin keeps the button's face light, so that the dark dashes can be told from it.
  HostFixture f(300, 100, {.skinColour = 0x00FFFFFF, .flags = 0, .draggable = 0});
  DuiButton first, second;
  first.Create(f.window, {.x = 10, .y = 10, .width = 80, .height = 30, .caption = "一"});
  second.Create(f.window, {.x = 100, .y = 10, .width = 80, .height = 30, .caption = "二"});
  // The middle of the second button: 100 + 40 and 10 + 15.
  f.Click(140, 25);  // focus by the mouse
  EXPECT_EQ(f.host.focusedControl, &second);
  EXPECT_EQ(FocusCuePixels(second), 0);
  SendMessageW(f.window, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(f.host.focusedControl, &first);
  EXPECT_EQ(f.host.rememberedControl, &first);
  // The button changes its look in steps, so its bitmap and state are read once the counter has
  // run down to 0.
  test::PumpUntil([&] { return first.transitionCounter == 0; });
  EXPECT_GT(FocusCuePixels(first), 10);
  EXPECT_EQ(first.state, kStateFocused);
}

TEST(InputKeys, EnterSpaceAndAcceleratorsClick) {
  HostFixture f(300, 100, {.flags = 0, .draggable = 0});
  DuiButton quit, hidden;
  quit.Create(f.window, {.x = 10, .y = 10, .width = 80, .height = 30, .caption = "退出(&T)"});
  hidden.Create(f.window, {.x = 100, .y = 10, .width = 80, .height = 30, .caption = "隐藏(&H)", .visible = 0});
  int clicks = 0, hiddenClicks = 0;
  quit.SetEventHandler(kEventClicked, [&](DuiControl*, DuiControl*, int, WPARAM, LPARAM) { ++clicks; });
  hidden.SetEventHandler(kEventClicked, [&](DuiControl*, DuiControl*, int, WPARAM, LPARAM) { ++hiddenClicks; });
  // The letter after "&" in the caption is the accelerator. Upper and lower case both work, which
  // gives two clicks by the check below.
  EXPECT_EQ(SendMessageW(f.window, WM_SYSCHAR, 'T', 0), 0);
  EXPECT_EQ(SendMessageW(f.window, WM_SYSCHAR, 't', 0), 0);
  EXPECT_EQ(clicks, 2);
  SendMessageW(f.window, WM_SYSCHAR, 'h', 0);
  EXPECT_EQ(hiddenClicks, 0);
  quit.Disabled(1);
  SendMessageW(f.window, WM_SYSCHAR, 'T', 0);
  EXPECT_EQ(clicks, 2);
  // Has to come before SetFocusControl, which refuses a disabled control. Enter and Space then
  // click once each on key down, taking the count from 2 to 4.
  quit.Disabled(0);
  f.host.SetFocusControl(&quit);
  SendMessageW(f.window, WM_KEYDOWN, VK_RETURN, 0);
  SendMessageW(f.window, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(clicks, 4);
  // Keys reach the focused control first.
  RecordingControl eater;
  eater.Make(f.window, 200, 10, 20, 20);
  f.host.SetFocusControl(&eater);
  SendMessageW(f.window, WM_CHAR, 'z', 0);
  EXPECT_EQ(eater.Count(WM_CHAR), 1);
}

TEST(InputMouse, EnteringAControlShowsItsTooltip) {
  TwoControls f;
  f.a.Tooltip("提示文字");
  ASSERT_NE(f.host.tooltipWindow.get(), nullptr);
  f.Mouse(WM_MOUSEMOVE, 20, 20);
  // The tool is registered while the mouse is on the control, so the count is 1 here and falls to
  // 0 over b.
  EXPECT_EQ(SendMessageW(f.host.tooltipWindow.get(), TTM_GETTOOLCOUNT, 0, 0), 1);
  TTTOOLINFOW tool{};
  // The tooltip control needs the structure size to accept the request, and it copies the text
  // into the buffer that lpszText points to.
  tool.cbSize = sizeof(tool);
  wchar_t text[64] = {};
  tool.lpszText = text;
  ASSERT_TRUE(SendMessageW(f.host.tooltipWindow.get(), TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool)));
  EXPECT_STREQ(text, L"提示文字");
  // The tool covers the control's own width: 10 to 10 + 50.
  EXPECT_EQ(tool.rect.left, 10);
  EXPECT_EQ(tool.rect.right, 60);
  f.Mouse(WM_MOUSEMOVE, 120, 20);  // b has no tooltip: the tool goes
  EXPECT_EQ(SendMessageW(f.host.tooltipWindow.get(), TTM_GETTOOLCOUNT, 0, 0), 0);
}

TEST(InputSystemButtons, ClicksActOnTheWindow) {
  HostFixture f(400, 200, {.flags = kFlagClose | kFlagMinimise | kFlagSettings, .draggable = 0});
  CallbackLog log;
  log.Attach(f.host);
  // The two lookups below go by index, so the count is checked first; index 1 is the minimise
  // button and index 2 the settings button.
  ASSERT_EQ(f.host.titleButtons.size(), 3u);
  auto* minimise = f.host.titleButtons[1].get();
  auto* settings = f.host.titleButtons[2].get();
  log.names = {{minimise, "minimise"}, {settings, "settings"}};
  const Gdiplus::RectF m = minimise->rect, s = settings->rect;
  f.Click(int(m.X + 5), int(m.Y + 5));
  // The minimise command is posted, so it is recorded only after pumping. The fixture swallows it
  // and the window stays as it is for the second click.
  test::Pump();
  ASSERT_FALSE(f.swallowed.empty());
  EXPECT_EQ(f.swallowed.back().second, WPARAM(SC_MINIMIZE));
  f.Click(int(s.X + 5), int(s.Y + 5));
  test::Pump();
  EXPECT_EQ(log.entries.back(), "click:settings");
  EXPECT_EQ(f.host.focusedControl, nullptr);  // title-bar buttons never take the focus
  EXPECT_EQ(settings->state, 1);
}

}  // namespace
}  // namespace vb
