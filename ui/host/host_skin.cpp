// DuiHostWindow's skin: the picture or colour painted behind the controls
// with its frame, border lines, window region or shadow and blur-behind
// (SetSkin), and the fade from the old look to a new one, stepped by a
// timer.
#include <dwmapi.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ui/drawing.h"
#include "ui/host/host_window.h"
#include "ui/image.h"

namespace vb {
namespace {

// The mean of the red, green and blue bytes over the picture's pixels.
Colour MeanColour(Gdiplus::Bitmap* picture) {
  // An empty picture, or one whose pixels cannot be locked, gives 0, which is black. Alpha is not
  // weighed, so transparent pixels count like the rest.
  const int w = ImageWidth(picture), h = ImageHeight(picture);
  if (w <= 0 || h <= 0) return 0;
  Gdiplus::BitmapData data{};
  Gdiplus::Rect all(0, 0, w, h);
  if (picture->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok) return 0;
  // 32-bit sums could overflow beyond about 16.8 million pixels of value 255.
  uint64_t r = 0, g = 0, b = 0;
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(data.Scan0) + y * data.Stride);
    for (int x = 0; x < w; ++x) {
      r += (row[x] >> 16) & 255;
      g += (row[x] >> 8) & 255;
      b += row[x] & 255;
    }
  }
  picture->UnlockBits(&data);
  const uint64_t n = uint64_t(w) * uint64_t(h);
  // Red goes into the low byte: means of 16, 32 and 48 for red, green and blue give 0x302010.
  return Colour(r / n) | Colour(g / n) << 8 | Colour(b / n) << 16;
}

// Scales every premultiplied pixel by alpha / 255.
void ScaleAlpha(DibSurface& s, int alpha) {
  if (alpha >= 255 || !s.Bits()) return;
  // Drawing still batched in GDI must reach the bitmap before its bytes are changed directly.
  GdiFlush();
  auto* p = reinterpret_cast<BYTE*>(s.Bits());
  const size_t n = size_t(s.Width()) * size_t(s.Height()) * 4;
  // Adding 127 rounds to the nearest value: 101 at alpha 128 becomes 51, where plain division
  // would give 50.
  for (size_t i = 0; i < n; ++i) p[i] = BYTE((p[i] * alpha + 127) / 255);
}

// Pixels over which a centred skin picture with soft edges fades into the
// skin colour around it.
constexpr int kSoftEdge = 16;

// Draws the picture at its own layout size at (x, y), in physical pixels
// of the scale, with its edges faded out: a pixel d pixels inside the
// picture's nearest edge keeps (d + 0.5) / band of its alpha, so over the
// skin colour the picture's border melts into it (the band scales too).
void DrawSoftEdged(DibSurface& target, Gdiplus::Bitmap* picture, float x, float y, const DisplayScale& scale) {
  const int pw = scale.Pixels(float(ImageWidth(picture))), ph = scale.Pixels(float(ImageHeight(picture)));
  DibSurface faded;
  if (pw <= 0 || ph <= 0 || !faded.Create(pw, ph)) return;
  if (!scale.Identity()) faded.Graphics()->SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
  DrawImageRect(*faded.Graphics(), picture, Gdiplus::RectF(0, 0, float(pw), float(ph)));
  GdiFlush();
  const int band = std::max(1, std::min({scale.Pixels(float(kSoftEdge)), pw / 2, ph / 2}));
  auto* bytes = reinterpret_cast<BYTE*>(faded.Bits());
  for (int row = 0; row < ph; ++row) {
    const int dy = std::min(row, ph - 1 - row);
    for (int col = 0; col < pw; ++col) {
      const int d = std::min({dy, col, pw - 1 - col});
      if (d >= band) continue;
      BYTE* p = bytes + (size_t(row) * size_t(pw) + size_t(col)) * 4;
      const int keep = (2 * d + 1) * 255 / (2 * band);  // premultiplied: every channel scales
      for (int k = 0; k < 4; ++k) p[k] = BYTE((p[k] * keep + 127) / 255);
    }
  }
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  GdiAlphaBlend(target.Dc(), int(std::lround(x * scale.Factor())), int(std::lround(y * scale.Factor())), pw, ph,
                faded.Dc(), 0, 0, pw, ph, blend);
}

}  // namespace

// The skin of the source window when one is set and alive, else the
// picture given (its mean colour the skin colour) and then the colour.
void DuiHostWindow::TakeSkin(const std::optional<std::string>& picture, std::optional<Colour> colour) {
  DuiHostWindow* source = (skinSourceWindow && IsWindow(skinSourceWindow)) ? HostOf(skinSourceWindow) : nullptr;
  if (source && source != this) {
    borrowedSkin = source->SkinPicture();
    skinColour = source->skinColour;
    return;
  }
  borrowedSkin = nullptr;
  if (picture) {
    skinPicture = LoadImageFromBytes(*picture);
    if (skinPicture) skinColour = MeanColour(skinPicture.get());
  }
  if (colour && *colour != kNoColour) skinColour = *colour & 0xFFFFFFu;
}

// The current look, kept for the fade to the new one.
void DuiHostWindow::SnapshotForFade() {
  fadeSnapshot = std::make_unique<DibSurface>();
  if (fadeSnapshot->Create(pixelWidth, pixelHeight)) {
    GdiFlush();
    std::memcpy(fadeSnapshot->Bits(), backBuffer.Bits(), size_t(pixelWidth) * size_t(pixelHeight) * 4);
  }
}

// Frame style 1: the picture over the whole window, at its own size or as a
// nine-grid with the margins.
void DuiHostWindow::PaintNineGridSkin(Gdiplus::Graphics& g, Gdiplus::Bitmap* pic) {
  if (!pic) return;
  const bool noGrid = !nineGrid.left && !nineGrid.top && !nineGrid.right && !nineGrid.bottom;
  const float pw = float(ImageWidth(pic)), ph = float(ImageHeight(pic));
  if (noGrid) {
    DrawImageRect(g, pic, Gdiplus::RectF(0, 0, pw, ph));
  } else {
    DrawNineGrid(g, pic, Gdiplus::RectF(0, 0, pw, ph),
                 Gdiplus::RectF(float(nineGrid.left), float(nineGrid.top), pw - nineGrid.left - nineGrid.right,
                                ph - nineGrid.top - nineGrid.bottom),
                 Gdiplus::RectF(0, 0, float(width), float(height)));
  }
}

// The other frame styles: the skin colour, and the picture in its layout,
// inside the frame (the clip stays set for the background painter).
void DuiHostWindow::PaintFramedSkin(Gdiplus::Graphics& g, Gdiplus::Bitmap* pic) {
  const bool square = frameStyle == 0;
  const Gdiplus::RectF inner(5, 5, float(width - 10), float(height - 10));
  {
    const UniqueRegion clipRegion = LayoutRegion(6, 6, width - 5, height - 5, square ? 0 : 4);
    SetDeviceClip(g, clipRegion.get());
  }
  const Gdiplus::RectF all(0, 0, float(width), float(height));
  if (!pic) {
    Gdiplus::SolidBrush fill(GdiColor(ToArgb(skinColour, Layered() ? windowAlpha : 255)));
    g.FillRectangle(&fill, all);
    return;
  }
  Gdiplus::SolidBrush fill(GdiColor(ToArgb(skinColour, 255)));
  g.FillRectangle(&fill, all);
  const float pw = float(ImageWidth(pic)), ph = float(ImageHeight(pic));
  if (pictureLayout == 1) DrawImageRect(g, pic, inner);
  else if (pictureLayout == 2) {
    const float x = inner.X + (inner.Width - pw) / 2, y = inner.Y + (inner.Height - ph) / 2;
    if (softEdges) {
      // Drawn through GDI: keep it inside the frame as the clip above does.
      g.Flush(Gdiplus::FlushIntentionSync);
      const UniqueRegion frame = LayoutRegion(6, 6, width - 5, height - 5, square ? 0 : 4);
      SelectClipRgn(backBuffer.Dc(), frame.get());
      DrawSoftEdged(backBuffer, pic, x, y, scale);
      GdiFlush();
      SelectClipRgn(backBuffer.Dc(), nullptr);
    } else {
      DrawImageRect(g, pic, Gdiplus::RectF(x, y, pw, ph));
    }
  } else DrawImageRect(g, pic, Gdiplus::RectF(5, 5, pw, ph));
  if (Layered()) ScaleAlpha(backBuffer, windowAlpha);
}

// The border lines, then the window region (not layered) or the shadow
// rings (layered, with the shadow flag).
void DuiHostWindow::PaintFrameEdges(Gdiplus::Graphics& g) {
  const bool square = frameStyle == 0;
  if (frameStyle != 1) {
    OutlineRounded(g, Gdiplus::RectF(6, 6, float(width - 12), float(height - 12)), square ? 0 : 7,
                   ToArgb(0x606060, 204));
    OutlineRounded(g, Gdiplus::RectF(7, 7, float(width - 14), float(height - 14)), square ? 0 : 6,
                   ToArgb(0xFFFFFF, 102));
  }
  g.ResetClip();

  if (!Layered()) {
    const int inset = IsMaximised() ? 5 : 6;
    UniqueRegion region = LayoutRegion(inset, inset, width - inset + 1, height - inset + 1, square ? 0 : 5);
    if (SetWindowRgn(window, region.get(), TRUE)) region.release();  // the system owns it now
  } else if (frameStyle != 1 && (flags & kFlagShadow)) {
    static constexpr int kRoundArcs[4] = {10, 12, 15, 18};
    static constexpr int kSquareArcs[4] = {1, 4, 7, 11};
    static constexpr int kAlphas[4] = {45, 25, 10, 5};
    const Colour shadow = shadowColour == kNoColour ? 0 : shadowColour;
    Gdiplus::RectF ring(5, 5, float(width - 10), float(height - 10));
    for (int i = 0; i < 4; ++i) {
      OutlineRounded(g, ring, float(square ? kSquareArcs[i] : kRoundArcs[i]), ToArgb(shadow, kAlphas[i]));
      ring = Gdiplus::RectF(ring.X - 1, ring.Y - 1, ring.Width + 2, ring.Height + 2);
    }
  }
}

// Keeps the painted skin as the background buffer and clips the back
// buffer to the frame region.
void DuiHostWindow::KeepSkinBackground(Gdiplus::Graphics& g) {
  GdiFlush();
  // The skin without controls; a buffer lost or of another size is made again.
  if ((backgroundBuffer.Width() == pixelWidth && backgroundBuffer.Height() == pixelHeight) ||
      backgroundBuffer.Create(pixelWidth, pixelHeight)) {
    backgroundBuffer.ScaleGraphics(scale.Factor());
    std::memcpy(backgroundBuffer.Bits(), backBuffer.Bits(), size_t(pixelWidth) * size_t(pixelHeight) * 4);
  }
  frameRegion.reset();
  if (frameStyle != 1) {
    frameRegion = LayoutRegion(7, 7, width - 6, height - 6, frameStyle == 0 ? 0 : 3);
    SetDeviceClip(g, frameRegion.get());
  }
}

// The title bar laid out and every visible control composited on the new
// skin (told of it first when `notifyControls`).
void DuiHostWindow::CompositeOnSkin(Gdiplus::Graphics& g, bool notifyControls) {
  repaintQueue.clear();
  LayoutTitleBar();
  if (notifyControls) {
    for (DuiControl* c = firstControl; c; c = c->next) {
      if (c->visible) DuiControl::Deliver(c, kEventSkinRepainted);
    }
  }
  deferredRepaints.clear();
  SelectClipRgn(backBuffer.Dc(), frameRegion.get());  // null: no clip
  DuiControl::Composite(this, firstControl, Gdiplus::RectF(0, 0, float(width), float(height)));
  SelectClipRgn(backBuffer.Dc(), nullptr);
  g.ResetClip();
}

// DWM blur behind the frame, where Windows 6.x composes.
void DuiHostWindow::EnableBlurBehind() {
  if (!blur || !Layered() || frameStyle == 1 || Kit().OsMajorVersion != 6) return;
  BOOL composition = FALSE;
  if (FAILED(DwmIsCompositionEnabled(&composition)) || !composition) return;
  const UniqueRegion region = LayoutRegion(6, 6, width - 5, height - 5, 6);
  DWM_BLURBEHIND behind{};
  behind.dwFlags = DWM_BB_ENABLE | DWM_BB_BLURREGION;
  behind.fEnable = TRUE;
  behind.hRgnBlur = region.get();
  DwmEnableBlurBehindWindow(window, &behind);
}

void DuiHostWindow::SetSkin(std::optional<std::string> picture, std::optional<Colour> colour, int mode,
                            bool notifyControls) {
  if (!window || backBuffer.Empty()) return;
  SuspendPainting();
  TakeSkin(picture, colour);
  if (mode == 1 && Layered()) SnapshotForFade();

  backBuffer.Clear();
  Gdiplus::Graphics& g = *backBuffer.Graphics();
  g.ResetClip();
  if (frameStyle == 1) {
    PaintNineGridSkin(g, SkinPicture());
  } else {
    PaintFramedSkin(g, SkinPicture());
  }
  if (onPaintBackground) onPaintBackground(window, g, width, height);
  PaintFrameEdges(g);
  KeepSkinBackground(g);
  CompositeOnSkin(g, notifyControls);
  ResumePainting();
  EnableBlurBehind();

  if (mode == 0) {
    Present();
  } else if (mode == 1 && fadeSnapshot && !fadeSnapshot->Empty()) {
    SuspendPainting();
    fadeAlpha = 0;
    SetTimer(window, kFadeTimerId, 50, FadeTimerProc);
  } else if (mode == 1) {
    fadeSnapshot.reset();
    Present();
  }
}

void CALLBACK DuiHostWindow::FadeTimerProc(HWND w, UINT, UINT_PTR, DWORD) {
  if (DuiHostWindow* host = HostOf(w)) host->FadeInStep();
  else KillTimer(w, kFadeTimerId);
}

// The snapshot doubles as the sign that a fade is running, so a second call does nothing and
// painting is not resumed twice.
void DuiHostWindow::EndFade() {
  if (!fadeSnapshot) return;
  if (window) KillTimer(window, kFadeTimerId);
  fadeSnapshot.reset();
  ResumePainting();
}

void DuiHostWindow::FadeInStep() {
  if (!fadeSnapshot) {
    KillTimer(window, kFadeTimerId);
    return;
  }
  fadeAlpha = std::min(255, fadeAlpha + 51);
  if (fadeSnapshot->Width() != pixelWidth || fadeSnapshot->Height() != pixelHeight) fadeAlpha = 255;  // never read past it
  if (fadeAlpha < 255) {
    DibSurface frame;
    if (frame.Create(pixelWidth, pixelHeight)) {
      GdiFlush();
      std::memcpy(frame.Bits(), fadeSnapshot->Bits(), size_t(pixelWidth) * size_t(pixelHeight) * 4);
      const BLENDFUNCTION blend{AC_SRC_OVER, 0, BYTE(fadeAlpha), 0};
      GdiAlphaBlend(frame.Dc(), 0, 0, pixelWidth, pixelHeight, backBuffer.Dc(), 0, 0, pixelWidth, pixelHeight, blend);
      PresentSurface(frame, 255);
    }
    return;
  }
  EndFade();
  Present();
}

}  // namespace vb
