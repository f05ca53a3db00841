#include "ui/controls/picture_box.h"

#include <cstring>
#include <vector>

#include "ui/drawing.h"
#include "ui/gdi_handles.h"
#include "ui/host/host_window.h"
#include "ui/image.h"

namespace vb {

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
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    const WindowDc screen(nullptr);
    const bool read = GetDIBits(screen.get(), info.hbmColor, 0, UINT(h), pixels.data(), &bi, DIB_RGB_COLORS) == h;
    bool hasAlpha = false;
    for (uint32_t p : pixels) hasAlpha = hasAlpha || (p >> 24) != 0;
    if (read && hasAlpha) {
      converted = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
      Gdiplus::BitmapData data{};
      Gdiplus::Rect all(0, 0, w, h);
      if (converted->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data) == Gdiplus::Ok) {
        for (int y = 0; y < h; ++y) {
          std::memcpy(static_cast<BYTE*>(data.Scan0) + y * data.Stride, pixels.data() + size_t(y) * size_t(w),
                      size_t(w) * 4);
        }
        converted->UnlockBits(&data);
      }
    }
  }
  if (!converted) converted.reset(Gdiplus::Bitmap::FromHICON(icon));
  if (!converted || converted->GetLastStatus() != Gdiplus::Ok) return nullptr;
  // A fresh bitmap of the icon's size, drawn with high-quality filtering.
  const int w = int(converted->GetWidth()), h = int(converted->GetHeight());
  auto result = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
  Gdiplus::Graphics g(result.get());
  g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBilinear);
  g.DrawImage(converted.get(), Gdiplus::Rect(0, 0, w, h), 0, 0, w, h, Gdiplus::UnitPixel);
  return result;
}

DuiPictureBox::~DuiPictureBox() { Destroy(); }

ControlHandle DuiPictureBox::CreateFromIcon(ControlParent parent, const PictureFromIconArgs& a) {
  if (Created()) return handle;
  image = BitmapFromIcon(a.icon);
  backgroundColour = a.backgroundColour;
  drawMode = a.drawMode.value_or(1);
  border = a.border;
  return DuiControl::Create(parent, {.rect = Gdiplus::RectF(a.x, a.y, a.width, a.height), .type = kTypePicture,
                                     .visible = a.visible.value_or(1)});
}

LRESULT DuiPictureBox::OnEvent(int code, WPARAM, LPARAM) {
  switch (code) {
    case kEventPaint:
    case kEventShown: Paint(); break;
    case kEventDestroyed: image.reset(); break;
    default: break;
  }
  return -1;
}

Argb DuiPictureBox::BackgroundColour(std::optional<Argb> value) {
  if (value) {
    backgroundColour = *value;
    Paint();
  }
  return backgroundColour;
}

void DuiPictureBox::Paint() {
  if (!Created()) return;
  PaintContext ctx = BeginPaint(true);
  if (ctx.graphics && !disabled) {
    Gdiplus::Graphics& g = *ctx.graphics;
    const float W = rect.Width, H = rect.Height;
    if (backgroundColour) {
      Gdiplus::SolidBrush fill(GdiColor(backgroundColour));
      g.FillRectangle(&fill, 0.0f, 0.0f, W, H);
    }
    if (image) {
      const float iw = float(ImageWidth(image.get())), ih = float(ImageHeight(image.get()));
      g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
      if (drawMode == 2) DrawImageRect(g, image.get(), Gdiplus::RectF((W - iw) / 2, (H - ih) / 2, iw, ih));
      else if (drawMode == 3) DrawImageRect(g, image.get(), Gdiplus::RectF(0, 0, iw, ih));
      else DrawImageRect(g, image.get(), Gdiplus::RectF(0, 0, W, H));
    }
    if (border) DrawBorder(g, W, H, border);
    if (host && host->rememberedControl == this) DrawBorder(g, W, H, 4);
  }
  EndPaint(ctx);
}

}  // namespace vb
