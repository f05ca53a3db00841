// DisplayScale: the one conversion of the UI kit from layout pixels to the
// physical pixels of a window's display.
//
// Layout tables, control rectangles, fonts and hit tests of the kit are in
// layout pixels: the pixels of a 96-dpi display. Each host window
// (ui/host/host_window.h) keeps the scale of the monitor it is on
// (ScaleOfWindow, again on WM_DPICHANGED); its back buffer and every
// control surface hold physical pixels, their GDI+ graphics draw in layout
// pixels through the scale (so text comes out at the scaled size and
// sharp), and mouse positions are turned back into layout pixels before
// they are routed. At 96 dpi the scale is 1 and every conversion is the
// identity: the rounding of Pixels() is that of std::lround.
#pragma once

#include <algorithm>
#include <cmath>

#include "ui/gdiplus.h"

namespace vb {

struct DisplayScale {
  int dpi = 96;  // dots per inch of the window's monitor

  float Factor() const { return float(dpi) / 96.0f; }
  bool Identity() const { return dpi == 96; }
  // A layout coordinate or length in physical pixels, rounded.
  int Pixels(float layout) const { return int(std::lround(layout * Factor())); }
  // A line width in physical pixels: scaled, but never thinner than one
  // pixel and whole, so frames stay crisp.
  float LineWidth(float layout) const { return std::max(1.0f, std::floor(layout * Factor() + 0.25f)); }
  // A physical coordinate in layout pixels (not rounded).
  float Layout(float physical) const { return physical / Factor(); }
  // A physical length in whole layout pixels, rounded.
  int LayoutPixels(int physical) const { return int(std::lround(float(physical) / Factor())); }
  // A layout rectangle in physical pixels: each edge rounded, so adjacent
  // rectangles stay adjacent.
  RECT PixelRect(const Gdiplus::RectF& r) const {
    return RECT{Pixels(r.X), Pixels(r.Y), Pixels(r.X + r.Width), Pixels(r.Y + r.Height)};
  }
  // The physical size of a surface for a layout length (at least 1).
  int SurfaceLength(float layout) const { return std::max(1, Pixels(layout)); }
  bool operator==(const DisplayScale&) const = default;
};

// The scale of a window: GetDpiForWindow, or the system's dots per inch
// where that call is missing (before Windows 10 1607).
DisplayScale ScaleOfWindow(HWND window);
// The system's scale (the primary monitor's at log-on).
DisplayScale SystemScale();

}  // namespace vb
