// Buttons and labels: state colours, captions, accelerators, the press
// offset, skin changes, borders, text changes and measuring.
#include <gtest/gtest.h>

#include <cmath>

#include "base/text.h"
#include "tests/ui/ui_test_support.h"
#include "ui/controls/button.h"
#include "ui/controls/glow_button.h"
#include "ui/controls/label.h"
#include "ui/drawing.h"

namespace vb {
namespace {

using test::HostFixture;
using test::PixelOf;

constexpr Colour kBlueSkin = 0x00FF0000;  // RGB(0, 0, 255)

// The face colour a button state gives at row y of a 30-pixel-high button:
// the face fill, then the skin gradient from `top` to `bottom` alpha.
struct Expected {
  int r, g, b, a;
};
Expected FaceAt(int faceRgb, int faceAlpha, int top, int bottom, int y, int height) {
  const double t = (y + 0.5) / (height - 2);
  const double ga = (top + (bottom - top) * t) / 255.0, fa = faceAlpha / 255.0;
  const double a = ga + fa * (1 - ga);
  auto channel = [&](int face, int skin) { return int(std::lround((skin * ga + face * fa * (1 - ga)) / a)); };
  return {channel(faceRgb, 0), channel(faceRgb, 0), channel(faceRgb, 255), int(std::lround(a * 255))};
}

void ExpectNear(Argb pixel, Expected e, const char* what) {
  EXPECT_NEAR(int((pixel >> 16) & 255), e.r, 10) << what;
  EXPECT_NEAR(int((pixel >> 8) & 255), e.g, 10) << what;
  EXPECT_NEAR(int(pixel & 255), e.b, 10) << what;
  EXPECT_NEAR(int(pixel >> 24), e.a, 10) << what;
}

TEST(Button, StateColoursFollowTheTableOverTheSkin) {
  HostFixture f(300, 120, {.skinColour = kBlueSkin, .flags = 0, .windowAlpha = 255, .draggable = 0});
  DuiButton b;
  ASSERT_TRUE(b.Create(f.window, {.x = 20, .y = 20, .width = 80, .height = 30}));  // no caption
  const struct {
    int state, faceRgb, faceAlpha, top, bottom;
    const char* name;
  } table[] = {{kStateNormal, 0xEC, 204, 0, 102, "normal"},      {kStateHot, 0xEC, 204, 21, 153, "hot"},
               {kStatePressed, 0xEC, 204, 153, 21, "pressed"},   {kStateFocused, 0xEC, 204, 51, 153, "focused"},
               {kStateDisabledLook, 0xFF, 51, 51, 51, "disabled"}};
  for (const auto& row : table) {
    b.Paint(row.state, false);
    for (int y : {6, 22}) ExpectNear(PixelOf(b.bitmap, 40, y), FaceAt(row.faceRgb, row.faceAlpha, row.top, row.bottom, y, 30), row.name);
  }
  // The bottom line below the face: black at alpha 25 in the normal state.
  b.Paint(kStateNormal, false);
  EXPECT_NEAR(int(PixelOf(b.bitmap, 40, 29) >> 24), 25, 6);
  EXPECT_EQ(PixelOf(b.bitmap, 40, 29) & 0xFFFFFF, 0u);
  // Composited over the opaque blue skin in the host's back buffer.
  b.Paint(kStateNormal);
  const Gdiplus::Color host = f.host.backBuffer.Pixel(60, 26);
  const Expected face = FaceAt(0xEC, 204, 0, 102, 6, 30);
  const double a = face.a / 255.0;
  EXPECT_NEAR(host.GetR(), face.r * a, 10);
  EXPECT_NEAR(host.GetB(), face.b * a + 255 * (1 - a), 10);
}

TEST(Button, SkinChangeRepaintsTheCurrentState) {
  HostFixture f(300, 120, {.skinColour = kBlueSkin, .flags = 0, .windowAlpha = 255, .draggable = 0});
  DuiButton b;
  ASSERT_TRUE(b.Create(f.window, {.x = 20, .y = 20, .width = 80, .height = 30}));
  b.Paint(kStateHot, false);
  const Argb before = PixelOf(b.bitmap, 40, 22);
  f.host.SetSkin(std::nullopt, 0x000000FF, 0, true);  // red skin, controls told
  const Argb after = PixelOf(b.bitmap, 40, 22);
  EXPECT_EQ(b.state, kStateHot);
  EXPECT_LT(int(after & 255), int(before & 255));             // less blue
  EXPECT_GT(int((after >> 16) & 255), int((before >> 16) & 255));  // more red
}

TEST(Button, AcceleratorComesFromTheFirstAmpersand) {
  HostFixture f;
  DuiButton b;
  ASSERT_TRUE(b.Create(f.window, {.x = 0, .y = 0, .width = 60, .height = 24, .caption = "退出(&X)"}));
  ASSERT_EQ(f.host.accelerators.size(), 1u);
  EXPECT_EQ(f.host.accelerators[0].second, 'X');
  b.Caption("取 消");  // no "&": the entry goes
  EXPECT_TRUE(f.host.accelerators.empty());
  EXPECT_EQ(b.Caption(), "取 消");
  EXPECT_EQ(AcceleratorOf(L"a&&b"), '&');
  EXPECT_EQ(AcceleratorOf(L"end&"), 0);
}

// The left-most column holding caption ink in the bitmap, or -1.
int FirstInkColumn(Gdiplus::Bitmap* bitmap, int x0, int x1, int y0, int y1) {
  for (int x = x0; x < x1; ++x) {
    for (int y = y0; y < y1; ++y) {
      const Argb p = PixelOf(bitmap, x, y);
      if ((p >> 24) > 200 && (p & 0xFF) < 60) return x;  // dark caption over the light face
    }
  }
  return -1;
}
int FirstInkRow(Gdiplus::Bitmap* bitmap, int x0, int x1, int y0, int y1) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const Argb p = PixelOf(bitmap, x, y);
      if ((p >> 24) > 200 && (p & 0xFF) < 60) return y;
    }
  }
  return -1;
}

TEST(Button, PressMovesTheCaptionOnePixel) {
  HostFixture f(300, 120, {.skinColour = 0x00FFFFFF, .flags = 0, .draggable = 0});
  DuiButton b;
  ASSERT_TRUE(b.Create(f.window, {.x = 10, .y = 10, .width = 90, .height = 30, .caption = "确定",
                                  .textColour = ToArgb(0, 255)}));
  b.Paint(kStateNormal, false);
  const int x = FirstInkColumn(b.bitmap, 3, 87, 3, 27), y = FirstInkRow(b.bitmap, 3, 87, 3, 27);
  ASSERT_GT(x, 20);  // centred
  b.Paint(kStatePressed, false);
  EXPECT_EQ(FirstInkColumn(b.bitmap, 3, 87, 3, 27), x + 1);
  EXPECT_EQ(FirstInkRow(b.bitmap, 3, 87, 3, 27), y + 1);
}

TEST(Button, LayoutPlacesPictureAndCaption) {
  Gdiplus::RectF pic, cap;
  const Gdiplus::RectF box(0, 0, 100, 40);
  LayoutButtonContent(0, {16, 16}, {40, 12}, box, 0, 0, 4, pic, cap);
  EXPECT_FLOAT_EQ(pic.X, 20);  // group 16 + 4 + 40 centred in 100
  EXPECT_FLOAT_EQ(cap.X, 40);
  EXPECT_FLOAT_EQ(pic.Y, 12);
  EXPECT_FLOAT_EQ(cap.Y, 14);
  LayoutButtonContent(2, {16, 16}, {40, 12}, box, 1, 2, 4, pic, cap);
  EXPECT_FLOAT_EQ(pic.X, 43);
  EXPECT_FLOAT_EQ(pic.Y, 6);  // group 16 + 4 + 12 centred in 40, plus the offset
  EXPECT_FLOAT_EQ(cap.Y, 26);
  LayoutButtonContent(5, {16, 16}, {40, 12}, box, 0, 0, 4, pic, cap);
  EXPECT_FLOAT_EQ(cap.X, 0);
  EXPECT_FLOAT_EQ(pic.X, 44);
  LayoutButtonContent(0, {0, 0}, {40, 12}, box, 0, 0, 4, pic, cap);
  EXPECT_FLOAT_EQ(cap.X, 30);  // without a picture the caption is centred
}

TEST(Button, AutomaticContrastFollowsTheSkin) {
  HostFixture f(300, 120, {.skinColour = 0x00202020, .flags = 0, .draggable = 0});
  DuiButton b;
  ASSERT_TRUE(b.Create(f.window, {.x = 0, .y = 0, .width = 50, .height = 20}));
  EXPECT_TRUE(BackgroundIsDark(b));
  f.host.SetSkin(std::nullopt, 0x00F0F0F0, -1);
  EXPECT_FALSE(BackgroundIsDark(b));
}

TEST(GlowButton, FocusStartsTheLightAndItRunsClockwise) {
  HostFixture f(300, 120, {.skinColour = kBlueSkin, .flags = 0, .draggable = 0});
  DuiGlowButton b;
  ASSERT_TRUE(b.Create(f.window, {.x = 10, .y = 10, .width = 30, .height = 20, .caption = "好"}));
  EXPECT_EQ(b.type, kTypeGlowButton);
  ASSERT_NE(DuiGlowButton::Sprite(), nullptr);
  b.Paint(kStateNormal, false);
  const Argb normal = PixelOf(b.bitmap, 15, 10);
  b.Paint(kStatePressed, false);
  EXPECT_NE(PixelOf(b.bitmap, 15, 10), normal);  // another sprite cell
  DuiControl::Deliver(&b, kEventFocusGained);
  EXPECT_TRUE(b.lightOn);
  std::vector<std::pair<float, float>> path;
  for (int i = 0; i < 12; ++i) {
    b.AdvanceLight();
    path.emplace_back(b.lightX, b.lightY);
  }
  // Right along the top to W - 2, down to H - 4, left to 0, up to 0.
  EXPECT_EQ(path[0], std::make_pair(12.0f, 0.0f));
  EXPECT_EQ(path[3], std::make_pair(28.0f, 0.0f));
  EXPECT_EQ(path[5], std::make_pair(28.0f, 12.0f));
  EXPECT_EQ(path[6], std::make_pair(28.0f, 16.0f));
  EXPECT_EQ(path[11], std::make_pair(0.0f, 16.0f));
  DuiControl::Deliver(&b, kEventFocusLost);
  EXPECT_FALSE(b.lightOn);
}

// The moving light is the glow button's only focus cue: it must stand out
// from the face it runs over.
TEST(GlowButton, TheLightStandsOutAndALostSurfaceIsSkipped) {
  HostFixture f(300, 120, {.skinColour = kBlueSkin, .flags = 0, .draggable = 0});
  DuiGlowButton b;
  ASSERT_TRUE(b.Create(f.window, {.x = 10, .y = 10, .width = 70, .height = 26, .caption = "确认"}));
  DuiControl::Deliver(&b, kEventFocusGained);
  ASSERT_TRUE(b.lightOn);
  const struct {
    float x, y;
    int state;  // the light runs over every face
  } places[] = {{35, 0, kStateNormal}, {68, 10, kStateNormal}, {20, 22, kStateNormal}, {35, 0, kStateHot},
                {68, 10, kStateFocused}};
  for (const auto& [x, y, state] : places) {
    b.lightX = x, b.lightY = y;
    b.lightOn = false;
    b.Paint(state, false);
    std::vector<Argb> off;
    for (int py = 0; py < 26; ++py) {
      for (int px = 0; px < 70; ++px) off.push_back(PixelOf(b.bitmap, px, py));
    }
    b.lightOn = true;
    b.Paint(state, false);
    // A stretch of the edge is lit, not a pixel or two.
    int lit = 0;
    for (int py = 0; py < 26; ++py) {
      for (int px = 0; px < 70; ++px) {
        const Argb was = off[size_t(py * 70 + px)], now = PixelOf(b.bitmap, px, py);
        int change = 0;
        for (int shift : {0, 8, 16}) {
          change = std::max(change, std::abs(int((now >> shift) & 255) - int((was >> shift) & 255)));
        }
        if (change >= 70) ++lit;
      }
    }
    EXPECT_GE(lit, 20) << "light at " << x << ", " << y << " over state " << state;
  }
  // A button whose surface is gone draws nothing, even for a transition frame.
  b.surface.reset();
  b.bitmap = nullptr;
  b.graphics = nullptr;
  TransitionFrameRecord record;
  EXPECT_EQ(DuiControl::Deliver(&b, kEventDrawTransitionFrame, 0, reinterpret_cast<LPARAM>(&record)), -1);
}

TEST(Label, BordersDrawTheirEdges) {
  HostFixture f;
  DuiLabel l;
  ASSERT_TRUE(l.Create(f.window, {.x = 0, .y = 0, .width = 40, .height = 20, .gradientMode = -1,
                                  .border = ToArgb(0x0000FF, 255)}));
  EXPECT_TRUE(test::ArgbNear(PixelOf(l.bitmap, 20, 0), 0xFEFF0000u));  // red one-pixel rectangle
  EXPECT_TRUE(test::ArgbNear(PixelOf(l.bitmap, 39, 10), 0xFEFF0000u));
  EXPECT_TRUE(test::ArgbNear(PixelOf(l.bitmap, 20, 10), 0u));
  l.Border(2);  // raised: white top and left, black bottom and right
  EXPECT_TRUE(test::ArgbNear(PixelOf(l.bitmap, 20, 0), ToArgb(0xFFFFFF, 245)));
  EXPECT_TRUE(test::ArgbNear(PixelOf(l.bitmap, 0, 10), ToArgb(0xFFFFFF, 245)));
  EXPECT_TRUE(test::ArgbNear(PixelOf(l.bitmap, 20, 19), ToArgb(0, 168)));
  EXPECT_TRUE(test::ArgbNear(PixelOf(l.bitmap, 39, 10), ToArgb(0, 168)));
}

TEST(Label, SameTextRepaintsOnlyWithATransition) {
  HostFixture f;
  DuiLabel l;
  ASSERT_TRUE(l.Create(f.window, {.x = 0, .y = 0, .width = 80, .height = 20, .text = "一"}));
  int paints = 0;
  l.SetEventHandler(kEventTransitionStarted, [&](DuiControl*, DuiControl*, int, WPARAM, LPARAM) { ++paints; });
  l.Text("一");
  EXPECT_EQ(paints, 0);
  EXPECT_FALSE(l.pendingTransition);
  l.Text("一", {.transitionKind = kSlideUp});
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(l.TransitionKind(), kSlideUp);
  EXPECT_EQ(l.transitionFrames, 5);
  EXPECT_EQ(l.transitionInterval, 60);
  ASSERT_TRUE(test::PumpUntil([&] { return !l.pendingTransition; }));
  EXPECT_EQ(l.transitionFrames, 0);
  EXPECT_EQ(l.transitionInterval, 0);
}

TEST(Label, MeasuresAndPaintsWhileHidden) {
  HostFixture f(300, 100, {.skinColour = 0, .flags = 0, .windowAlpha = 255, .draggable = 0});
  DuiLabel l;
  ASSERT_TRUE(l.Create(f.window, {.x = 10, .y = 10, .width = 200, .height = 24, .text = "隐藏的标签",
                                  .textColour = ToArgb(0xFFFFFF, 255), .fontSize = 16, .visible = 0}));
  EXPECT_GT(l.measuredWidth, 40);
  EXPECT_GT(l.measuredHeight, 12);
  int ink = 0;
  for (int x = 0; x < 200; ++x) ink += (PixelOf(l.bitmap, x, 12) >> 24) > 100;
  EXPECT_GT(ink, 5);  // painted into its bitmap
  f.host.RepaintRect(Gdiplus::RectF(0, 0, 300, 100), false);
  int shown = 0;
  for (int x = 10; x < 210; ++x) shown += f.host.backBuffer.Pixel(x, 22).GetR() > 100;
  EXPECT_EQ(shown, 0);  // but not composited
  l.Visible(1);
  for (int x = 10; x < 210; ++x) shown += f.host.backBuffer.Pixel(x, 22).GetR() > 100;
  EXPECT_GT(shown, 5);
}

// Wrapping: as many characters as fit, a Latin word kept whole, and never
// a closing mark at a line's start nor an opening one at its end (the
// character before goes down with it). Every character is 10 wide here.
TEST(Label, WrapsLeaveNoMarkAlone) {
  auto tenEach = [](std::wstring_view t) { return 10.0f * float(t.size()); };
  const struct {
    const wchar_t* text;
    float width;
    std::vector<std::wstring> lines;
  } cases[] = {
      {L"一二三四五六", 40, {L"一二三四", L"五六"}},
      {L"一二三四！", 40, {L"一二三", L"四！"}},                 // not "！" alone
      {L"一二三四。」", 40, {L"一二三", L"四。」"}},             // two closing marks
      {L"一二三（四", 40, {L"一二三", L"（四"}},                 // "（" does not end a line
      {L"一二三，四五六七，八", 40, {L"一二三，", L"四五六", L"七，八"}},
      {L"数据导出完成！", 70, {L"数据导出完成！"}},             // it fits
      {L"save the file now", 100, {L"save the", L"file now"}},  // words whole
      {L"第一行\n第二行很长很长", 50, {L"第一行", L"第二行很长", L"很长"}},
      {L"！！！！！", 20, {L"！！", L"！！", L"！"}},            // nothing to move back to: as it is
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WrapLines(c.text, c.width, tenEach), c.lines) << ToAnsi(c.text);
  }
  // A wrapping label and the notices break their lines so.
  HostFixture f;
  DuiLabel label;
  ASSERT_TRUE(label.Create(f.window, {.x = 0, .y = 0, .width = 120, .height = 80, .text = "", .wordWrap = 1}));
  for (int n = 4; n <= 14; ++n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "测";
    label.Text(text + "！");
    for (const std::wstring& line : WrapLines(label.wrapped, 1e9f, tenEach)) {
      ASSERT_FALSE(line.empty()) << n;
      EXPECT_NE(line.front(), L'！') << n << " characters: a lone mark";
    }
  }
}

TEST(Label, LongSingleLineEndsInAnEllipsisWhenTrimmed) {
  HostFixture f;
  DuiLabel cut, trimmed;
  const std::string text = "这是一行很长很长很长很长的文字";
  ASSERT_TRUE(cut.Create(f.window, {.x = 0, .y = 0, .width = 80, .height = 20, .text = text, .textColour = ToArgb(0, 255)}));
  ASSERT_TRUE(trimmed.Create(f.window, {.x = 0, .y = 30, .width = 80, .height = 20, .text = text,
                                        .textColour = ToArgb(0, 255), .trimming = 3}));
  // Nothing is drawn outside the text rectangle (2, 2, W - 4, H - 4).
  for (int y = 0; y < 20; ++y) {
    EXPECT_EQ(PixelOf(cut.bitmap, 79, y) >> 24, 0u);
    EXPECT_EQ(PixelOf(cut.bitmap, 78, y) >> 24, 0u);
  }
  // The trimmed label ends in dots: a different ink pattern at its end.
  int differ = 0;
  for (int x = 50; x < 78; ++x) {
    for (int y = 2; y < 18; ++y) differ += PixelOf(cut.bitmap, x, y) != PixelOf(trimmed.bitmap, x, y);
  }
  EXPECT_GT(differ, 10);
}

}  // namespace
}  // namespace vb
