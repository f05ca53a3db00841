// DibSurface: an off-screen 32-bit drawing surface reachable from GDI and
// from GDI+ at once.
//
// A memory DC holds a top-down 32-bit DIB section; a GDI+ bitmap wraps the
// same pixels as premultiplied ARGB (the layout UpdateLayeredWindow and
// AlphaBlend expect) and a GDI+ graphics draws on it. Host windows use
// surfaces for their back buffer and skin buffer, the kit for its shared
// scratch surface, and animations for their frames. GDI writes go through
// the DC; call GdiFlush() before GDI+ reads what GDI wrote.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "ui/gdi_handles.h"
#include "ui/gdiplus.h"

namespace vb {

class DibSurface {
 public:
  DibSurface() = default;
  ~DibSurface();
  DibSurface(const DibSurface&) = delete;
  DibSurface& operator=(const DibSurface&) = delete;

  // (Re)creates the surface at width x height, cleared to transparent.
  // Returns false (and leaves the surface empty) when GDI refuses.
  bool Create(int width, int height);
  void Reset();

  bool Empty() const { return !dc_; }
  HDC Dc() const { return dc_.get(); }
  HBITMAP Dib() const { return dib_.get(); }
  HGDIOBJ OldBitmap() const { return selected_ ? selected_->previous() : nullptr; }  // put back on Reset
  Gdiplus::Graphics* Graphics() const { return graphics_.get(); }
  Gdiplus::Bitmap* Bitmap() const { return bitmap_.get(); }
  uint32_t* Bits() const { return bits_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Makes the graphics draw in layout pixels on these physical pixels
  // (a scale transform; none at 1).
  void ScaleGraphics(float factor);

  // Sets every pixel to transparent black.
  void Clear();
  // The pixel at (x, y) as premultiplied 0xAARRGGBB, 0 outside.
  uint32_t PremultipliedPixel(int x, int y) const;
  // The pixel at (x, y) with its colour divided back by its alpha.
  Gdiplus::Color Pixel(int x, int y) const;

 private:
  UniqueBitmap dib_;                             // the DIB section, selected into dc_
  UniqueDc dc_;                                  // the memory DC
  std::optional<SelectScope> selected_;          // dib_ in dc_; puts dc_'s own bitmap back
  uint32_t* bits_ = nullptr;                     // not owned: the DIB's pixels
  int width_ = 0;                                // pixels
  int height_ = 0;                               // pixels
  std::unique_ptr<Gdiplus::Bitmap> bitmap_;      // owned wrapper over bits_
  std::unique_ptr<Gdiplus::Graphics> graphics_;  // owned, draws on bitmap_
};

}  // namespace vb
