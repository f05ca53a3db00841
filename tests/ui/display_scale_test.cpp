// The kit's one conversion from layout pixels to physical ones.
#include "ui/display_scale.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>

#include "ui/drawing.h"

namespace vb {
namespace {

struct ScaleCase {
  int dpi;
  float layout;
  int pixels;  // Pixels(layout)
  float line;  // LineWidth(1)
};

TEST(DisplayScale, LayoutPixelsBecomePhysicalOnesAtEveryCommonScale) {
  const ScaleCase cases[] = {
      {96, 800, 800, 1},   {96, 10.5f, 11, 1},  {96, 0.4f, 0, 1},   {120, 800, 1000, 1}, {120, 7, 9, 1},
      {144, 800, 1200, 1}, {144, 455, 683, 1},  {144, 7, 11, 1},    {144, 0.4f, 1, 1},   {168, 20, 35, 2},
      {192, 800, 1600, 2}, {192, 7.25f, 15, 2}, {288, 12, 36, 3},
  };
  for (const ScaleCase& c : cases) {
    const DisplayScale s{.dpi = c.dpi};
    EXPECT_EQ(s.Pixels(c.layout), c.pixels) << c.dpi << " dpi, " << c.layout;
    EXPECT_EQ(s.LineWidth(1), c.line) << c.dpi << " dpi";
    EXPECT_GE(s.LineWidth(0.5f), 1.0f) << "a line is never thinner than a pixel";
    EXPECT_EQ(s.SurfaceLength(0), 1) << "a surface has at least one pixel";
  }
}

TEST(DisplayScale, At96DpiEveryConversionIsTheIdentity) {
  const DisplayScale s;
  EXPECT_TRUE(s.Identity());
  for (float v : {0.0f, 0.5f, 1.49f, 7.0f, 359.5f, -3.5f}) {
    EXPECT_EQ(s.Pixels(v), int(std::lround(v))) << v;
    EXPECT_EQ(s.Layout(v), v) << v;
  }
  const Gdiplus::RectF r(10.25f, 30.5f, 780.5f, 359.75f);
  const RECT p = s.PixelRect(r);
  EXPECT_EQ((std::array{p.left, p.top, p.right, p.bottom}), (std::array<LONG, 4>{10, 31, 791, 390}));
}

TEST(DisplayScale, AdjacentRectanglesStayAdjacentAndPhysicalPixelsMapBack) {
  for (int dpi : {120, 144, 168, 192}) {
    const DisplayScale s{.dpi = dpi};
    // Two buttons side by side in the layout share their edge at any scale.
    const RECT a = s.PixelRect(Gdiplus::RectF(671, 7, 28, 19));
    const RECT b = s.PixelRect(Gdiplus::RectF(699, 7, 28, 19));
    EXPECT_EQ(a.right, b.left) << dpi;
    EXPECT_EQ(a.top, b.top) << dpi;
    // A rectangle and its layout size agree within a pixel.
    EXPECT_NEAR(float(a.right - a.left), 28 * s.Factor(), 1.0f) << dpi;
    // Every physical pixel of a window maps into the layout and back onto
    // itself or its neighbour.
    for (int p = 0; p < 1200; ++p) {
      EXPECT_LE(std::abs(s.Pixels(s.Layout(float(p))) - p), 1) << dpi << " dpi, pixel " << p;
    }
    EXPECT_EQ(s.LayoutPixels(s.Pixels(800)), 800) << dpi;
  }
}

}  // namespace
}  // namespace vb
