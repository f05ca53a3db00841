/*
 * Decodes a picture from bytes or an icon, paints it and steps through its frames. LoadPicture and
 * CreateFromIcon fill either the still bitmap or the multi-frame image, and Picture returns the
 * one in use. Animation has no loop of its own: Paint draws a frame, advances the counter and
 * starts a timer, whose event calls Paint again. Whatever replaces the picture goes through
 * ReleasePicture first, which stops that timer and resets the counters.
 */
#include "ui/controls/picture_box.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ui/drawing.h"
#include "ui/gdi_handles.h"
#include "ui/host/host_window.h"
#include "ui/image.h"

namespace vb {
namespace {

// The time dimension of multi-frame pictures.
constexpr GUID kFrameDimensionTime = {0x6AEDBD6D, 0x3FB5, 0x418A, {0x83, 0xA6, 0x7F, 0x45, 0x22, 0x9D, 0xC8, 0x72}};
constexpr PROPID kFrameDelayTag = 0x5100;
// Makes 100 ms a frame, used when a picture states no delays and, on request, in place of zero
// delays.
constexpr int kDefaultDelay = 10;  // hundredths of a second

}  // namespace

// Tries to copy the colour bitmap with its alpha, and falls back to GDI+'s own icon conversion.
// The caller keeps the icon, and the result does not depend on it.
std::unique_ptr<Gdiplus::Bitmap> BitmapFromIcon(HICON icon) {
  if (!icon) return nullptr;
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return nullptr;
  const UniqueBitmap colourBitmap(info.hbmColor), maskBitmap(info.hbmMask);  // the copies are ours
  std::unique_ptr<Gdiplus::Bitmap> converted;
  BITMAP colour{};
  if (info.hbmColor && GetObjectW(info.hbmColor, sizeof(colour), &colour) && colour.bmBitsPixel == 32) {
    // Read the colour bitmap directly when it carries an alpha channel.
    const int w = colour.bmWidth, h = colour.bmHeight;
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    // A negative height asks for rows from the top down, the order in which they are copied below.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    const WindowDc screen(nullptr);
    const bool read = GetDIBits(screen.get(), info.hbmColor, 0, UINT(h), pixels.data(), &bi, DIB_RGB_COLORS) == h;
    bool hasAlpha = false;
    // Alpha of zero in every pixel means the icon carries none; copied as it is, it would be fully
    // transparent, so the fallback is used.
    for (uint32_t p : pixels) hasAlpha = hasAlpha || (p >> 24) != 0;
    if (read && hasAlpha) {
      converted = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
      Gdiplus::BitmapData data{};
      Gdiplus::Rect all(0, 0, w, h);
      if (converted->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data) == Gdiplus::Ok) {
        for (int y = 0; y < h; ++y) {
          // Copied row by row, because the stride of the locked bitmap need not equal w * 4.
          std::memcpy(static_cast<BYTE*>(data.Scan0) + y * data.Stride, pixels.data() + size_t(y) * size_t(w),
                      size_t(w) * 4);
        }
        converted->UnlockBits(&data);
      }
    }
  }
  if (!converted) converted.reset(Gdiplus::Bitmap::FromHICON(icon));
  // GDI+ constructors report failure through the status, so a non-null object may still be
  // unusable.
  if (!converted || converted->GetLastStatus() != Gdiplus::Ok) return nullptr;
  // A fresh bitmap of the icon's size, drawn with high-quality filtering.
  const int w = int(converted->GetWidth()), h = int(converted->GetHeight());
  auto result = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
  Gdiplus::Graphics g(result.get());
  g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBilinear);
  g.DrawImage(converted.get(), Gdiplus::Rect(0, 0, w, h), 0, 0, w, h, Gdiplus::UnitPixel);
  return result;
}

std::vector<int> FrameDelays(Gdiplus::Image* image, bool fixZeroDelays) {
  std::vector<int> delays;
  const UINT size = image ? image->GetPropertyItemSize(kFrameDelayTag) : 0;
  // The size is 0 for a null image or a missing property; both end in the default below.
  if (size >= sizeof(Gdiplus::PropertyItem)) {
    // Holds the header and the values it points to, so the buffer must outlive the reading loop.
    std::vector<unsigned char> buffer(size);
    auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
    if (image->GetPropertyItem(kFrameDelayTag, size, item) == Gdiplus::Ok && item->value) {
      const auto* values = static_cast<const uint32_t*>(item->value);
      // The length is in bytes with 4 per delay, so 12 bytes give 3 frames.
      for (ULONG i = 0; i < item->length / 4; ++i) {
        const int delay = int(values[i]);
        delays.push_back(delay == 0 && fixZeroDelays ? kDefaultDelay : delay);
      }
    }
  }
  // The result is never empty, which Paint relies on when it falls back to the last delay.
  if (delays.empty()) delays.push_back(kDefaultDelay);
  return delays;
}

// As long as this destructor runs, virtual calls still reach OnEvent here, which releases the
// picture.
DuiPictureBox::~DuiPictureBox() { Destroy(); }

ControlHandle DuiPictureBox::Create(ControlParent parent, const PictureCreateArgs& a) {
  if (Created()) return handle;
  playing = a.playing ? 1 : 0;
  backgroundColour = a.backgroundColour;
  // Must be set before LoadPicture, which reads it while collecting the delays. It stays in force
  // for pictures set later.
  fixZeroDelays = a.fixZeroDelays ? 1 : 0;
  drawMode = a.drawMode.value_or(kPictureStretched);
  margins = a.margins;
  border = a.border;
  transition = -1;
  // Loaded before the base creates the control, so the first paint already has a picture; a failed
  // creation releases it again.
  LoadPicture(a.picture);
  const ControlHandle result =
      DuiControl::Create(parent, {.rect = Gdiplus::RectF(a.x, a.y, a.width, a.height), .type = kTypePicture,
                                  .visible = a.visible.value_or(1)});
  if (!result) ReleasePicture();
  return result;
}

ControlHandle DuiPictureBox::CreateFromIcon(ControlParent parent, const PictureFromIconArgs& a) {
  if (Created()) return handle;
  ReleasePicture();
  image = BitmapFromIcon(a.icon);
  // One frame at most, so Paint returns before its timer code. No encoded bytes are kept, and
  // PictureBytes is empty for an icon.
  frameCount = image ? 1 : 0;
  frameDelays = {kDefaultDelay};
  playing = 0;
  backgroundColour = a.backgroundColour;
  drawMode = a.drawMode.value_or(kPictureStretched);
  margins = {};
  border = a.border;
  transition = -1;
  const ControlHandle result =
      DuiControl::Create(parent, {.rect = Gdiplus::RectF(a.x, a.y, a.width, a.height), .type = kTypePicture,
                                  .visible = a.visible.value_or(1)});
  if (!result) ReleasePicture();
  return result;
}

void DuiPictureBox::ReleasePicture() {
  // Stopped first, so no timer for the old picture's frames is left running.
  StopTimer();
  image.reset();
  DisposeImage(frames);
  pictureBytes.clear();
  frameDelays.clear();
  // With no frames, Paint draws only the background and borders, and a late timer event stops the
  // timer.
  frameCount = 0;
  currentFrame = 1;
}

void DuiPictureBox::LoadPicture(std::string bytes) {
  ReleasePicture();
  // Must follow ReleasePicture, which clears the stored bytes.
  pictureBytes = std::move(bytes);
  StreamImage decoded = LoadStreamImage(pictureBytes);
  // Bytes that cannot be decoded stay stored, but there is no picture and the frame count remains
  // 0.
  if (!decoded.image) return;
  const UINT count = decoded.image->GetFrameCount(&kFrameDimensionTime);
  // Formats without a time dimension may report 0 frames; they count as one still picture.
  frameCount = count > 1 ? int(count) : 1;
  frameDelays = FrameDelays(decoded.image.get(), fixZeroDelays != 0);
  // A still picture becomes an independent bitmap; only a multi-frame one
  // keeps its stream and memory block.
  if (frameCount > 1) frames = std::move(decoded);
  else image = LoadImageFromBytes(pictureBytes);
  // A still picture is decoded a second time, and if that fails the count must not claim a frame.
  if (!Picture()) frameCount = 0;
}

void DuiPictureBox::StopTimer() {
  // Create loads the picture before there is a window or handle, so there may be no timer to stop.
  if (window && handle) KillTimer(window, handle);
  timerPeriod = 0;
}

Gdiplus::Image* DuiPictureBox::Picture() const {
  // LoadPicture fills only one of the two after releasing both, so the order of this test hides
  // nothing.
  return frames.image ? static_cast<Gdiplus::Image*>(frames.image.get()) : image.get();
}

LRESULT DuiPictureBox::OnEvent(int code, WPARAM, LPARAM) {
  switch (code) {
    case kEventDestroyed:
      ReleasePicture();
      return -1;
    case kEventPaint:
    case kEventShown:
      Paint();
      return -1;
    case kEventTimer:
      // The timer repeats until stopped, so a skipped tick is not lost: the first one after the
      // transition ends paints the next frame.
      if (transition != -1) return -1;  // frames wait while a picture change runs
      if (playing && frameCount > 0) Paint();
      else StopTimer();
      return -1;
    case kEventTransitionFinished:
      transitionFrames = 0;
      transition = -1;
      return -1;
    default:
      return -1;
  }
}

int DuiPictureBox::Playing(std::optional<int> value) {
  if (value) {
    playing = *value ? 1 : 0;
    currentFrame = 1;
    // Only stopping is done here; when playing, Paint starts the timer itself.
    if (!playing) StopTimer();
    Paint();
  }
  return playing;
}

std::string DuiPictureBox::SetPicture(std::string bytes, const PictureChange& change) {
  LoadPicture(std::move(bytes));
  if (change.transitionKind && Created()) {
    // Set before the paint below, so frame ticks already wait for the transition. Without a
    // created control the picture simply changes.
    transition = *change.transitionKind;
    TransitionKind(*change.transitionKind);
    TransitionFrames(change.frames.value_or(5), change.interval.value_or(60));
  }
  // With redraw off, the old pixels stay and a new animation stands still until the next paint,
  // because only Paint starts the frame timer.
  if (change.redraw.value_or(true)) Paint();
  return pictureBytes;
}

Argb DuiPictureBox::BackgroundColour(std::optional<Argb> value) {
  if (value) {
    backgroundColour = *value;
    Paint();
  }
  return backgroundColour;
}

Argb DuiPictureBox::Border(std::optional<Argb> value) {
  if (value) {
    border = *value;
    Paint();
  }
  return border;
}

void DuiPictureBox::Paint() {
  if (!Created()) return;
  // A control that is not playing always shows frame 1, as does one whose counter has run past the
  // frames.
  if (!playing || currentFrame > frameCount) currentFrame = 1;
  const int drawnFrame = currentFrame;
  Gdiplus::Image* picture = Picture();
  // The scope ends with this block, so painting is finished before the timer is handled. A
  // disabled control draws nothing here, yet its frames still advance.
  if (PaintScope paint(*this, true); paint && !disabled) {
    Gdiplus::Graphics& g = paint.Graphics();
    const float W = rect.Width, H = rect.Height;
    if (backgroundColour) {
      Gdiplus::SolidBrush fill(GdiColor(backgroundColour));
      g.FillRectangle(&fill, 0.0f, 0.0f, W, H);
    }
    if (picture) {
      // Frames are numbered from 1 here but from 0 in GDI+.
      if (frameCount > 1) picture->SelectActiveFrame(&kFrameDimensionTime, UINT(drawnFrame - 1));
      const float iw = float(ImageWidth(picture)), ih = float(ImageHeight(picture));
      g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
      if (drawMode == kPictureCentred) {
        // Rounded down to whole pixels: W 100 with a picture 33 wide gives 33, not 33.5.
        DrawImageRect(g, picture, Gdiplus::RectF(std::floor((W - iw) / 2), std::floor((H - ih) / 2), iw, ih));
      } else if (drawMode == kPictureTopLeft && margins.Empty()) {
        DrawImageRect(g, picture, Gdiplus::RectF(0, 0, iw, ih));
      } else if (drawMode == kPictureTopLeft) {
        // The stretchable middle in picture pixels: a width of 30 with margins 10 and 5 gives x =
        // 10 and width 15.
        const Gdiplus::RectF centre(float(margins.left), float(margins.top), iw - margins.left - margins.right,
                                    ih - margins.top - margins.bottom);
        DrawNineGrid(g, picture, Gdiplus::RectF(0, 0, iw, ih), centre, Gdiplus::RectF(0, 0, W, H));
      } else {
        // Stretched mode and any unknown value end here; the proportions of the picture are not
        // kept.
        DrawImageRect(g, picture, Gdiplus::RectF(0, 0, W, H));
      }
    }
    if (border) DrawBorder(g, W, H, border);
    if (host && host->rememberedControl == this) DrawBorder(g, W, H, 4);
  }
  // Checked again in case the control was destroyed during painting. A still picture needs no
  // timer.
  if (!Created() || frameCount <= 1) return;
  // The frame drawn stays for its own delay; then the next one is drawn.
  StopTimer();
  // With 3 frames the counter goes 2, 3, then back to 1.
  currentFrame = drawnFrame >= frameCount || !playing ? 1 : drawnFrame + 1;
  if (!playing) return;
  const size_t index = size_t(drawnFrame - 1);
  // Counted from the frame just drawn, not the next one. If there are fewer delays than frames,
  // the last one serves for the rest.
  const int delay = index < frameDelays.size() ? frameDelays[index] : frameDelays.back();
  // Hundredths of a second become milliseconds, so 10 gives 100; a negative delay counts as 0.
  timerPeriod = std::max(delay, 0) * 10;
  SetTimer(window, handle, UINT(timerPeriod), nullptr);
}

}  // namespace vb
