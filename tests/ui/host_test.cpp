// The host window: attaching, the title bar, skin painting (frame, border,
// shadow), presentation, the window procedure's own answers and the
// resize zones.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/text.h"
#include "tests/ui/ui_test_support.h"
#include "ui/controls/label.h"
#include "ui/controls/picture_box.h"
#include "ui/controls/system_button.h"
#include "ui/host/host_window.h"

#include <commctrl.h>  // after the Windows headers

namespace vb {
namespace {

using test::HostFixture;

TEST(HostAttach, FailsForNonWindowsAndSecondAttaches) {
  DuiHostWindow host;
  EXPECT_FALSE(host.Attach(nullptr));
  EXPECT_FALSE(host.Attach(reinterpret_cast<HWND>(0x1234)));
  HWND w = test::MakeWindow(300, 200);
  ASSERT_TRUE(host.Attach(w, {.flags = 0}));
  EXPECT_EQ(HostOf(w), &host);
  const int width = host.width;
  EXPECT_FALSE(host.Attach(w));
  DuiHostWindow other;
  EXPECT_FALSE(other.Attach(w));  // the window has a host already
  EXPECT_EQ(HostOf(w), &host);
  EXPECT_EQ(host.width, width);
  EXPECT_FALSE(other.Attached());
  // Destroying the window detaches; the host can be attached again.
  DestroyWindow(w);
  EXPECT_FALSE(host.Attached());
  HWND again = test::MakeWindow(300, 200);
  EXPECT_TRUE(host.Attach(again, {.flags = 0}));
  EXPECT_EQ(GetPropW(again, kHostProperty), &host);
  DestroyWindow(again);
  EXPECT_EQ(GetPropW(again, kHostProperty), nullptr);
}

// Others subclass the host window after the host (the tooltip's tool does,
// through the common controls); detaching must leave the chain so that the
// window's own procedure still receives the last message.
TEST(HostAttach, TheWindowsOwnProcedureStillGetsTheLastMessage) {
  static int ncDestroys = 0;
  WNDCLASSEXW wc{sizeof(wc)};
  wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_NCDESTROY) ++ncDestroys;
    return DefWindowProcW(w, m, wp, lp);
  };
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"VbOwnProcedure";
  RegisterClassExW(&wc);
  // A subclass that takes itself out when its window is destroyed, as
  // common-controls subclasses do.
  const SUBCLASSPROC leaving = [](HWND w, UINT m, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR) -> LRESULT {
    if (m == WM_DESTROY) RemoveWindowSubclass(w, reinterpret_cast<SUBCLASSPROC>(id), id);
    return DefSubclassProc(w, m, wp, lp);
  };
  for (bool withTool : {false, true}) {
    ncDestroys = 0;
    HWND w = CreateWindowExW(0, L"VbOwnProcedure", L"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(w, nullptr);
    DuiHostWindow host;
    ASSERT_TRUE(host.Attach(w, {.flags = 0}));
    test::RecordingControl c;
    c.Make(w, 10, 10, 60, 20);
    if (withTool) host.ShowTooltip(&c, "提示");  // the tool subclasses the window
    ASSERT_TRUE(SetWindowSubclass(w, leaving, reinterpret_cast<UINT_PTR>(leaving), 0));
    DestroyWindow(w);
    EXPECT_EQ(ncDestroys, 1) << (withTool ? "with" : "without") << " a tool";
    EXPECT_FALSE(host.Attached());
  }
}

TEST(HostAttach, StyleLosesTheSystemFrame) {
  HWND w = test::MakeWindow(300, 200, WS_OVERLAPPEDWINDOW);
  DuiHostWindow host;
  ASSERT_TRUE(host.Attach(w));
  const LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & (WS_DLGFRAME | WS_BORDER));
  EXPECT_TRUE(style & WS_THICKFRAME);  // put back for a resizable window
  EXPECT_EQ(host.resizable, 1);
  // The default set: icon, title, close, maximise and minimise.
  EXPECT_EQ(host.flags, kFlagIcon | kFlagTitle | kFlagClose | kFlagMaximise | kFlagMinimise | kFlagShadow);
  RECT client{};
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 300);  // the client area is the whole window
  EXPECT_EQ(client.bottom, 200);
  DestroyWindow(w);
}

TEST(HostTitleBar, ButtonsSitRightToLeftOnAnEightHundredPixelWindow) {
  HWND w = test::MakeWindow(800, 455, WS_POPUP | WS_MINIMIZEBOX, L"一览");
  DuiHostWindow host;
  ASSERT_TRUE(host.Attach(w, {.flags = kFlagDefaultSet | kFlagSkinButton | kFlagSettings}));
  ASSERT_EQ(host.titleButtons.size(), 4u);
  const struct {
    int kind;
    float x, width;
  } expected[] = {{kFlagClose, 755, 39}, {kFlagMinimise, 727, 28}, {kFlagSkinButton, 699, 28}, {kFlagSettings, 671, 28}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(host.titleButtons[i]->kind, expected[i].kind);
    EXPECT_FLOAT_EQ(host.titleButtons[i]->rect.X, expected[i].x) << i;
    EXPECT_FLOAT_EQ(host.titleButtons[i]->rect.Y, 7);
    EXPECT_FLOAT_EQ(host.titleButtons[i]->rect.Width, expected[i].width);
    EXPECT_FLOAT_EQ(host.titleButtons[i]->rect.Height, 19);
  }
  EXPECT_FALSE(host.flags & kFlagMaximise);
  EXPECT_FALSE(GetWindowLongPtrW(w, GWL_STYLE) & WS_MAXIMIZEBOX);
  // Icon at (11, 11), title label from 28 up to the last button.
  ASSERT_TRUE(host.iconControl && host.titleLabel);
  EXPECT_FLOAT_EQ(host.iconControl->rect.X, 11);
  EXPECT_FLOAT_EQ(host.titleLabel->rect.X, 28);
  EXPECT_FLOAT_EQ(host.titleLabel->rect.Y, 10);
  EXPECT_FLOAT_EQ(host.titleLabel->rect.Width, 671 - 28);
  EXPECT_FLOAT_EQ(host.titleLabel->rect.Height, 20);
  EXPECT_EQ(host.titleLabel->Text(), "一览");
  // The icon control shows the window's small icon (the program icon).
  int inked = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) inked += (test::PixelOf(host.iconControl->bitmap, x, y) >> 24) > 128;
  }
  EXPECT_GT(inked, 64);
  EXPECT_EQ(FindControl(w, nullptr, kTypeSystemButton), host.titleButtons[0].get());
  // The buttons draw their sprite cells.
  auto* close = host.titleButtons[0].get();
  EXPECT_EQ(close->SpriteX(), 0);
  close->state = 1;
  EXPECT_EQ(close->SpriteX(), 40);
  host.titleButtons[3]->state = 2;
  EXPECT_EQ(host.titleButtons[3]->SpriteX(), 700);
  // Each button copies its cell one to one from row 2 of the strip.
  for (auto& b : host.titleButtons) {
    b->state = 1;
    b->Paint();
    Gdiplus::Bitmap* sprite = Kit().SystemButtonSprite.get();
    int same = 0, inked = 0;
    for (int y = 0; y < 18; ++y) {
      for (int x = 0; x < int(b->rect.Width); ++x) {
        const Argb want = test::PixelOf(sprite, b->SpriteX() + x, 2 + y);
        inked += (want >> 24) > 0;
        const Argb got = test::PixelOf(b->bitmap, x, y);
        // Nearly transparent pixels lose colour precision when premultiplied.
        const bool faint = (want >> 24) < 24;
        same += (faint ? std::abs(int(got >> 24) - int(want >> 24)) <= 2 : bool(test::ArgbNear(got, want, 3))) ? 1 : 0;
      }
    }
    EXPECT_GT(inked, 0) << b->kind;
    EXPECT_EQ(same, 18 * int(b->rect.Width)) << b->kind;
  }
  // WM_GETMINMAXINFO: 4 buttons x 28 + 11 + 35 + 1 wide, 38 high, maximised
  // 7 pixels outside the work area.
  MINMAXINFO info{};
  SendMessageW(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 4 * 28 + 11 + 35 + 1);
  EXPECT_EQ(info.ptMinTrackSize.y, 38);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(info.ptMaxPosition.x, work.left - 7);
  EXPECT_EQ(info.ptMaxPosition.y, work.top - 7);
  EXPECT_EQ(info.ptMaxSize.x, work.right - work.left + 14);
  EXPECT_EQ(info.ptMaxSize.y, work.bottom - work.top + 14);
  DestroyWindow(w);
}

// The system limits a maximised window to the maximum tracking size, which
// the host must raise to the work area plus its 7-pixel margins.
TEST(HostWindow, AMaximisedWindowIsTheWorkAreaAndFourteenPixels) {
  HostFixture f(300, 200, {.skinColour = 0x00808080, .flags = kFlagClose | kFlagMaximise, .draggable = 0},
                WS_POPUP | WS_MAXIMIZEBOX | WS_MINIMIZEBOX);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  MINMAXINFO info{};
  info.ptMaxTrackSize = {work.right - work.left, work.bottom - work.top};  // a system's own, smaller limit
  SendMessageW(f.window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_GE(info.ptMaxTrackSize.x, work.right - work.left + 14);
  EXPECT_GE(info.ptMaxTrackSize.y, work.bottom - work.top + 14);

  ShowWindow(f.window, SW_SHOWMAXIMIZED);
  RECT r{};
  GetWindowRect(f.window, &r);
  EXPECT_EQ(r.left, work.left - 7);
  EXPECT_EQ(r.top, work.top - 7);
  EXPECT_EQ(r.right - r.left, work.right - work.left + 14);
  EXPECT_EQ(r.bottom - r.top, work.bottom - work.top + 14);
  EXPECT_EQ(f.host.width, work.right - work.left + 14);
  ShowWindow(f.window, SW_HIDE);
}

TEST(HostTitleBar, WindowTextReachesTheTitleLabelOnlyWithTheTitleFlag) {
  HWND w = test::MakeWindow(400, 200);
  DuiHostWindow host;
  ASSERT_TRUE(host.Attach(w, {.flags = kFlagTitle}));
  ASSERT_TRUE(host.titleLabel);
  SetWindowTextW(w, L"新标题");
  EXPECT_EQ(host.titleLabel->Text(), "新标题");
  DestroyWindow(w);

  HWND plain = test::MakeWindow(400, 200);
  DuiHostWindow bare;
  ASSERT_TRUE(bare.Attach(plain, {.flags = kFlagClose}));
  EXPECT_FALSE(bare.titleLabel);
  EXPECT_TRUE(SetWindowTextW(plain, L"x"));
  DestroyWindow(plain);
}

// The frame of a layered 400 x 300 host with an opaque skin, read along the
// middle row from the left edge inwards.
TEST(HostSkin, BorderAndShadowRingsHaveTheirAlphas) {
  constexpr Colour kSkin = 0x00804020;  // RGB(32, 64, 128)
  HostFixture f(400, 300, {.skinColour = kSkin, .flags = 0, .windowAlpha = 255, .draggable = 0});
  DibSurface& back = f.host.backBuffer;
  const int y = 150;
  // Shadow rings at x = 5, 4, 3, 2 in black with alphas 45, 25, 10, 5.
  const int ringAlpha[4] = {45, 25, 10, 5};
  for (int i = 0; i < 4; ++i) {
    const Gdiplus::Color c = back.Pixel(5 - i, y);
    EXPECT_NEAR(c.GetA(), ringAlpha[i], 3) << "ring " << i;
    EXPECT_LE(c.GetR() + c.GetG() + c.GetB(), 6) << "ring " << i;
  }
  EXPECT_EQ(back.Pixel(1, y).GetA(), 0);
  EXPECT_EQ(back.Pixel(0, y).GetA(), 0);
  // The same on the right side.
  EXPECT_NEAR(back.Pixel(400 - 6, y).GetA(), 45, 3);
  EXPECT_NEAR(back.Pixel(400 - 7 - 3, y).GetA(), 254, 2);
  // Border: 0x606060 at 204 over the skin at x = 6, white at 102 at x = 7.
  const Gdiplus::Color outer = back.Pixel(6, y), inner = back.Pixel(7, y), skin = back.Pixel(20, y);
  EXPECT_NEAR(outer.GetR(), (0x60 * 204 + 32 * 51) / 255, 6);
  EXPECT_NEAR(outer.GetB(), (0x60 * 204 + 128 * 51) / 255, 6);
  EXPECT_NEAR(inner.GetR(), (255 * 102 + 32 * 153) / 255, 6);
  EXPECT_NEAR(inner.GetB(), (255 * 102 + 128 * 153) / 255, 6);
  EXPECT_EQ(skin.GetR(), 32);
  EXPECT_EQ(skin.GetG(), 64);
  EXPECT_EQ(skin.GetB(), 128);
  EXPECT_NEAR(skin.GetA(), 254, 1);
  // The corner of the frame is cut round: the outermost corner pixel of the
  // skin area is not skin.
  EXPECT_LT(back.Pixel(6, 6).GetA(), 200);
  // The window is layered; the skin colour of a translucent window follows
  // the window alpha.
  EXPECT_TRUE(GetWindowLongPtrW(f.window, GWL_EXSTYLE) & WS_EX_LAYERED);
  HostFixture glass(200, 100, {.skinColour = kSkin, .flags = 0, .windowAlpha = 128, .draggable = 0});
  EXPECT_NEAR(glass.host.backBuffer.Pixel(100, 50).GetA(), 128, 2);
}

TEST(HostSkin, WindowWithoutAlphaIsNeverLayeredAndGetsARegion) {
  HostFixture f(300, 200, {.skinColour = 0x00FFFFFF, .flags = 0, .draggable = 0});
  EXPECT_FALSE(GetWindowLongPtrW(f.window, GWL_EXSTYLE) & WS_EX_LAYERED);
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(f.window, region), ERROR);
  EXPECT_FALSE(PtInRegion(region, 2, 100));   // outside the 6-pixel inset
  EXPECT_TRUE(PtInRegion(region, 10, 100));
  DeleteObject(region);
  // No shadow is painted for it.
  EXPECT_EQ(f.host.backBuffer.Pixel(5, 100).GetA(), 0);
  // Its skin is opaque.
  EXPECT_NEAR(f.host.backBuffer.Pixel(150, 100).GetA(), 254, 1);
}

TEST(HostSkin, PictureSetsTheMeanColourAndControlsAreComposited) {
  // A 2 x 1 picture: black and white; the mean is grey 127.
  Gdiplus::Bitmap bitmap(2, 1, PixelFormat32bppARGB);
  bitmap.SetPixel(0, 0, Gdiplus::Color(255, 0, 0, 0));
  bitmap.SetPixel(1, 0, Gdiplus::Color(255, 255, 255, 255));
  const std::string bytes = test::PngBytes(bitmap);
  HostFixture f(200, 100, {.skinPicture = bytes, .flags = 0, .windowAlpha = 255, .draggable = 0});
  EXPECT_EQ(f.host.skinColour, 0x007F7F7Fu);
  ASSERT_TRUE(f.host.SkinPicture());
  // A colour given with a picture replaces the mean.
  f.host.SetSkin(bytes, 0x00010203, -1);
  EXPECT_EQ(f.host.skinColour, 0x00010203u);
}

// A centred picture (layout 2) with soft edges fades from the skin colour
// at its border to its own colour 16 pixels inside; without them its edge
// is hard.
TEST(HostSkin, SoftEdgesFadeACentredPictureIntoTheSkinColour) {
  Gdiplus::Bitmap red(60, 40, PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(&red);
    g.Clear(Gdiplus::Color(255, 255, 0, 0));
  }
  const std::string bytes = test::PngBytes(red);
  // The picture sits at (70, 40) to (130, 80) of the 200 x 120 window.
  auto redAt = [](HostFixture& f, int x, int y) { return int(f.host.backBuffer.Pixel(x, y).GetR()); };
  auto blueAt = [](HostFixture& f, int x, int y) { return int(f.host.backBuffer.Pixel(x, y).GetB()); };
  HostFixture hard(200, 120, {.skinPicture = bytes, .skinColour = 0x00FF0000, .flags = 0, .windowAlpha = 255,
                              .pictureLayout = 2, .draggable = 0, .softEdges = 0});
  EXPECT_GE(redAt(hard, 70, 60), 250);
  EXPECT_LE(blueAt(hard, 70, 60), 5);
  EXPECT_GE(blueAt(hard, 69, 60), 250);
  HostFixture soft(200, 120, {.skinPicture = bytes, .skinColour = 0x00FF0000, .flags = 0, .windowAlpha = 255,
                              .pictureLayout = 2, .draggable = 0, .softEdges = 1});
  EXPECT_LE(redAt(soft, 70, 60), 20);   // the border pixel is nearly the skin colour
  EXPECT_GE(blueAt(soft, 70, 60), 235);
  EXPECT_LE(redAt(soft, 100, 40), 20);  // on every side
  EXPECT_LE(redAt(soft, 129, 60), 20);
  EXPECT_LE(redAt(soft, 100, 79), 20);
  int previous = -1;
  for (int x = 70; x < 86; ++x) {  // rising steadily into the picture
    const int r = redAt(soft, x, 60);
    EXPECT_GT(r, previous) << x;
    previous = r;
  }
  EXPECT_NEAR(redAt(soft, 78, 60), 135, 12);  // half way in, half the picture
  EXPECT_GE(redAt(soft, 100, 60), 250);       // the middle is the picture's own
  EXPECT_LE(blueAt(soft, 100, 60), 5);
  EXPECT_GE(blueAt(soft, 60, 60), 250);       // the skin around it is untouched
}

TEST(HostSkin, ASkinSourceWindowLendsItsSkin) {
  HostFixture source(200, 100, {.skinColour = 0x00336699, .flags = 0, .draggable = 0});
  HWND w = test::MakeWindow(150, 80);
  DuiHostWindow borrower;
  ASSERT_TRUE(borrower.Attach(w, {.skinColour = 0x00FFFFFF, .flags = 0, .skinSourceWindow = source.window}));
  EXPECT_EQ(borrower.skinColour, 0x00336699u);
  const Gdiplus::Color c = borrower.backBuffer.Pixel(75, 40);
  EXPECT_EQ(c.GetR(), 0x99);
  EXPECT_EQ(c.GetB(), 0x33);
  DestroyWindow(w);
}

TEST(HostRepaint, QueueDrainsAndMovesRepaintBothPlaces) {
  HostFixture f(200, 100, {.skinColour = 0, .flags = 0, .windowAlpha = 255, .draggable = 0});
  test::RecordingControl c;
  c.fill = 0xFFFFFFFF;
  ASSERT_TRUE(c.Make(f.window, 20, 20, 20, 20));
  EXPECT_GT(f.host.backBuffer.Pixel(30, 30).GetR(), 250);
  c.Move({.x = 100});
  EXPECT_LT(f.host.backBuffer.Pixel(30, 30).GetR(), 5);  // the old place shows the skin again
  EXPECT_GT(f.host.backBuffer.Pixel(110, 30).GetR(), 250);
  // While painting is suspended a move is remembered and painted later.
  f.host.SuspendPainting();
  c.Move({.x = 20});
  EXPECT_GT(f.host.backBuffer.Pixel(110, 30).GetR(), 250);
  f.host.ResumePainting();
  EXPECT_LT(f.host.backBuffer.Pixel(110, 30).GetR(), 5);
  EXPECT_GT(f.host.backBuffer.Pixel(30, 30).GetR(), 250);
  EXPECT_TRUE(f.host.repaintQueue.empty());
  EXPECT_FALSE(f.host.queueBusy);
}

// However fast repaints come, a layered host presents at most once per
// frame; what changed last is presented when the frame is due, and a
// control that defers its drawing paints once per frame.
TEST(HostRepaint, PresentsAtMostOncePerFrameAndTheLastChangeShows) {
  struct FrameCounter : test::RecordingControl {
    void FramePaint() override { ++framePaints; }
    int framePaints = 0;
  };
  HostFixture f(200, 100, {.skinColour = 0, .flags = 0, .windowAlpha = 250, .draggable = 0});
  FrameCounter c;
  ASSERT_TRUE(c.Make(f.window, 20, 20, 20, 20));
  test::Pump(40);
  const int presents = f.host.presentCount;
  const DWORD start = GetTickCount();
  int changes = 0;
  while (GetTickCount() - start < 200) {
    c.fill = 0xFF000000u | Gdiplus::ARGB(++changes & 0xFF);
    c.Redraw();
    f.host.RequestFramePaint(&c);
  }
  const int elapsed = int(GetTickCount() - start);
  ASSERT_GT(changes, 100);
  const int frames = elapsed / int(DuiHostWindow::kFrameInterval) + 2;
  EXPECT_LE(f.host.presentCount - presents, frames);
  EXPECT_LE(c.framePaints, frames);
  // The back buffer has the last look at once; the window gets it with the
  // next frame, without anything else happening.
  EXPECT_EQ(f.host.backBuffer.Pixel(30, 30).GetB(), changes & 0xFF);
  ASSERT_TRUE(test::PumpUntil([&] { return !f.host.pendingPresent && f.host.framePainters.empty(); }, 200));
  EXPECT_FALSE(f.host.frameTimer);
  const int framePaints = c.framePaints, afterBurst = f.host.presentCount;
  // A single change long after the last frame is presented at once.
  test::Pump(30);
  c.Redraw();
  EXPECT_EQ(f.host.presentCount, afterBurst + 1);
  EXPECT_FALSE(f.host.pendingPresent);
  // A frame paint asked for right after that waits for the next frame.
  f.host.RequestFramePaint(&c);
  EXPECT_EQ(c.framePaints, framePaints);
  EXPECT_TRUE(test::PumpUntil([&] { return c.framePaints == framePaints + 1; }, 200));
}

// With a frame share, frames keep to that share of the thread however much
// they cost: a frame of 10 ms at a share of 0.1 is followed by the next no
// sooner than 90 ms later, but never more than 250 ms later. The frame callback runs once for any number of
// requests, at the start of the frame, and what it changes is presented by
// that frame.
TEST(HostRepaint, AFrameShareSpacesCostlyFramesAndTheFrameCallbackRunsOncePerFrame) {
  struct SlowFrames : test::RecordingControl {
    void FramePaint() override {
      ++framePaints;
      Sleep(10);
    }
    int framePaints = 0;
  };
  HostFixture f(200, 100, {.skinColour = 0, .flags = 0, .windowAlpha = 250, .draggable = 0});
  SlowFrames c;
  ASSERT_TRUE(c.Make(f.window, 20, 20, 20, 20));
  test::Pump(40);
  f.host.frameShare = 0.1;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 450) {
    f.host.RequestFramePaint(&c);
    test::Pump(2);
  }
  const int elapsed = int(GetTickCount() - start);
  EXPECT_GE(f.host.lastFrameCost, 10.0);
  EXPECT_GE(c.framePaints, 2);                  // frames still come
  EXPECT_LE(c.framePaints, elapsed / 90 + 2);   // about 16 at the plain frame pace
  ASSERT_TRUE(test::PumpUntil([&] { return f.host.framePainters.empty() && !f.host.frameTimer; }, 300));
  // However small the share, frames come at least every 250 ms.
  f.host.frameShare = 0.01;  // 10 ms frames would be 990 ms apart
  const int before = c.framePaints;
  const DWORD longStart = GetTickCount();
  while (GetTickCount() - longStart < 800) {
    f.host.RequestFramePaint(&c);
    test::Pump(5);
  }
  EXPECT_GE(c.framePaints - before, 2);  // at most one at 990 ms apart
  EXPECT_LE(c.framePaints - before, 800 / 250 + 2);
  ASSERT_TRUE(test::PumpUntil([&] { return f.host.framePainters.empty() && !f.host.frameTimer; }, 600));

  f.host.frameShare = 1.0;
  int calls = 0;
  f.host.SetFrameCallback([&] {
    ++calls;
    c.fill = 0xFF0000FFu;
    c.Redraw();
  });
  test::Pump(30);
  const int presents = f.host.presentCount;
  // Long after the last frame the first request is served at once, with
  // its change presented; the requests right after it wait for one frame.
  f.host.RequestFrameCallback();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(f.host.presentCount, presents + 1);
  EXPECT_EQ(f.host.backBuffer.Pixel(30, 30).GetB(), 0xFF);
  for (int i = 0; i < 4; ++i) f.host.RequestFrameCallback();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(test::PumpUntil([&] { return calls == 2 && !f.host.frameTimer; }, 200));
  test::Pump(40);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(f.host.presentCount, presents + 2);
  EXPECT_FALSE(f.host.pendingPresent);
}

TEST(HostResize, ZonesOfAnEightHundredByFourFiftyFiveWindow) {
  const struct {
    int x, y, zone;
  } cases[] = {{795, 450, WMSZ_BOTTOMRIGHT}, {5, 200, WMSZ_LEFT},     {5, 5, WMSZ_TOPLEFT},
               {400, 3, WMSZ_TOP},           {795, 3, WMSZ_TOPRIGHT}, {795, 200, WMSZ_RIGHT},
               {5, 450, WMSZ_BOTTOMLEFT},    {400, 450, WMSZ_BOTTOM}, {400, 200, 0},
               {8, 200, 0},                  {790, 200, 0},           {400, 445, 0}};
  for (const auto& c : cases) EXPECT_EQ(ResizeZoneAt(c.x, c.y, 800, 455), c.zone) << c.x << "," << c.y;

  // A press in a zone of a resizable host starts the system sizing.
  HostFixture f(800, 455, {.flags = 0, .resizable = 1, .draggable = 0});
  f.Mouse(WM_MOUSEMOVE, 400, 200);
  f.Mouse(WM_LBUTTONDOWN, 795, 450);
  ASSERT_EQ(f.swallowed.size(), 1u);
  EXPECT_EQ(f.swallowed[0].first, UINT(WM_SYSCOMMAND));
  EXPECT_EQ(f.swallowed[0].second, WPARAM(SC_SIZE + WMSZ_BOTTOMRIGHT));
  HostFixture fixed(800, 455, {.flags = 0, .resizable = 0, .draggable = 0});
  fixed.Mouse(WM_LBUTTONDOWN, 795, 450);
  EXPECT_TRUE(fixed.swallowed.empty());
}

// The show animations start, return and run to their end from the timer,
// all ten steps, then call onShown; the close animation (all twenty steps
// of kind 2) hides the window before it is destroyed.
TEST(HostAnimations, ShowAndCloseRunToTheEndFromTheTimer) {
  HostFixture f(200, 120, {.skinColour = 0x00808080, .flags = kFlagClose, .windowAlpha = 255, .draggable = 0});
  for (int kind : {7, 3, 6, 1}) {  // grow from the centre, wipe from the left and the bottom, fade
    SCOPED_TRACE(kind);
    bool shown = false;
    f.host.ShowAnimated(kind, {.duration = 100, .onShown = [&] { shown = true; }});
    EXPECT_TRUE(IsWindowVisible(f.window));  // from the first step
    EXPECT_FALSE(shown);
    EXPECT_TRUE(f.host.Animating());
    ASSERT_TRUE(test::PumpUntil([&] { return shown; }));
    EXPECT_EQ(f.host.animationFrames, 10);
    EXPECT_FALSE(f.host.Animating());
    EXPECT_EQ(f.host.paintingSuspended, 0);
  }
  EXPECT_EQ(f.host.backBuffer.Pixel(100, 60).GetR(), 0x80);  // the look is intact afterwards
  f.host.SetCloseAnimation(2);
  bool hiddenBeforeDestroy = false;
  f.host.SetMessageFilter([&](HWND w, UINT m, WPARAM, LPARAM) -> FilterResult {
    if (m == WM_DESTROY) hiddenBeforeDestroy = !IsWindowVisible(w);
    return kNotHandled;
  });
  SendMessageW(f.window, WM_CLOSE, 0, 0);  // starts the animation and returns
  EXPECT_TRUE(IsWindow(f.window));
  EXPECT_EQ(f.host.animationFrames, 1);
  ASSERT_TRUE(test::PumpUntil([&] { return !IsWindow(f.window); }));  // hides, then the window's own close
  EXPECT_TRUE(hiddenBeforeDestroy);
  EXPECT_EQ(f.host.animationFrames, 20);
  // A window without alpha becomes layered only while it animates; a show
  // without an animation is shown at once.
  HostFixture plain(200, 120, {.skinColour = 0x00808080, .flags = 0, .draggable = 0});
  bool shown = false;
  plain.host.ShowAnimated(1, {.duration = 50, .onShown = [&] { shown = true; }});
  EXPECT_TRUE(GetWindowLongPtrW(plain.window, GWL_EXSTYLE) & WS_EX_LAYERED);
  ASSERT_TRUE(test::PumpUntil([&] { return shown; }));
  EXPECT_TRUE(IsWindowVisible(plain.window));
  EXPECT_FALSE(GetWindowLongPtrW(plain.window, GWL_EXSTYLE) & WS_EX_LAYERED);
  shown = false;
  plain.host.ShowAnimated(0, {.onShown = [&] { shown = true; }});
  EXPECT_TRUE(shown);
  plain.host.SetCloseAnimation(1);
  LONG_PTR exStyleAtDestroy = -1;
  plain.host.SetMessageFilter([&](HWND w, UINT m, WPARAM, LPARAM) -> FilterResult {
    if (m == WM_DESTROY) exStyleAtDestroy = GetWindowLongPtrW(w, GWL_EXSTYLE);
    return kNotHandled;
  });
  SendMessageW(plain.window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(test::PumpUntil([&] { return !IsWindow(plain.window); }));
  EXPECT_FALSE(exStyleAtDestroy & WS_EX_LAYERED);
  EXPECT_EQ(plain.host.animationFrames, 15);
}

TEST(HostSkin, FadeInEndsWithTheNewLook) {
  HostFixture f(200, 100, {.skinColour = 0x000000FF, .flags = 0, .windowAlpha = 255, .draggable = 0});
  f.host.SetSkin(std::nullopt, 0x00FF0000, 1);
  EXPECT_EQ(f.host.paintingSuspended, 1);  // painting waits for the fade
  ASSERT_TRUE(test::PumpUntil([&] { return f.host.paintingSuspended == 0; }));
  EXPECT_EQ(f.host.backBuffer.Pixel(100, 50).GetB(), 255);
}

// Repaints start from the background buffer (the skin without controls).
// When that buffer is lost or has another size, a new skin makes it again at
// the window's size: the place a control leaves, and a repaint of the whole
// window down to its bottom rows, show the new skin.
TEST(HostSkin, ANewSkinRemakesALostOrMisSizedBackgroundBuffer) {
  struct Case {
    const char* name;
    int width, height;  // the buffer before the new skin; 0: lost
  };
  for (const Case& k : {Case{"twice the window", 400, 200}, Case{"lost", 0, 0}}) {
    SCOPED_TRACE(k.name);
    HostFixture f(200, 100, {.skinColour = 0x00FF0000, .flags = 0, .windowAlpha = 255, .draggable = 0});
    test::RecordingControl c;
    c.fill = 0xFFFFFFFF;
    ASSERT_TRUE(c.Make(f.window, 20, 60, 20, 20));
    if (k.width) ASSERT_TRUE(f.host.backgroundBuffer.Create(k.width, k.height));
    else f.host.backgroundBuffer.Reset();
    f.host.SetSkin(std::nullopt, 0x000000FF, 0);  // blue to red
    EXPECT_EQ(f.host.backgroundBuffer.Width(), 200);
    EXPECT_EQ(f.host.backgroundBuffer.Height(), 100);
    EXPECT_GT(f.host.backBuffer.Pixel(30, 70).GetG(), 250);  // the control over the skin
    c.Move({.x = 120});
    const Gdiplus::Color left = f.host.backBuffer.Pixel(30, 70);
    f.host.RepaintRect(Gdiplus::RectF(0, 0, 200, 100), false);
    const Gdiplus::Color bottom = f.host.backBuffer.Pixel(100, 90);
    for (const Gdiplus::Color& p : {left, bottom}) {
      EXPECT_GE(int(p.GetR()), 253);
      EXPECT_LE(p.GetG() + p.GetB(), 2);
      EXPECT_NEAR(p.GetA(), 254, 1);
    }
    EXPECT_GT(f.host.backBuffer.Pixel(130, 70).GetG(), 250);
  }
}

// A close animation's frames come one per tick of the window's own loop:
// the window procedure never runs inside itself for a queued message (a
// timer tick, a posted close, a posted message of the program) while the
// animation plays. A second close asked for meanwhile (a posted WM_CLOSE,
// Escape on the confirmation) is the same close: one close passed on to the
// window's own procedure, one destruction; a window whose own procedure
// only hides it is left hidden, not layered, and closes again later.
namespace reentry {
int depth = 0, queuedInside = 0, ticks = 0, ticksWithAFrame = 0;
WNDPROC hostProc = nullptr;
DuiHostWindow* host = nullptr;
LRESULT CALLBACK Outer(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  const bool queued = m == WM_TIMER || m == WM_CLOSE || m == WM_APP + 7;
  if (queued && depth > 0) ++queuedInside;
  const int framesBefore = host ? host->animationFrames : 0;
  ++depth;
  const LRESULT r = CallWindowProcW(hostProc, w, m, wp, lp);
  --depth;
  if (m == WM_TIMER && wp == 3) {  // the host's animation timer
    ++ticks;
    if (host && host->animationFrames == framesBefore + 1) ++ticksWithAFrame;
  }
  return r;
}
}  // namespace reentry

TEST(HostAnimations, CloseFramesComeByTimerWithoutReentryAndASecondCloseIsTheSame) {
  static int ownCloses = 0, destroys = 0;
  static bool ownDestroys = false;
  WNDCLASSEXW wc{sizeof(wc)};
  wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_DESTROY) ++destroys;
    if (m == WM_CLOSE) {
      ++ownCloses;
      if (!ownDestroys) return 0;  // a window that is kept: the host has hidden it
    }
    return DefWindowProcW(w, m, wp, lp);
  };
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"VbSecondClose";
  RegisterClassExW(&wc);
  for (bool destroying : {true, false}) {
    SCOPED_TRACE(destroying ? "own procedure destroys" : "own procedure keeps the window");
    ownDestroys = destroying;
    ownCloses = destroys = 0;
    reentry::depth = reentry::queuedInside = reentry::ticks = reentry::ticksWithAFrame = 0;
    HWND w = CreateWindowExW(0, L"VbSecondClose", L"", WS_POPUP, 100, 100, 200, 120, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(w, nullptr);
    DuiHostWindow host;
    ASSERT_TRUE(host.Attach(w, {.skinColour = 0x00808080, .flags = 0, .draggable = 0}));  // not layered
    reentry::host = &host;
    reentry::hostProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(reentry::Outer)));
    ShowWindow(w, SW_SHOWNORMAL);
    host.SetCloseAnimation(2);
    int filterCloses = 0;
    host.SetMessageFilter([&](HWND window, UINT m, WPARAM, LPARAM) -> FilterResult {
      if (m == WM_CLOSE && ++filterCloses == 1) {
        PostMessageW(window, WM_CLOSE, 0, 0);  // arrives mid-animation
        PostMessageW(window, WM_APP + 7, 0, 0);
      }
      return kNotHandled;
    });
    PostMessageW(w, WM_CLOSE, 0, 0);
    ASSERT_TRUE(test::PumpUntil([&] { return destroying ? !IsWindow(w) : ownCloses == 1; }));
    test::Pump(20);
    EXPECT_EQ(filterCloses, 2) << "the second close did not arrive during the animation";
    EXPECT_EQ(reentry::queuedInside, 0) << "the window procedure ran inside itself";
    EXPECT_EQ(reentry::ticks, 20);  // 19 steps after the first, then the end
    EXPECT_EQ(reentry::ticksWithAFrame, 19);
    EXPECT_EQ(ownCloses, 1);
    EXPECT_EQ(destroys, destroying ? 1 : 0);
    EXPECT_EQ(IsWindow(w), destroying ? FALSE : TRUE);
    if (!destroying) {
      EXPECT_FALSE(IsWindowVisible(w));
      EXPECT_FALSE(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_LAYERED);
      EXPECT_EQ(host.paintingSuspended, 0);
      EXPECT_EQ(host.backBuffer.Pixel(100, 60).GetR(), 0x80);
      // Shown again, a later close animates and closes as the first did.
      ShowWindow(w, SW_SHOWNORMAL);
      filterCloses = 2;
      SendMessageW(w, WM_CLOSE, 0, 0);
      ASSERT_TRUE(test::PumpUntil([&] { return ownCloses == 2; }));
      EXPECT_FALSE(IsWindowVisible(w));
      SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(reentry::hostProc));
      DestroyWindow(w);
    }
    reentry::host = nullptr;
  }
}

// A window resized while it fades in a new skin or grows from its centre:
// the animation ends there, painting resumes at once, and nothing reads
// the old, smaller pictures afterwards.
TEST(HostAnimations, ASizeChangeEndsAFadeOrAShowCleanly) {
  static HWND resized = nullptr;
  static const auto grow = [](HWND w) {
    SetWindowPos(w, nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  };
  {
    HostFixture f(160, 100, {.skinColour = 0x000000FF, .flags = 0, .windowAlpha = 255, .draggable = 0});
    f.host.SetSkin(std::nullopt, 0x00FF0000, 1);
    ASSERT_EQ(f.host.paintingSuspended, 1);
    grow(f.window);
    EXPECT_EQ(f.host.paintingSuspended, 0);
    test::Pump(150);  // a fade timer left running would step now
    EXPECT_EQ(f.host.paintingSuspended, 0);
    EXPECT_EQ(f.host.backBuffer.Width(), 900);
    EXPECT_EQ(f.host.backBuffer.Pixel(800, 600).GetB(), 255);
  }
  {
    HostFixture f(160, 100, {.skinColour = 0x0000FF00, .flags = 0, .windowAlpha = 255, .draggable = 0});
    resized = f.window;
    int suspendedAfterResize = -1;
    f.host.SetMessageFilter([&](HWND, UINT m, WPARAM, LPARAM) -> FilterResult {
      if (m == WM_APP + 7) suspendedAfterResize = f.host.paintingSuspended;
      return kNotHandled;
    });
    // Resized from a timer that runs between the animation's steps; the
    // message posted after it arrives while the animation would still run.
    const UINT_PTR timer = SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR id, DWORD) {
      KillTimer(nullptr, id);
      grow(resized);
      PostMessageW(resized, WM_APP + 7, 0, 0);
    });
    f.host.ShowAnimated(7, {.duration = 100});
    ASSERT_TRUE(test::PumpUntil([&] { return !f.host.Animating(); }));
    KillTimer(nullptr, timer);
    test::Pump();
    EXPECT_EQ(suspendedAfterResize, 0);
    EXPECT_TRUE(IsWindowVisible(f.window));
    EXPECT_EQ(f.host.paintingSuspended, 0);
    EXPECT_EQ(f.host.backBuffer.Width(), 900);
    EXPECT_EQ(f.host.backBuffer.Pixel(800, 600).GetG(), 255);
  }
}

}  // namespace
}  // namespace vb
