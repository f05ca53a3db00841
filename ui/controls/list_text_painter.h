// ListTextPainter: the list view's drawer of single-line cell texts.
//
// Cell texts are drawn through GDI, many times faster than GDI+ text under
// Wine, into the list view's premultiplied rows surface (DuiListView in
// list_view.h owns one painter and calls it from its row drawing in
// list_view_paint.cpp).
#pragma once

#include <string_view>

#include "ui/display_scale.h"
#include "ui/gdi_handles.h"
#include "ui/gdiplus.h"
#include "ui/kit.h"
#include "ui/surface.h"

namespace vb {

// Sets the pixels of a part of a surface to transparent.
void ClearPixels(DibSurface& s, int x, int y, int w, int h);

// Single-line cell text drawn through GDI, many times faster than GDI+ text
// under Wine: the glyphs are rendered white on black into a scratch surface
// with grey antialiasing, so each pixel's level is the glyph's coverage, and
// blended onto the rows surface as premultiplied colour, the way GDI+ draws
// text. Placement follows GDI+: the line starts one sixth of an em inside
// the box, and a text too long for it ends in "…" (as EllipsisFit cuts it).
class ListTextPainter {
 public:
  // The font of the cells (null: none, nothing is drawn), its glyphs made
  // at the display scale.
  void SetFont(const Gdiplus::Font* font, Gdiplus::Graphics* g, const DisplayScale& scale = {});
  bool Ready() const { return font_ != nullptr; }
  // The text's width in layout pixels.
  int Width(std::wstring_view text);
  // Draws one line into the box of the premultiplied target, within clip;
  // box and clip are in layout pixels, the target holds physical ones.
  void Draw(DibSurface& target, std::wstring_view text, const Gdiplus::RectF& box, int alignment, Argb colour,
            const RECT& clip);

 private:
  UniqueFont font_;  // owned
  DibSurface measure_;  // selects the font for measuring
  DibSurface scratch_;  // white-on-black glyphs; grows, never shrinks
  float padding_ = 2;   // layout pixels before and after the line
  DisplayScale scale_;  // of the target surfaces
  // The text's width in physical pixels.
  int PixelWidth(std::wstring_view text);
};

}  // namespace vb
