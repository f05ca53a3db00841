// The progress bar: fill length by position (clamped into the range), the
// track, shading and border, both orientations, the class hooks.
#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"
#include "ui/controls/progress_bar.h"

namespace vb {
namespace {

using test::HostFixture;

TEST(ProgressBar, FillLengthFollowsThePositionWithinTheRange) {
  struct Case {
    int position, minimum, maximum;
    float inner;
    int length;
  } cases[] = {
      {50, 0, 100, 296, 148},   // half of a 300-pixel bar's inner width
      {0, 0, 100, 296, 0},
      {100, 0, 100, 296, 296},
      {101, 0, 100, 296, 296},  // past the maximum: drawn full, never beyond
      {-7, 0, 100, 296, 0},
      {15, 10, 20, 100, 50},
      {5, 5, 5, 100, 0},        // empty range fills nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressFillLength(c.position, c.minimum, c.maximum, c.inner), c.length)
        << c.position << " of " << c.minimum << ".." << c.maximum;
  }
}

TEST(ProgressBar, DrawsTrackBarAndBorderInsideItsRectangle) {
  HostFixture f;
  DuiProgressBar bar;
  ASSERT_TRUE(bar.Create(f.window, {.x = 10, .y = 10, .width = 300, .height = 20, .position = 50}));
  EXPECT_EQ(bar.type, kTypeProgressBar);
  EXPECT_EQ(bar.Focusable(), 0);
  EXPECT_EQ(bar.rounded, 7);  // the host's frame style
  EXPECT_EQ(bar.fillLength, 148);
  auto px = [&](int x, int y) { return bar.surface->Pixel(x, y); };
  // Filled up to x = 2 + 148, then the light track.
  const Gdiplus::Color filled = px(140, 10), track = px(160, 10);
  EXPECT_GT(filled.GetB(), 150);
  EXPECT_LT(filled.GetR(), 40);
  EXPECT_GT(track.GetR(), 180);
  EXPECT_GT(track.GetA(), 180);
  EXPECT_EQ(px(299, 0).GetA(), 0);  // the rounded corner stays clear

  // Full and past full fill the whole inner width; the gradient runs from
  // blue at the left to green at the right.
  for (int position : {100, 250}) {
    bar.Position(position);
    EXPECT_EQ(bar.fillLength, 296);
    EXPECT_GT(px(20, 10).GetB(), px(20, 10).GetG());
    EXPECT_GT(px(280, 10).GetG(), px(280, 10).GetB());
  }
  EXPECT_EQ(bar.Position(), 250);  // stored as given

  // Empty: track and border only.
  bar.Position(0);
  EXPECT_EQ(bar.fillLength, 0);
  EXPECT_GT(px(20, 10).GetR(), 180);

  // No track colour: only the shading and the border remain.
  bar.TrackColour(0);
  EXPECT_LT(px(150, 10).GetA(), 60);
  EXPECT_GT(px(150, 0).GetA(), 40);  // the border line
}

TEST(ProgressBar, VerticalBarGrowsFromTheBottom) {
  HostFixture f;
  DuiProgressBar bar;
  ASSERT_TRUE(bar.Create(f.window, {.width = 20, .height = 300, .position = 50, .vertical = 1, .rounded = 0}));
  EXPECT_EQ(bar.fillLength, 148);  // from y = 150 to the inner bottom at 298
  const Gdiplus::Color filled = bar.surface->Pixel(10, 155), empty = bar.surface->Pixel(10, 145);
  EXPECT_LT(filled.GetR(), 40);
  EXPECT_GT(empty.GetR(), 180);
  // The gradient runs from the end colour at the top to the start colour at the bottom.
  bar.Position(100);
  EXPECT_GT(bar.surface->Pixel(10, 10).GetG(), bar.surface->Pixel(10, 10).GetB());
  EXPECT_GT(bar.surface->Pixel(10, 290).GetB(), bar.surface->Pixel(10, 290).GetG());
  // Square: the corner pixel is the border.
  EXPECT_GT(bar.surface->Pixel(0, 0).GetA(), 40);
}

TEST(ProgressBar, HooksReplaceTrackAndBar) {
  struct Painted : DuiProgressBar {
    int DrawTrack(PaintContext& ctx) override {
      ctx.graphics->Clear(Gdiplus::Color(255, 255, 0, 0));
      return 1;
    }
    int DrawBar(PaintContext&, const Gdiplus::RectF& bar) override {
      seenBar = bar;
      return 1;
    }
    Gdiplus::RectF seenBar;
  };
  HostFixture f;
  Painted bar;
  ASSERT_TRUE(bar.Create(f.window, {.width = 300, .height = 20, .position = 25, .borderColour = 0xFF00FF00}));
  EXPECT_TRUE(bar.seenBar.Equals(Gdiplus::RectF(2, 2, 74, 16)));
  const Gdiplus::Color mid = bar.surface->Pixel(10, 10), edge = bar.surface->Pixel(150, 0);
  EXPECT_EQ(mid.GetValue(), 0xFFFF0000u);   // nothing drawn over the hook's track
  EXPECT_EQ(edge.GetValue(), 0xFFFF0000u);  // and no border of the class
}

}  // namespace
}  // namespace vb
