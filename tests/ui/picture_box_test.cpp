// The picture control: still pictures in every draw mode with background
// and border, animated GIFs cycling by their frame delays (and the fix for
// zero delays), play and stop, picture changes with a transition.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"
#include "tools/kit-gallery/gif_writer.h"
#include "ui/controls/picture_box.h"

namespace vb {
namespace {

using test::HostFixture;
using ::testing::ElementsAre;

// A GIF, width x height, with one frame per delay (hundredths of a
// second); frame i is red for even i and blue for odd i.
std::string AnimatedGif(int width, int height, const std::vector<int>& delays) {
  gallery::GifPicture gif{.width = width, .height = height, .palette = {0xFF0000, 0x0000FF}};
  for (size_t i = 0; i < delays.size(); ++i) {
    gif.frames.push_back({std::vector<uint8_t>(size_t(width * height), uint8_t(i % 2)), delays[i]});
  }
  return gallery::EncodeGif(gif);
}

std::string RedPng(int width, int height) {
  Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
  Gdiplus::Graphics(&bitmap).Clear(Gdiplus::Color(255, 255, 0, 0));
  return test::PngBytes(bitmap);
}

// Records the frame each paint drew and when.
class RecordingPicture : public DuiPictureBox {
 public:
  ~RecordingPicture() override { Destroy(); }
  void AfterPaint(PaintContext&) override {
    const Gdiplus::Color c = surface->Pixel(int(rect.Width) / 2, int(rect.Height) / 2);
    drawn.push_back(c.GetR() > 128 ? 'R' : c.GetB() > 128 ? 'B' : '-');
    ticks.push_back(GetTickCount());
  }
  std::string drawn;
  std::vector<DWORD> ticks;
};

TEST(PictureBox, StillPictureDrawsByModeAndStartsNoTimer) {
  struct Case {
    const char* name;
    int drawMode;
    PictureMargins margins;
    Argb background;
    bool atCorner, atCentre, atFar;  // red at (3, 3), (15, 15), (26, 26)
  } cases[] = {
      {"stretched", kPictureStretched, {}, 0, true, true, true},
      {"centred", kPictureCentred, {}, 0, false, true, false},
      {"top-left", kPictureTopLeft, {}, 0, true, false, false},
      {"nine-grid", kPictureTopLeft, {2, 2, 2, 2}, 0, true, true, true},
      {"centred on a background", kPictureCentred, {}, 0xFF00FF00, false, true, false},
  };
  HostFixture f;
  const std::string png = RedPng(10, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DuiPictureBox box;
    ASSERT_TRUE(box.Create(f.window, {.width = 30, .height = 30, .picture = png, .backgroundColour = c.background,
                                      .drawMode = c.drawMode, .margins = c.margins}));
    EXPECT_EQ(box.type, kTypePicture);
    EXPECT_EQ(box.frameCount, 1);
    EXPECT_TRUE(box.image);
    EXPECT_FALSE(box.frames.image);  // a still picture keeps no stream
    EXPECT_EQ(box.timerPeriod, 0);
    EXPECT_THAT(box.frameDelays, ElementsAre(10));
    auto red = [&](int x, int y) { return test::PixelOf(box.bitmap, x, y) == 0xFFFF0000u; };
    EXPECT_EQ(red(3, 3), c.atCorner);
    EXPECT_EQ(red(15, 15), c.atCentre);
    EXPECT_EQ(red(26, 26), c.atFar);
    if (c.background) {
      EXPECT_EQ(test::PixelOf(box.bitmap, 26, 26), c.background);
    }
  }
  // Border styles as for labels: a solid grey one-pixel frame (3).
  DuiPictureBox framed;
  framed.Create(f.window, {.width = 30, .height = 30, .picture = png, .drawMode = kPictureCentred, .border = 3});
  EXPECT_GT(test::PixelOf(framed.bitmap, 0, 15) >> 24, 0u);
  EXPECT_EQ(test::PixelOf(framed.bitmap, 3, 15) >> 24, 0u);
  // Undecodable bytes: no picture, nothing drawn, no failure.
  DuiPictureBox broken;
  ASSERT_TRUE(broken.Create(f.window, {.width = 30, .height = 30, .picture = "GIF89a?"}));
  EXPECT_EQ(broken.frameCount, 0);
  EXPECT_EQ(broken.Picture(), nullptr);
}

TEST(PictureBox, AnimatedGifShowsEachFrameForItsOwnDelay) {
  HostFixture f;
  RecordingPicture box;
  ASSERT_TRUE(box.Create(f.window, {.width = 20, .height = 20, .picture = AnimatedGif(4, 4, {10, 20})}));
  EXPECT_EQ(box.frameCount, 2);
  EXPECT_TRUE(box.frames.image);
  EXPECT_THAT(box.frameDelays, ElementsAre(10, 20));
  EXPECT_EQ(box.drawn, "R");
  EXPECT_EQ(box.timerPeriod, 100);  // the red frame stays 100 ms
  EXPECT_EQ(box.currentFrame, 2);
  DuiControl::Deliver(&box, kEventTimer, box.handle, 0);
  EXPECT_EQ(box.drawn, "RB");
  EXPECT_EQ(box.timerPeriod, 200);  // the blue one 200 ms
  EXPECT_EQ(box.currentFrame, 1);
  // On the host's timer: red and blue alternate.
  box.drawn.clear();
  box.ticks.clear();
  test::Pump(750);
  ASSERT_GE(box.drawn.size(), 3u);
  for (size_t i = 0; i < box.drawn.size(); ++i) {
    EXPECT_EQ(box.drawn[i], i % 2 == 0 ? 'R' : 'B') << box.drawn;
    if (i > 0) {
      const DWORD expected = box.drawn[i - 1] == 'R' ? 100 : 200;
      EXPECT_GE(box.ticks[i] - box.ticks[i - 1] + 15, expected) << i;
    }
  }
  // Stopping shows the first frame and ends the timer; playing restarts at it.
  box.drawn.clear();
  EXPECT_EQ(box.Playing(0), 0);
  EXPECT_EQ(box.drawn, "R");
  EXPECT_EQ(box.timerPeriod, 0);
  test::Pump(300);
  EXPECT_EQ(box.drawn, "R");
  box.Playing(1);
  EXPECT_EQ(box.drawn, "RR");
  EXPECT_EQ(box.timerPeriod, 100);
  const ControlHandle handle = box.handle;
  box.Destroy();
  EXPECT_FALSE(KillTimer(f.window, handle));  // the frame timer went with it
  EXPECT_TRUE(box.pictureBytes.empty());
  EXPECT_FALSE(box.frames.image);
  EXPECT_TRUE(box.frameDelays.empty());
}

TEST(PictureBox, ZeroDelaysRunAtTheDefaultWhenFixed) {
  struct Case {
    int fix;
    std::vector<int> delays;
    int period;
  } cases[] = {{1, {10, 10}, 100}, {0, {0, 0}, 0}};
  HostFixture f;
  for (const Case& c : cases) {
    DuiPictureBox box;
    ASSERT_TRUE(box.Create(f.window, {.width = 8, .height = 8, .picture = AnimatedGif(2, 2, {0, 0}),
                                      .playing = c.fix ? 1 : 0, .fixZeroDelays = c.fix}));
    EXPECT_EQ(box.frameDelays, c.delays) << c.fix;
    EXPECT_EQ(box.timerPeriod, c.period) << c.fix;  // a stopped picture runs no timer
  }
}

TEST(PictureBox, SetPictureReplacesWithOrWithoutATransition) {
  HostFixture f;
  RecordingPicture box;
  ASSERT_TRUE(box.Create(f.window, {.width = 20, .height = 20, .picture = AnimatedGif(4, 4, {10, 10})}));
  Gdiplus::Bitmap blue(4, 4, PixelFormat32bppARGB);
  Gdiplus::Graphics(&blue).Clear(Gdiplus::Color(255, 0, 0, 255));
  const std::string bluePng = test::PngBytes(blue);
  EXPECT_EQ(box.SetPicture(bluePng, {.transitionKind = kSlideLeft, .frames = 4, .interval = 30}), bluePng);
  EXPECT_EQ(box.transition, kSlideLeft);
  EXPECT_EQ(box.TransitionFrames(), 4);
  EXPECT_EQ(box.TransitionKind(), kSlideLeft);
  EXPECT_EQ(box.frameCount, 1);
  EXPECT_EQ(box.timerPeriod, 0);  // the new picture is still
  ASSERT_TRUE(test::PumpUntil([&] { return box.transition == -1; }));
  EXPECT_EQ(box.TransitionFrames(), 0);  // later paints do not slide again
  EXPECT_EQ(box.drawn.back(), 'B');
  const std::string red = RedPng(4, 4);
  box.SetPicture(red);
  EXPECT_EQ(box.drawn.back(), 'R');
  EXPECT_EQ(box.transition, -1);
  EXPECT_EQ(box.PictureBytes(), red);
}

}  // namespace
}  // namespace vb
