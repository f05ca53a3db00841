// The control base: event delivery and the handler table, the tree and its
// lists, Create/Move/Destroy, compositing and transitions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"
#include "ui/controls/control.h"
#include "ui/host/host_window.h"

namespace vb {
namespace {

using test::HostFixture;
using test::RecordingControl;
using ::testing::ElementsAre;

TEST(ControlEvents, ClassRoutineRunsBeforeTheFirstMatchingHandler) {
  HostFixture f;
  RecordingControl c;
  ASSERT_TRUE(c.Make(f.window, 10, 10, 50, 20));
  std::vector<std::string> order;
  c.SetEventHandler(kEventClicked, [&](DuiControl* parent, DuiControl* control, int code, WPARAM, LPARAM) {
    order.push_back("first handler");
    EXPECT_EQ(parent, nullptr);  // top level: no parent control
    EXPECT_EQ(control, &c);
    EXPECT_EQ(code, kEventClicked);
  });
  c.SetEventHandler(kEventClicked + 0, [&](DuiControl*, DuiControl*, int, WPARAM, LPARAM) {
    order.push_back("replacement");  // a second registration replaces the first
  });
  c.seen.clear();
  EXPECT_EQ(DuiControl::Deliver(&c, kEventClicked), -1);
  ASSERT_EQ(c.seen.size(), 1u);
  EXPECT_THAT(order, ElementsAre("replacement"));
  EXPECT_EQ(c.handlers.size(), 1u);
}

TEST(ControlEvents, DoubleClickHandlerMatchesOnlyTheMarkedPress) {
  HostFixture f;
  RecordingControl parent, child;
  ASSERT_TRUE(parent.Make(f.window, 0, 0, 100, 100));
  ASSERT_TRUE(child.Make(&parent, 10, 10, 20, 20));
  int presses = 0, doubles = 0;
  DuiControl* seenParent = nullptr;
  child.SetEventHandler(WM_LBUTTONDOWN, [&](DuiControl* p, DuiControl*, int, WPARAM, LPARAM) {
    ++presses;
    seenParent = p;
  });
  RecordingControl other;
  ASSERT_TRUE(other.Make(f.window, 0, 0, 5, 5));
  other.SetEventHandler(WM_LBUTTONDBLCLK, [&](DuiControl*, DuiControl*, int code, WPARAM, LPARAM) {
    EXPECT_EQ(code, WM_LBUTTONDOWN);
    ++doubles;
  });
  DuiControl::Deliver(&child, WM_LBUTTONDOWN, 0, 0);
  DuiControl::Deliver(&child, WM_LBUTTONDOWN, kDoubleClickMark, 0);
  EXPECT_EQ(presses, 2);  // a 513 handler runs for both presses of a double click
  EXPECT_EQ(seenParent, &parent);
  DuiControl::Deliver(&other, WM_LBUTTONDOWN, 0, 0);
  EXPECT_EQ(doubles, 0);
  DuiControl::Deliver(&other, WM_LBUTTONDOWN, kDoubleClickMark, 0);
  DuiControl::Deliver(&other, WM_LBUTTONDBLCLK, 0, 0);  // the raw message code never matches
  EXPECT_EQ(doubles, 1);
}

TEST(ControlEvents, SentAndPostedEventsGoThroughTheHost) {
  HostFixture f;
  RecordingControl c;
  ASSERT_TRUE(c.Make(f.window, 0, 0, 10, 10));
  c.seen.clear();
  EXPECT_EQ(c.SendEvent(12345, 7, 8), -1);
  ASSERT_EQ(c.seen.size(), 1u);
  EXPECT_EQ(c.seen[0].wParam, 7u);
  c.PostEvent(23456, 1, 2);
  EXPECT_EQ(c.Count(23456), 0);
  test::Pump();
  EXPECT_EQ(c.Count(23456), 1);
  // A kit message from elsewhere carries no block the kit issued: ignored.
  c.seen.clear();
  EXPECT_EQ(SendMessageW(f.window, kMsgDeliverEvent, c.Handle(), 0x12345678), 0);
  EXPECT_EQ(SendMessageW(f.window, kMsgInvalidate, 1, 0x12345678), 0);
  PostMessageW(f.window, kMsgDeliverEvent, c.Handle(), 42);
  test::Pump();
  EXPECT_TRUE(c.seen.empty());
  // Events for a destroyed control are not delivered.
  c.PostEvent(23456);
  const ControlHandle h = c.Handle();
  c.Destroy();
  c.seen.clear();
  test::Pump();
  EXPECT_TRUE(c.seen.empty());
  EXPECT_EQ(DuiControl::FromHandle(h), nullptr);
  EXPECT_EQ(DuiControl::Deliver(&c, kEventClicked), 0);
}

// A control created again (or a new one at the same address) must not get
// what was posted to the one before it: handles are never reused.
TEST(ControlEvents, HandlesAreNeverReused) {
  HostFixture f;
  RecordingControl c;
  const ControlHandle first = c.Make(f.window, 0, 0, 20, 20);
  ASSERT_TRUE(first);
  c.PostEvent(4321);
  SetTimer(f.window, first, 1, nullptr);  // a class timer of the first life
  c.Destroy();
  const ControlHandle second = c.Make(f.window, 0, 0, 20, 20);
  EXPECT_NE(first, second);
  EXPECT_NE(first + 1, second);  // nor collides with the old transition timer
  EXPECT_EQ(DuiControl::FromHandle(first), nullptr);
  EXPECT_EQ(DuiControl::FromHandle(second), &c);
  c.seen.clear();
  test::Pump(30);
  KillTimer(f.window, first);
  EXPECT_EQ(c.Count(4321), 0);
  EXPECT_EQ(c.Count(kEventTimer), 0);
  // What the new life posts still arrives.
  c.PostEvent(4322);
  test::Pump();
  EXPECT_EQ(c.Count(4322), 1);
}

// Blocks of kit messages posted to a window that dies before they arrive
// go with the window.
TEST(ControlEvents, BlocksPostedToADyingWindowAreFreed) {
  const size_t before = PendingMessageBlocks();
  {
    HostFixture f;
    RecordingControl c;
    c.Make(f.window, 0, 0, 20, 20);
    c.PostEvent(1234);
    c.PostEvent(1235);
    c.InvalidateSelf();
    EXPECT_EQ(PendingMessageBlocks(), before + 3);
    DestroyWindow(f.window);
    EXPECT_EQ(PendingMessageBlocks(), before);
  }
  test::Pump();
  EXPECT_EQ(PendingMessageBlocks(), before);
}

TEST(ControlLifecycle, CreateDeliversCreatedThenPaintAndFailsForForeignParents) {
  HostFixture f;
  RecordingControl c;
  ASSERT_TRUE(c.Make(f.window, 1, 2, 30, 40));
  ASSERT_GE(c.seen.size(), 2u);
  EXPECT_EQ(c.seen[0].code, kEventCreated);
  EXPECT_EQ(c.seen[1].code, kEventPaint);
  EXPECT_EQ(c.bitmap->GetWidth(), 30u);
  EXPECT_EQ(c.bitmap->GetHeight(), 40u);
  EXPECT_EQ(c.Make(f.window, 5, 5, 5, 5), c.Handle());  // created already: unchanged
  EXPECT_FLOAT_EQ(c.rect.X, 1);

  // A window without a host, a parent that was never created, and a parent
  // whose window now has another host all make Create fail.
  HWND bare = test::MakeWindow(50, 50);
  RecordingControl orphan;
  EXPECT_EQ(orphan.Make(bare, 0, 0, 5, 5), 0u);
  RecordingControl notCreated;
  EXPECT_EQ(orphan.Make(&notCreated, 0, 0, 5, 5), 0u);
  {
    DuiHostWindow second;
    HWND other = test::MakeWindow(50, 50);
    ASSERT_TRUE(second.Attach(other, {.flags = 0}));
    RecordingControl foreign;
    ASSERT_TRUE(foreign.Make(other, 0, 0, 20, 20));
    second.OnDestroy(other);  // detach; the control is destroyed with it
    DuiHostWindow third;
    ASSERT_TRUE(third.Attach(other, {.flags = 0}));
    EXPECT_EQ(orphan.Make(&foreign, 0, 0, 5, 5), 0u);
    DestroyWindow(other);
  }
  DestroyWindow(bare);

  RecordingControl noSurface;
  ASSERT_TRUE(noSurface.Create(f.window, {.rect = Gdiplus::RectF(0, 0, 90, 90), .type = kTypeNoSurface}));
  EXPECT_EQ(noSurface.bitmap->GetWidth(), 1u);
}

TEST(ControlLifecycle, DestroyTakesChildrenFirstAndClearsHostState) {
  HostFixture f;
  RecordingControl parent, child, grandchild;
  ASSERT_TRUE(parent.Make(f.window, 0, 0, 100, 100));
  ASSERT_TRUE(child.Make(&parent, 10, 10, 50, 50));
  ASSERT_TRUE(grandchild.Make(&child, 20, 20, 10, 10));
  std::vector<DuiControl*> destroyed;
  for (RecordingControl* c : {&parent, &child, &grandchild}) {
    c->SetEventHandler(kEventDestroyed, [&destroyed](DuiControl*, DuiControl* c, int, WPARAM, LPARAM) {
      destroyed.push_back(c);
    });
  }
  f.host.focusedControl = f.host.hotControl = f.host.pressedControl = &parent;
  f.host.capture = true;
  parent.Destroy();
  EXPECT_THAT(destroyed, ElementsAre(&grandchild, &child, &parent));
  EXPECT_EQ(f.host.focusedControl, nullptr);
  EXPECT_EQ(f.host.hotControl, nullptr);
  EXPECT_EQ(f.host.pressedControl, nullptr);
  EXPECT_FALSE(f.host.capture);
  EXPECT_EQ(f.host.firstControl, nullptr);
  EXPECT_FALSE(parent.Created());
  EXPECT_FALSE(parent.bitmap);
  // The object can be created again.
  EXPECT_TRUE(parent.Make(f.window, 0, 0, 10, 10));
}

TEST(ControlTree, ListsKeepDrawingOrder) {
  HostFixture f;
  RecordingControl a, b, c;
  // SetParent(none) on an empty list makes the control first and last.
  ASSERT_TRUE(a.Make(f.window, 0, 0, 10, 10));
  a.SetParent(nullptr);
  EXPECT_EQ(f.host.firstControl, &a);
  EXPECT_EQ(f.host.lastControl, &a);
  ASSERT_TRUE(b.Make(f.window, 0, 0, 10, 10));
  ASSERT_TRUE(c.Make(f.window, 0, 0, 10, 10));
  c.ZOrder(2);  // first in the list: drawn under the others, hit last
  EXPECT_EQ(f.host.firstControl, &c);
  EXPECT_EQ(c.next, &a);
  EXPECT_EQ(a.previous, &c);
  EXPECT_EQ(f.host.lastControl, &b);
  EXPECT_EQ(f.host.HitTest(5, 5), &b);
  b.ZOrder();
  EXPECT_EQ(f.host.lastControl, &b);
  a.SetParent(&b);
  EXPECT_EQ(b.firstChild, &a);
  EXPECT_EQ(b.lastChild, &a);
  EXPECT_EQ(a.Parent(), &b);
  EXPECT_EQ(c.next, &b);
  EXPECT_EQ(FindControl(f.window, nullptr, 77), &c);
  EXPECT_EQ(FindControl(f.window, &c, 77), &b);
  EXPECT_EQ(FindControl(f.window, &b, 77), nullptr);
}

TEST(ControlTree, MovingAParentMovesChildrenResizingDoesNot) {
  HostFixture f;
  RecordingControl parent, child;
  ASSERT_TRUE(parent.Make(f.window, 10, 10, 100, 100));
  ASSERT_TRUE(child.Make(&parent, 20, 30, 40, 50));
  parent.Move({.x = 15, .y = 5});
  EXPECT_FLOAT_EQ(child.rect.X, 25);
  EXPECT_FLOAT_EQ(child.rect.Y, 25);
  parent.seen.clear();
  parent.Move({.width = 200});
  EXPECT_FLOAT_EQ(child.rect.Width, 40);
  EXPECT_EQ(parent.bitmap->GetWidth(), 200u);
  EXPECT_THAT(parent.Codes(), ElementsAre(kEventResized, kEventMoved));
  EXPECT_EQ(parent.seen[0].wParam, 200u);
  EXPECT_FLOAT_EQ(parent.previousRect.Width, 100);
  parent.seen.clear();
  parent.Move({.x = 15 + 1e-8f});  // within the tolerance: nothing happens
  EXPECT_TRUE(parent.seen.empty());
  parent.Width(200.5f);
  EXPECT_FLOAT_EQ(parent.Width(), 200.5f);
}

TEST(ControlProperties, SettersSendTheirEvents) {
  HostFixture f;
  RecordingControl c;
  ASSERT_TRUE(c.Make(f.window, 0, 0, 10, 10));
  c.seen.clear();
  c.Visible(0);
  c.Visible(0);
  c.Visible(1);
  c.Opacity(100);
  EXPECT_THAT(c.Codes(), ElementsAre(kEventHidden, kEventShown, kEventOpacityChanged));
  f.host.focusedControl = &c;
  c.seen.clear();
  c.Disabled(1);
  EXPECT_EQ(f.host.focusedControl, nullptr);
  test::Pump();
  EXPECT_THAT(c.Codes(), ElementsAre(kEventFocusLost, kEventMouseLeave));
  EXPECT_EQ(c.Tag("note"), "note");
  EXPECT_EQ(c.Tooltip("tip"), "tip");
  EXPECT_NE(c.Cursor(uintptr_t(32649)), nullptr);  // IDC_HAND
  EXPECT_EQ(c.TransitionFrames(4, 60), 4);
  EXPECT_EQ(c.TransitionInterval(), 60);
}

// Paints the host back buffer and reads the pixel at a client point.
Gdiplus::Color HostPixel(DuiHostWindow& host, int x, int y) {
  host.RepaintRect(Gdiplus::RectF(0, 0, float(host.width), float(host.height)), false);
  return host.backBuffer.Pixel(x, y);
}

TEST(ControlCompositing, DisabledControlsAreDrawnAtHalfOpacity) {
  HostFixture f(200, 100, {.skinColour = 0x00000000, .flags = 0, .windowAlpha = 255, .draggable = 0});
  RecordingControl c;
  c.fill = 0xFFFFFFFF;  // opaque white over a black skin
  ASSERT_TRUE(c.Make(f.window, 50, 30, 40, 20));
  EXPECT_GE(HostPixel(f.host, 60, 40).GetR(), 250);
  c.Opacity(128);
  EXPECT_NEAR(HostPixel(f.host, 60, 40).GetR(), 128, 4);
  c.Opacity(255);
  c.Disabled(1);
  EXPECT_NEAR(HostPixel(f.host, 60, 40).GetR(), 127, 4);
  c.Visible(0);
  EXPECT_LE(HostPixel(f.host, 60, 40).GetR(), 2);
}

TEST(ControlCompositing, ChildrenAreDrawnOverTheirParentAndClippedToIt) {
  HostFixture f(200, 100, {.skinColour = 0x00000000, .flags = 0, .windowAlpha = 255, .draggable = 0});
  RecordingControl parent, child;
  parent.fill = 0xFF0000FF;  // blue
  child.fill = 0xFFFF0000;   // red
  ASSERT_TRUE(parent.Make(f.window, 20, 20, 60, 40));
  ASSERT_TRUE(child.Make(&parent, 60, 30, 60, 20));  // reaches 40 pixels past the parent
  EXPECT_GE(HostPixel(f.host, 30, 30).GetB(), 250);
  EXPECT_GE(HostPixel(f.host, 70, 40).GetR(), 250);
  EXPECT_LE(HostPixel(f.host, 100, 40).GetR(), 2);  // outside the parent: cut off
  parent.Visible(0);  // a hidden parent hides its children
  EXPECT_LE(HostPixel(f.host, 70, 40).GetR(), 2);
  EXPECT_EQ(f.host.HitTest(70, 40), nullptr);
}

TEST(ControlTransitions, CrossFadeRunsOnTheHostTimerAndEnds) {
  HostFixture f(200, 100, {.skinColour = 0x00000000, .flags = 0, .windowAlpha = 255, .draggable = 0});
  RecordingControl c;
  c.fill = 0xFF000000 | 0x0000FF;  // blue
  ASSERT_TRUE(c.Make(f.window, 20, 20, 40, 20));
  c.TransitionFrames(4, 30);
  c.fill = 0xFFFF0000;  // red, faded in over four frames
  c.seen.clear();
  c.Redraw();
  EXPECT_EQ(c.Count(kEventTransitionStarted), 1);
  EXPECT_TRUE(c.snapshot);
  EXPECT_EQ(c.TransitionFrame(), 0);
  // Midway the pixel mixes both looks.
  ASSERT_TRUE(test::PumpUntil([&] { return c.TransitionFrame() == 2; }));
  const Gdiplus::Color mid = f.host.backBuffer.Pixel(30, 30);
  EXPECT_GT(mid.GetR(), 60);
  EXPECT_GT(mid.GetB(), 60);
  ASSERT_TRUE(test::PumpUntil([&] { return c.Count(kEventTransitionFinished) == 1; }));
  EXPECT_FALSE(c.snapshot);
  EXPECT_EQ(c.TransitionFrame(), 0);
  const Gdiplus::Color end = f.host.backBuffer.Pixel(30, 30);
  EXPECT_GE(end.GetR(), 250);
  EXPECT_LE(end.GetB(), 5);
}

// Between the paint that starts a transition and its first timer tick, a
// repaint of the area still shows the old look.
TEST(ControlTransitions, ARepaintBeforeTheFirstTickShowsTheOldLook) {
  for (int kind : {kCrossFade, kSlideDown, kSlideLeft}) {
    HostFixture f(200, 100, {.skinColour = 0x00000000, .flags = 0, .windowAlpha = 255, .draggable = 0});
    RecordingControl c;
    c.fill = 0xFF0000FF;  // blue
    ASSERT_TRUE(c.Make(f.window, 20, 20, 40, 20));
    c.TransitionFrames(4, 200);
    c.TransitionKind(kind);
    c.fill = 0xFFFF0000;  // red
    c.Redraw();
    ASSERT_EQ(c.TransitionFrame(), 0);
    f.host.RepaintRect(c.rect, false);
    const Gdiplus::Color shown = f.host.backBuffer.Pixel(40, 30);
    EXPECT_GE(shown.GetB(), 250) << "kind " << kind;
    EXPECT_LE(shown.GetR(), 5) << "kind " << kind;
  }
}

TEST(ControlTransitions, SlideMovesTheOldLookOut) {
  HostFixture f(200, 100, {.skinColour = 0x00000000, .flags = 0, .windowAlpha = 255, .draggable = 0});
  RecordingControl c;
  c.fill = 0xFF0000FF;
  ASSERT_TRUE(c.Make(f.window, 20, 20, 40, 20));
  c.TransitionFrames(4, 30);
  c.TransitionKind(kSlideDown);
  c.fill = 0xFFFF0000;
  c.Redraw();
  ASSERT_TRUE(test::PumpUntil([&] { return c.TransitionFrame() == 2; }));
  // Offset 2 x 5 pixels: the new look fills the top half, the old one the bottom.
  EXPECT_GE(f.host.backBuffer.Pixel(30, 22).GetR(), 250);
  EXPECT_GE(f.host.backBuffer.Pixel(30, 36).GetB(), 250);
  ASSERT_TRUE(test::PumpUntil([&] { return c.Count(kEventTransitionFinished) == 1; }));
}

}  // namespace
}  // namespace vb
