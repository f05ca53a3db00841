/*
 * Builds one block of pixels that GDI and GDI+ share, and reads single pixels back from it. Create
 * starts with Reset, so handles and pointers taken earlier die even when it fails. A non-null
 * bits_ marks a usable surface, which Clear and the pixel readers test.
 */
#include "ui/surface.h"

#include <algorithm>
#include <cstring>

namespace vb {

DibSurface::~DibSurface() { Reset(); }

void DibSurface::ScaleGraphics(float factor) {
  if (!graphics_) return;
  // Dropping the old scale first keeps factors from multiplying: 1.5 and then 2 gives 2, not 3.
  graphics_->ResetTransform();
  if (factor != 1.0f) graphics_->ScaleTransform(factor, factor);
}

void DibSurface::Reset() {
  // Users go before what they use: the graphics before its bitmap, and the selection before the DC
  // and DIB, since GDI won't delete a selected bitmap.
  graphics_.reset();
  bitmap_.reset();
  selected_.reset();
  dc_.reset();
  dib_.reset();
  bits_ = nullptr;
  width_ = height_ = 0;
}

bool DibSurface::Create(int width, int height) {
  Reset();
  if (width <= 0 || height <= 0) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  dib_.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!dib_) return false;
  dc_.reset(CreateCompatibleDC(nullptr));
  if (!dc_) {
    Reset();
    return false;
  }
  selected_.emplace(dc_.get(), dib_.get());
  bits_ = static_cast<uint32_t*>(bits);
  width_ = width;
  height_ = height;
  std::memset(bits_, 0, size_t(width) * size_t(height) * 4);
  bitmap_ = std::make_unique<Gdiplus::Bitmap>(width, height, width * 4, PixelFormat32bppPARGB,
                                              reinterpret_cast<BYTE*>(bits_));
  graphics_ = std::make_unique<Gdiplus::Graphics>(bitmap_.get());
  graphics_->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  graphics_->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
  graphics_->SetPageUnit(Gdiplus::UnitPixel);
  return true;
}

void DibSurface::Clear() {
  if (!bits_) return;
  // GDI batches its drawing; a pending call could otherwise land after the wipe.
  GdiFlush();
  std::memset(bits_, 0, size_t(width_) * size_t(height_) * 4);
}

uint32_t DibSurface::PremultipliedPixel(int x, int y) const {
  if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  GdiFlush();
  return bits_[size_t(y) * size_t(width_) + size_t(x)];
}

Gdiplus::Color DibSurface::Pixel(int x, int y) const {
  const uint32_t p = PremultipliedPixel(x, y);
  const unsigned a = p >> 24;
  if (a == 0) return Gdiplus::Color(0, 0, 0, 0);
  // Adding a / 2 rounds to nearest: c = 64, a = 128 gives 16384 / 128 = 128. The cap holds
  // channels above alpha at 255.
  auto un = [a](unsigned c) { return BYTE(std::min(255u, (c * 255 + a / 2) / a)); };
  return Gdiplus::Color(BYTE(a), un((p >> 16) & 255), un((p >> 8) & 255), un(p & 255));
}

}  // namespace vb
