// The scroll bar: thumb arithmetic, position limits, the held-arrow repeat,
// thumb dragging with live tracking on and off, the idle and hover looks,
// the wheel; and the string-format wrapper the controls make formats with.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/string_format.h"

namespace vb {
namespace {

using test::HostFixture;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

struct Reported {
  std::vector<int> positions;
  std::vector<DWORD> ticks;
  DuiControl* parent = reinterpret_cast<DuiControl*>(1);
  void Attach(DuiScrollBar& bar) {
    bar.SetHandler([this](DuiControl* p, DuiScrollBar*, int position) {
      positions.push_back(position);
      ticks.push_back(GetTickCount());
      parent = p;
    });
  }
};

// A vertical bar like the list view's: 10 x 346 at (50, 20).
struct VerticalBar : HostFixture {
  explicit VerticalBar(int maximum = 100, int liveTracking = 1) {
    bar.Create(window, {.x = 50, .y = 20, .width = 10, .height = 346, .maximum = maximum,
                        .liveTracking = liveTracking, .orientation = kScrollVertical});
    reported.Attach(bar);
  }
  // Bar-relative point to host client coordinates.
  void Mouse(UINT message, int x, int y, WPARAM wParam = 0) { HostFixture::Mouse(message, 50 + x, 20 + y, wParam); }
  DuiScrollBar bar;
  Reported reported;
};

TEST(ScrollBar, ThumbLengthFollowsTrackAndMaximum) {
  struct Case {
    int orientation;
    float width, height;
    int maximum;
    int track, thumb;
  } cases[] = {
      {kScrollVertical, 10, 346, 100, 326, 249},     // 326 * 326 / 426
      {kScrollVertical, 10, 346, 20000, 326, 30},    // a long list keeps a 30-pixel thumb
      {kScrollHorizontal, 300, 10, 100, 280, 206},   // 280 * 280 / 380
      {kScrollHorizontal, 300, 10, 0, 280, 0},       // nothing to scroll: no thumb
      {kScrollVertical, 10, 346, -5, 326, 0},
      {kScrollVertical, 10, 40, 100, 20, 20},        // never longer than a short track
  };
  HostFixture f;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " maximum " << c.maximum);
    DuiScrollBar bar;
    ASSERT_TRUE(bar.Create(f.window, {.width = c.width, .height = c.height, .maximum = c.maximum,
                                      .orientation = c.orientation}));
    EXPECT_EQ(bar.type, kTypeScrollBar);
    EXPECT_EQ(bar.trackLength, c.track);
    EXPECT_EQ(bar.thumbLength, c.thumb);
    // Setting the same maximum again recomputes the same length.
    bar.Maximum(c.maximum);
    EXPECT_EQ(bar.thumbLength, c.thumb);
  }
}

TEST(ScrollBar, LayoutPlacesArrowsAndTrackForBothOrientations) {
  HostFixture f;
  DuiScrollBar across, down;
  across.Create(f.window, {.width = 300, .height = 10});
  down.Create(f.window, {.width = 10, .height = 346, .orientation = kScrollVertical});
  EXPECT_TRUE(across.firstArrowRect.Equals(Gdiplus::RectF(0, 0, 9, 10)));
  EXPECT_TRUE(across.secondArrowRect.Equals(Gdiplus::RectF(291, 0, 9, 10)));
  EXPECT_TRUE(across.trackRect.Equals(Gdiplus::RectF(10, 1, 280, 8)));
  EXPECT_TRUE(down.firstArrowRect.Equals(Gdiplus::RectF(0, 0, 10, 9)));
  EXPECT_TRUE(down.secondArrowRect.Equals(Gdiplus::RectF(0, 337, 10, 9)));
  EXPECT_TRUE(down.trackRect.Equals(Gdiplus::RectF(1, 10, 8, 326)));
  // A resize lays the bar out again.
  down.Move({.height = 200});
  EXPECT_TRUE(down.secondArrowRect.Equals(Gdiplus::RectF(0, 191, 10, 9)));
  EXPECT_EQ(down.trackLength, 180);
  EXPECT_EQ(down.thumbLength, 180 * 180 / 280);
}

TEST(ScrollBar, ThumbStartAndPointerPositionAreInverse) {
  HostFixture f;
  DuiScrollBar bar;
  bar.Create(f.window, {.width = 10, .height = 346, .orientation = kScrollVertical});  // L 326, t 249, room 77
  struct Case {
    int position;
    float start;
  } starts[] = {{0, 10}, {50, 48.5f}, {100, 87}};
  for (const Case& c : starts) {
    bar.Position(c.position);
    EXPECT_FLOAT_EQ(bar.ThumbStart(), c.start) << c.position;
  }
  struct Pointer {
    int coordinate, position;
  } pointers[] = {{-40, 0}, {10, 0}, {11, 1}, {48, 49}, {86, 98}, {87, 100}, {400, 100}};
  for (const Pointer& p : pointers) EXPECT_EQ(bar.PositionFromPointer(p.coordinate), p.position) << p.coordinate;
}

TEST(ScrollBar, PositionStaysWithinTheRange) {
  HostFixture f;
  DuiScrollBar bar;
  bar.Create(f.window, {.width = 300, .height = 10, .minimum = 0, .maximum = 100});
  EXPECT_EQ(bar.Position(-5), 0);
  EXPECT_EQ(bar.Position(500), 100);
  EXPECT_EQ(bar.Maximum(40), 40);
  EXPECT_EQ(bar.Position(), 40);  // a lower maximum brings the position down
  EXPECT_EQ(bar.Minimum(45), 45);
  bar.Maximum(80);
  bar.Position(50);
  bar.Minimum(60);
  EXPECT_EQ(bar.Position(), 60);  // a higher minimum raises it
  EXPECT_EQ(bar.Position(10), 60);
  EXPECT_LE(bar.ThumbStart() + bar.thumbLength, bar.trackRect.X + bar.trackRect.Width);
  // A program-set position does not call the handler.
  Reported reported;
  reported.Attach(bar);
  bar.Position(70);
  EXPECT_TRUE(reported.positions.empty());
}

TEST(ScrollBar, HeldArrowStepsEveryRepeatUntilTheLimit) {
  struct Case {
    const char* name;
    int maximum, start, step;
    int arrowY;  // bar-relative press point
    std::vector<int> expected;
  } cases[] = {
      {"first arrow", 100, 3, 1, 4, {2, 1, 0}},
      {"second arrow", 100, 96, 2, 340, {98, 100}},
      {"nothing to scroll", 0, 0, 1, 340, {}},  // no thumb: the handler never runs
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VerticalBar f(c.maximum);
    f.bar.Step(c.step);
    f.bar.Position(c.start);
    f.Mouse(WM_MOUSEMOVE, 5, c.arrowY);
    f.Mouse(WM_LBUTTONDOWN, 5, c.arrowY, MK_LBUTTON);
    EXPECT_EQ(f.bar.Position(), c.start);  // the first step comes with the first repeat
    EXPECT_EQ(f.bar.pressedPart, c.arrowY < 100 ? kPartFirstArrow : kPartSecondArrow);
    const int limit = c.arrowY < 100 ? 0 : c.maximum;
    test::PumpUntil([&] { return f.bar.Position() == limit; }, 3000);
    test::Pump(350);  // the timer has stopped: nothing more arrives
    EXPECT_THAT(f.reported.positions, ElementsAreArray(c.expected));
    for (size_t i = 1; i < f.reported.ticks.size(); ++i) {
      EXPECT_GE(f.reported.ticks[i] - f.reported.ticks[i - 1], 50u);  // one step per repeat, not all at once
    }
    EXPECT_EQ(f.reported.parent, c.expected.empty() ? reinterpret_cast<DuiControl*>(1) : nullptr);
    f.Mouse(WM_LBUTTONUP, 5, c.arrowY);
    EXPECT_EQ(f.bar.pressedPart, kPartNone);
  }
}

TEST(ScrollBar, DraggingTheThumbReportsAsLiveTrackingSays) {
  struct Case {
    int liveTracking;
    std::vector<int> whileDragging, afterRelease;
  } cases[] = {
      {1, {45, 100}, {45, 100}},
      {0, {}, {100}},  // the look follows the pointer, the handler runs once on release
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.liveTracking);
    VerticalBar f(100, c.liveTracking);
    f.Mouse(WM_MOUSEMOVE, 5, 15);
    f.Mouse(WM_LBUTTONDOWN, 5, 15, MK_LBUTTON);  // 5 pixels into the thumb at 10
    ASSERT_EQ(f.bar.pressedPart, kPartThumb);
    EXPECT_EQ(f.bar.grabOffset, 5);
    f.Mouse(WM_MOUSEMOVE, 5, 50, MK_LBUTTON);
    EXPECT_EQ(f.bar.Position(), 45);  // (50 - 5 - 10) * 100 / 77
    EXPECT_FLOAT_EQ(f.bar.thumbRect.Y, 10 + 45 * 77 / 100.0f);
    f.Mouse(WM_MOUSEMOVE, 5, 50, MK_LBUTTON);  // no change, no report
    f.Mouse(WM_MOUSEMOVE, 200, 300, MK_LBUTTON);  // outside the bar: still dragging
    EXPECT_EQ(f.bar.Position(), 100);
    EXPECT_THAT(f.reported.positions, ElementsAreArray(c.whileDragging));
    f.Mouse(WM_LBUTTONUP, 200, 300);
    EXPECT_THAT(f.reported.positions, ElementsAreArray(c.afterRelease));
    f.Mouse(WM_MOUSEMOVE, 5, 200);  // released: moving no longer drags
    EXPECT_EQ(f.bar.Position(), 100);
  }
}

TEST(ScrollBar, TrackClickDoesNothingAndDestroyStopsTheRepeat) {
  VerticalBar f;
  f.Mouse(WM_MOUSEMOVE, 5, 300);
  f.Mouse(WM_LBUTTONDOWN, 5, 300, MK_LBUTTON);
  EXPECT_EQ(f.bar.pressedPart, kPartTrack);
  test::Pump(250);
  f.Mouse(WM_LBUTTONUP, 5, 300);
  EXPECT_EQ(f.bar.Position(), 0);
  EXPECT_TRUE(f.reported.positions.empty());
  // Destroyed while an arrow is held: its repeat timer goes with it.
  f.Mouse(WM_LBUTTONDOWN, 5, 340, MK_LBUTTON);
  const ControlHandle handle = f.bar.handle;
  f.bar.Destroy();
  EXPECT_FALSE(KillTimer(f.window, handle));
}

TEST(ScrollBar, IdleShowsOnlyAFaintThumbAndHoverShowsTheWholeBar) {
  VerticalBar f;
  auto alpha = [&](int x, int y) { return int(f.bar.surface->Pixel(x, y).GetA()); };
  // Idle: thumb fill black at 40, no track, no arrows.
  EXPECT_NEAR(alpha(4, 100), 40, 3);
  EXPECT_EQ(alpha(4, 300), 0);
  EXPECT_EQ(alpha(5, 4), 0);
  // Hovered: the fade runs five frames, then the track and arrows show.
  f.Mouse(WM_MOUSEMOVE, 5, 300);
  EXPECT_EQ(f.bar.TransitionFrames(), 5);
  ASSERT_TRUE(test::PumpUntil([&] { return f.bar.TransitionFrames() == 0; }));
  EXPECT_NEAR(alpha(4, 300), 40, 3);                  // track
  EXPECT_NEAR(alpha(4, 100), 40 + 110 * 215 / 255, 4);  // thumb over track
  EXPECT_GT(alpha(4, 4), 60);                         // first arrow's triangle
  EXPECT_EQ(f.bar.hoverPart, kPartTrack);
  // Hovering an arrow marks it darker than the other one.
  f.Mouse(WM_MOUSEMOVE, 4, 4);
  EXPECT_EQ(f.bar.hoverPart, kPartFirstArrow);
  EXPECT_GT(alpha(4, 4), alpha(4, 341));
  // Leaving fades back to the idle look.
  SendMessageW(f.window, WM_MOUSELEAVE, 0, 0);
  ASSERT_TRUE(test::PumpUntil([&] { return f.bar.TransitionFrames() == 0; }));
  EXPECT_EQ(alpha(4, 300), 0);
  // Without auto-hide the whole bar shows when idle too.
  f.bar.AutoHide(0);
  EXPECT_NEAR(alpha(4, 300), 40, 3);
}

TEST(ScrollBar, WheelMovesATopLevelBarAndReachesTheParentOfAnEmbeddedOne) {
  HostFixture f;
  DuiScrollBar top;
  top.Create(f.window, {.width = 10, .height = 200, .maximum = 50, .step = 3, .orientation = kScrollVertical});
  Reported reported;
  reported.Attach(top);
  top.Position(10);
  DuiControl::Deliver(&top, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-240)), 0);  // two notches down
  EXPECT_EQ(top.Position(), 16);
  DuiControl::Deliver(&top, WM_MOUSEWHEEL, MAKEWPARAM(0, 60), 0);  // half a notch: kept for later
  EXPECT_EQ(top.Position(), 16);
  DuiControl::Deliver(&top, WM_MOUSEWHEEL, MAKEWPARAM(0, 60), 0);
  EXPECT_EQ(top.Position(), 13);
  DuiControl::Deliver(&top, WM_MOUSEWHEEL, MAKEWPARAM(0, 1200), 0);
  EXPECT_EQ(top.Position(), 0);
  EXPECT_THAT(reported.positions, ElementsAre(16, 13, 0));

  test::RecordingControl owner;
  owner.Make(f.window, 100, 0, 200, 200);
  DuiScrollBar inner;
  ASSERT_TRUE(inner.Create(&owner, {.x = 290, .y = 0, .width = 10, .height = 200, .orientation = kScrollVertical,
                                    .focusable = 0}));
  EXPECT_EQ(inner.Focusable(), 0);
  owner.seen.clear();
  DuiControl::Deliver(&inner, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  EXPECT_EQ(owner.Count(WM_MOUSEWHEEL), 1);
  EXPECT_EQ(inner.Position(), 0);
  // Pressing the embedded bar captures the mouse for it but leaves the focus alone.
  f.Mouse(WM_MOUSEMOVE, 295, 100);
  f.Mouse(WM_LBUTTONDOWN, 295, 100, MK_LBUTTON);
  EXPECT_EQ(f.host.pressedControl, &inner);
  EXPECT_NE(f.host.focusedControl, &inner);
  f.Mouse(WM_LBUTTONUP, 295, 100);
}

TEST(StringFormat, CreatesOwnsHandsOverAndBorrows) {
  DuiStringFormat format;
  EXPECT_EQ(format.Alignment(2), 0);  // no format yet
  ASSERT_TRUE(format.Create({.flags = Gdiplus::StringFormatFlagsNoWrap, .alignment = 1, .lineAlignment = 1,
                             .trimming = Gdiplus::StringTrimmingEllipsisCharacter,
                             .hotkeyPrefix = Gdiplus::HotkeyPrefixShow}));
  EXPECT_TRUE(format.Owns());
  EXPECT_EQ(format.Flags(), Gdiplus::StringFormatFlagsNoWrap);
  EXPECT_EQ(format.Alignment(), 1);
  EXPECT_EQ(format.LineAlignment(), 1);
  EXPECT_EQ(format.Trimming(), Gdiplus::StringTrimmingEllipsisCharacter);
  EXPECT_EQ(format.HotkeyPrefix(), Gdiplus::HotkeyPrefixShow);
  EXPECT_EQ(format.Alignment(2), 2);
  EXPECT_EQ(format.Flags(0), 0);

  // Handed over: the control's copy outlives the wrapper's release.
  std::unique_ptr<Gdiplus::StringFormat> kept = format.Detach();
  ASSERT_TRUE(kept);
  EXPECT_FALSE(format.Owns());
  EXPECT_EQ(format.Handle(), kept.get());
  format.Release();
  EXPECT_EQ(format.Handle(), nullptr);
  EXPECT_EQ(kept->GetAlignment(), Gdiplus::StringAlignmentFar);

  // Borrowed: edits the control's format in place and never deletes it.
  {
    DuiStringFormat editor;
    editor.Borrow(kept.get());
    editor.Trimming(Gdiplus::StringTrimmingNone);
    EXPECT_TRUE(editor.Detach() == nullptr);
  }
  EXPECT_EQ(kept->GetTrimming(), Gdiplus::StringTrimmingNone);

  std::unique_ptr<Gdiplus::StringFormat> made = MakeStringFormat({.alignment = 1});
  ASSERT_TRUE(made);
  EXPECT_EQ(made->GetAlignment(), Gdiplus::StringAlignmentCenter);
}

}  // namespace
}  // namespace vb
