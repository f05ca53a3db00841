// DuiListView's drawing: the cached background, header and rows surfaces,
// the pixels of one row (its background, grid, check box, icons and cell
// texts), composing them into the control's bitmap and the per-frame flush
// of what was marked since the last frame.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "assets/resource_ids.h"
#include "base/text.h"
#include "ui/controls/list_text_painter.h"
#include "ui/controls/list_view.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/string_format.h"
#include "ui/drawing.h"
#include "ui/host/host_window.h"
#include "ui/image.h"

namespace vb {
namespace {

constexpr Argb kLineColour = 0x33000000;  // ToArgb(black, 51)
constexpr Argb kFocusMarkColour = 0xB4FFFFFF;  // ToArgb(white, 180): the keyboard focus

// Row pixels touched since the last frame, beyond which every visible row
// is simply drawn again.
constexpr size_t kMaxDirtyRows = 64;

// Rounds towards minus infinity, which a plain cast does not: -0.5 becomes -1, not 0. Positions
// left of or above the origin keep the same pixel grid as the others.
int Floor(float v) { return int(std::floor(v)); }

// A box of layout pixels in the physical pixels of a surface: at 96 dpi the
// floored origin and truncated size, else the rounded edges.
struct PixelBox {
  int x = 0, y = 0, w = 0, h = 0;
};
PixelBox ToPixels(const DisplayScale& s, float fx, float fy, float fw, float fh) {
  if (s.Identity()) return {Floor(fx), Floor(fy), int(fw), int(fh)};
  const int x = s.Pixels(fx), y = s.Pixels(fy);
  return {x, y, s.Pixels(fx + fw) - x, s.Pixels(fy + fh) - y};
}
RECT ToPixels(const DisplayScale& s, const RECT& r) {
  return {s.Pixels(float(r.left)), s.Pixels(float(r.top)), s.Pixels(float(r.right)), s.Pixels(float(r.bottom))};
}

// Blends a colour over a part of a premultiplied surface (what a GDI+ fill
// of whole pixels does, without its cost per call); the box is in layout
// pixels.
void FillPixels(DibSurface& s, const DisplayScale& scale, float fx, float fy, float fw, float fh, Argb colour) {
  const auto [x, y, w, h] = ToPixels(scale, fx, fy, fw, fh);
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(s.Width(), x + w), y1 = std::min(s.Height(), y + h);
  if (x1 <= x0 || y1 <= y0 || !s.Bits()) return;
  const uint32_t a = colour >> 24, keep = 255 - a;
  const uint32_t r = ((colour >> 16) & 255) * a / 255, g = ((colour >> 8) & 255) * a / 255;
  const uint32_t b = (colour & 255) * a / 255;
  for (int row = y0; row < y1; ++row) {
    uint32_t* p = s.Bits() + size_t(row) * size_t(s.Width());
    for (int col = x0; col < x1; ++col) {
      const uint32_t d = p[col];
      auto mix = [&](uint32_t c, int shift) { return c + (((d >> shift) & 255) * keep + 127) / 255; };
      p[col] = mix(a, 24) << 24 | mix(r, 16) << 16 | mix(g, 8) << 8 | mix(b, 0);
    }
  }
}

// Blends a premultiplied surface onto a DC, clipped to a rectangle.
void BlendClipped(HDC target, const DibSurface& source, int x, int y, const RECT& clip) {
  if (source.Empty()) return;
  // The overlap is worked out by hand so the source rectangle never reaches outside the source
  // bitmap, which GdiAlphaBlend rejects. With x at -40 and the clip starting at 0, reading starts
  // at source column 40.
  const int left = std::max<int>(clip.left, x), top = std::max<int>(clip.top, y);
  const int right = std::min<int>(clip.right, x + source.Width());
  const int bottom = std::min<int>(clip.bottom, y + source.Height());
  if (right <= left || bottom <= top) return;
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  GdiAlphaBlend(target, left, top, right - left, bottom - top, source.Dc(), left - x, top - y, right - left,
                bottom - top, blend);
}

// The check boxes of rows (unchecked at x 0, checked at x 34), loaded once
// per process on first use; null when the picture is missing.
Gdiplus::Bitmap* ListCheckSkin() {
  // release() gives up ownership, so the bitmap lives until the process ends and callers must not
  // delete it. The static is set once, so a failed load is not tried again.
  static Gdiplus::Bitmap* skin = LoadImageFromBytes(ResourceBytes(VB_IDR_LIST_CHECK), true).release();
  return skin;
}

}  // namespace

void DuiListView::BuildBackground() {
  const int w = std::max(1, int(std::lround(rect.Width))), h = std::max(1, int(std::lround(rect.Height)));
  builtScale_ = Scale();
  if (!background_.Create(builtScale_.SurfaceLength(rect.Width), builtScale_.SurfaceLength(rect.Height))) return;
  background_.ScaleGraphics(builtScale_.Factor());
  Gdiplus::Graphics& g = *background_.Graphics();
  if (backgroundColour_ != 0) g.Clear(GdiColor(backgroundColour_));
  DrawBorder(g, float(w), float(h), border_);
  if (border_ > 4) OutlineRect(g, Gdiplus::RectF(1, 1, float(w - 2), float(h - 2)), ToArgb(0xFFFFFF, 51));
  MarkComposite();
}

void DuiListView::BuildHeader(bool force) {
  if (headerHidden_ || headerHeight_ <= 0) {
    headerSurface_.Reset();
    return;
  }
  const int w = std::max(int(header_.Width), totalWidth_), h = headerHeight_;
  const DisplayScale s = Scale();
  if (force || headerSurface_.Width() != s.SurfaceLength(float(w)) || headerSurface_.Height() != s.SurfaceLength(float(h))) {
    if (!headerSurface_.Create(s.SurfaceLength(float(w)), s.SurfaceLength(float(h)))) return;
    headerSurface_.ScaleGraphics(s.Factor());
  } else {
    headerSurface_.Clear();
  }
  Gdiplus::Graphics& g = *headerSurface_.Graphics();
  {
    Gdiplus::LinearGradientBrush brush(Gdiplus::RectF(0, 0, float(w), float(h)), GdiColor(ToArgb(0xFFFFFF, 204)),
                                       GdiColor(ToArgb(0xFFFFFF, 153)), Gdiplus::LinearGradientModeVertical);
    g.FillRectangle(&brush, 0, 0, w, h);
  }
  const Gdiplus::Font* font = Font();
  const Argb colour = headerText_ ? headerText_ : ToArgb(0, 210);
  Gdiplus::SolidBrush textBrush(GdiColor(colour));
  Gdiplus::Pen line(GdiColor(kLineColour), 1);
  const int iw = IconWidth(headerIcons_), ih = IconHeight(headerIcons_);
  int x = 0;
  for (const Column& c : columns_) {
    if (c.width > 0) {
      const Gdiplus::RectF inner(float(x + 1), 1, float(c.width - 1), float(h - 3));
      const bool icon = headerIcons_ && c.icon >= 0 && c.icon < ImageList_GetImageCount(headerIcons_);
      const int cw = icon ? iw : 0, ch = icon ? ih : 0;
      const int ix = Floor(inner.X + 1), iy = Floor(inner.Y + (inner.Height - float(ch)) / 2);
      if (icon) {
        GdiFlush();
        ImageList_Draw(headerIcons_, c.icon, headerSurface_.Dc(), s.Pixels(float(ix)), s.Pixels(float(iy)),
                       ILD_TRANSPARENT);
        GdiFlush();
      }
      if (!c.title.empty() && font) {
        const std::wstring title = ToWide(c.title);
        const Gdiplus::RectF box(float(ix + cw), float(Floor(inner.Y + (inner.Height - lineHeight_) / 2)),
                                 inner.Width - float(cw) - 1, float(Floor(lineHeight_) + 2));
        g.DrawString(title.c_str(), int(title.size()), font, box, FormatFor(c.alignment), &textBrush);
      }
      g.DrawLine(&line, float(x + c.width - 1), 2.0f, float(x + c.width - 1), float(h - 3));
    }
    x += c.width;
  }
  g.DrawLine(&line, 0.0f, float(h - 2), float(w), float(h - 2));
  MarkComposite();
}

void DuiListView::EnsureRowsSurface() {
  const int w = std::max(1, viewMode_ == kListIcon ? int(body_.Width) : totalWidth_);
  const int h = std::max(1, int(body_.Height));
  const DisplayScale s = Scale();
  if (rowsSurface_.Width() == s.SurfaceLength(float(w)) && rowsSurface_.Height() == s.SurfaceLength(float(h))) return;
  rowsSurface_.Create(s.SurfaceLength(float(w)), s.SurfaceLength(float(h)));
  rowsSurface_.ScaleGraphics(s.Factor());
  dirty_->allRows = true;
  dirty_->composeAll = true;
}

// Moves the drawn rows by `delta` pixels (down when positive) and marks the
// rows that come into view.
void DuiListView::ShiftRows(int delta) {
  const int h = rowsSurface_.Height(), w = rowsSurface_.Width();
  dirty_->composeAll = true;
  // On a scaled display a shift of whole layout pixels is not one of whole
  // physical pixels everywhere: the rows are drawn again instead.
  if (viewMode_ == kListIcon || std::abs(delta) >= h || !rowsSurface_.Bits() || !Scale().Identity()) {
    dirty_->allRows = true;
    return;
  }
  GdiFlush();
  uint32_t* bits = rowsSurface_.Bits();
  const size_t line = size_t(w);
  int bandTop, bandBottom;  // the uncovered band, surface pixels
  if (delta > 0) {
    std::memmove(bits + size_t(delta) * line, bits, size_t(h - delta) * line * 4);
    bandTop = 0;
    bandBottom = delta;
  } else {
    std::memmove(bits, bits + size_t(-delta) * line, size_t(h + delta) * line * 4);
    bandTop = h + delta;
    bandBottom = h;
  }
  ClearPixels(rowsSurface_, 0, bandTop, w, bandBottom - bandTop);
  const int first = (bandTop - scrollY_) / rowHeight_ + 1;
  const int last = (bandBottom - 1 - scrollY_) / rowHeight_ + 1;
  for (int r = first; r <= last; ++r) MarkRow(r);
}

// What every cell of one row is drawn with.
struct DuiListView::RowPaint {
  Gdiplus::Graphics* g = nullptr;  // on rowsSurface_, clipped to the row
  DisplayScale scale;
  int rx = 0, ry = 0, rw = 0, rh = 0;  // the row, in layout pixels
  Argb colour = 0;                     // of the text
  Gdiplus::SolidBrush* brush = nullptr;  // in `colour`
  const Gdiplus::Font* font = nullptr;
  int iw = 0, ih = 0, iconCount = 0;  // the row icons
  float textHeight = 0;
};

// Places a cell's icon and text (layout 4: side by side; 6: the text
// under the icon) and draws them.
void DuiListView::DrawRowCell(const RowPaint& p, const Cell& cell, const Gdiplus::RectF& c, const CellPlace& place) {
  Gdiplus::Graphics& g = *p.g;
  const bool icon = cell.icon >= 0 && cell.icon < p.iconCount;
  const float cw = icon ? float(p.iw) : 0, ch = icon ? float(p.ih) : 0;
  std::wstring text = cell.text.empty() ? std::wstring() : ToWide(cell.text);
  Gdiplus::RectF box;
  int ix, iy;
  if (place.layout == 6) {
    Gdiplus::RectF measured;
    if (p.font && !text.empty()) {
      if (text_->Ready()) measured.Width = float(text_->Width(text)) + p.font->GetSize() / 3;
      else g.MeasureString(text.c_str(), int(text.size()), p.font, Gdiplus::PointF(0, 0), FormatFor(place.alignment),
                           &measured);
    }
    ix = Floor(c.X + place.a + (c.Width - cw) / 2);
    iy = Floor(c.Y + place.b);
    box = Gdiplus::RectF(float(Floor(c.X + place.a + (c.Width - measured.Width) / 2)),
                         float(Floor(float(iy) + ch + place.gap)), float(Floor(measured.Width + 5)), p.textHeight);
  } else {
    ix = Floor(c.X + place.a);
    iy = Floor(c.Y + place.b + (c.Height - ch) / 2);
    box = Gdiplus::RectF(float(Floor(float(ix) + cw + place.gap)),
                         float(Floor(c.Y + place.b + (c.Height - lineHeight_) / 2)),
                         float(Floor(c.Width - cw - place.gap - place.a)), p.textHeight);
  }
  if (place.widenText) {
    box.X -= 2;
    box.Width = c.Width;
  }
  if (icon) {
    GdiFlush();
    ImageList_Draw(rowIcons_, cell.icon, rowsSurface_.Dc(), p.scale.Pixels(float(ix)), p.scale.Pixels(float(iy)),
                   ILD_TRANSPARENT);
    GdiFlush();
  }
  if (text.empty() || !p.font || box.Width <= 0) return;
  if (text_->Ready()) {
    text_->Draw(rowsSurface_, text, box, place.alignment, p.colour, RECT{p.rx, p.ry, p.rx + p.rw, p.ry + p.rh});
  } else {
    const Gdiplus::StringFormat* format = FormatFor(place.alignment);
    const std::wstring fitted = EllipsisFit(g, text, p.font, format, box.Width);
    const std::wstring& shown = fitted.empty() ? text : fitted;
    g.DrawString(shown.c_str(), int(shown.size()), p.font, box, format, p.brush);
  }
}

// A row of the report view: every column's cell (the first after the
// row's indent and check box), then the grid lines.
void DuiListView::DrawReportRow(const RowPaint& p, int r, Row& row) {
  int x = 0;
  for (size_t i = 0; i < columns_.size(); ++i) {
    const Column& column = columns_[i];
    if (column.width > 0) {
      Gdiplus::RectF inner(float(x + 1), float(p.ry + 1), float(column.width - 3), float(p.rh - 2));
      if (i == 0 && row.indent > 0) {
        const float shift = float(row.indent * p.iw);
        inner.X += shift;
        inner.Width -= shift;
      }
      if (i == 0 && checkBoxes_) {
        inner.X += 18;
        inner.Width -= 18;
        const float bx = inner.X - 18, by = float(Floor(inner.Y + (inner.Height - kCheckBox) / 2));
        row.checkX = rect.X + body_.X + bx;
        row.checkY = rect.Y + body_.Y + by;
        if (Gdiplus::Bitmap* skin = ListCheckSkin()) {
          DrawArt(*p.g, ArtFor(skin, VB_IDR_LIST_CHECK, p.scale), Gdiplus::RectF(bx, by, kCheckBox, kCheckBox),
                  Gdiplus::RectF(row.checked ? 34.0f : 0.0f, 0.0f, float(kCheckBox), float(kCheckBox)));
        }
      }
      DrawRowCell(p, CellAt(r, int(i) + 1), inner,
                  {.layout = 4, .a = 1, .b = 0, .gap = 0, .alignment = column.alignment});
    }
    x += column.width;
  }
  if (gridFlags_ & kGridColumns) {
    int edge = 0;
    for (const Column& column : columns_) {
      edge += column.width;
      if (column.width < 1) continue;
      FillPixels(rowsSurface_, p.scale, float(edge - 1), float(p.ry), 1, float(p.rh), kLineColour);
    }
  }
  if (gridFlags_ & kGridRows) {
    FillPixels(rowsSurface_, p.scale, float(p.rx), float(p.ry + p.rh - 1), float(p.rw), 1, kLineColour);
  }
}

void DuiListView::DrawRowPixels(int r) {
  if (r < firstVisible_ || r > lastVisible_ || rowsSurface_.Empty()) return;
  const Gdiplus::RectF rr = RowRect(r);
  const int rx = Floor(rr.X), ry = Floor(rr.Y), rw = int(rr.Width), rh = int(rr.Height);
  const DisplayScale scale = Scale();
  GdiFlush();
  {
    const PixelBox p = ToPixels(scale, float(rx), float(ry), float(rw), float(rh));
    ClearPixels(rowsSurface_, p.x, p.y, p.w, p.h);
  }
  if (r < 1 || r > RowCount()) return;
  Row& row = rows_[size_t(r - 1)];
  Gdiplus::Graphics& g = *rowsSurface_.Graphics();
  g.SetClip(Gdiplus::RectF(float(rx), float(ry), float(rw), float(rh)));

  const Colour skin = host ? host->skinColour : 0;
  Argb fill = 0, colour = row.colour;
  if (row.state == kRowHot) {
    fill = hotBackground_ ? hotBackground_ : ToArgb(skin, 51);
    if (hotText_) colour = hotText_;
  } else if (row.state == kRowSelected) {
    fill = selectedBackground_ ? selectedBackground_ : ToArgb(skin, 102);
    if (selectedText_) colour = selectedText_;
  }
  Gdiplus::SolidBrush brush(GdiColor(colour));
  const RowPaint paint{.g = &g, .scale = scale, .rx = rx, .ry = ry, .rw = rw, .rh = rh, .colour = colour,
                       .brush = &brush, .font = Font(), .iw = IconWidth(rowIcons_), .ih = IconHeight(rowIcons_),
                       .iconCount = rowIcons_ ? ImageList_GetImageCount(rowIcons_) : 0,
                       .textHeight = float(Floor(lineHeight_) + 2)};

  if (viewMode_ != kListReport) {
    Gdiplus::RectF cell{float(rx), float(ry), float(rw), float(rh)};
    if (viewMode_ == kListIcon) cell = Gdiplus::RectF(cell.X + 1, cell.Y + 1, cell.Width - 2, cell.Height - 2);
    if (fill) FillPixels(rowsSurface_, scale, cell.X, cell.Y, cell.Width, cell.Height, fill);
    const int alignment = columns_.empty() ? 0 : columns_[0].alignment;
    if (!columns_.empty()) {
      if (viewMode_ == kListIcon) {
        DrawRowCell(paint, CellAt(r, 1), cell,
                    {.layout = 6, .a = 0, .b = 3, .gap = 2, .alignment = alignment, .widenText = true});
      } else {
        DrawRowCell(paint, CellAt(r, 1), cell,
                    {.layout = 4, .a = 2, .b = 0, .gap = 2, .alignment = alignment, .widenText = true});
      }
    }
  } else {
    if (fill) FillPixels(rowsSurface_, scale, float(rx), float(ry), float(rw), float(rh), fill);
    DrawReportRow(paint, r, row);
  }
  if (host && host->rememberedControl == this && r == selectedRow_ && row.state == kRowSelected) {
    OutlineRect(g, Gdiplus::RectF(float(rx), float(ry), float(rw), float(rh)), ToArgb(0, 120), Gdiplus::DashStyleDash);
    host->rememberedControl = nullptr;
  }
  g.ResetClip();
}

// While the list has the keyboard focus, a light line runs just inside its
// border, over the rows, so the focus shows.
void DuiListView::DrawFocusMark(int top, int bottom) {
  if (!host || host->focusedControl != this || !surface->Graphics()) return;
  Gdiplus::Graphics& g = *surface->Graphics();
  const float w = float(std::max(1, int(std::lround(rect.Width)))), h = float(std::max(1, int(std::lround(rect.Height))));
  g.SetClip(Gdiplus::RectF(0, float(top), w, float(bottom - top)));
  OutlineRect(g, Gdiplus::RectF(1, 1, w - 3, h - 3), kFocusMarkColour);
  g.ResetClip();
}

// Composes control pixels top .. bottom from the cached surfaces and asks
// the host to show them.
void DuiListView::Compose(int top, int bottom) {
  if (!surface || surface->Empty()) return;
  const DisplayScale s = Scale();
  const int w = surface->Width();
  top = std::max(0, top);
  bottom = std::min(s.Identity() ? surface->Height() : int(std::lround(rect.Height)), bottom);
  if (bottom <= top) return;
  const int pixelTop = s.Pixels(float(top)), pixelBottom = std::min(surface->Height(), s.Pixels(float(bottom)));
  HDC dc = surface->Dc();
  GdiFlush();
  if (!background_.Empty()) {
    BitBlt(dc, 0, pixelTop, w, pixelBottom - pixelTop, background_.Dc(), 0, pixelTop, SRCCOPY);
  } else {
    ClearPixels(*surface, 0, pixelTop, w, pixelBottom - pixelTop);
  }
  if (!headerHidden_ && !headerSurface_.Empty()) {
    const RECT clip{LONG(header_.X), std::max<LONG>(top, LONG(header_.Y)), LONG(header_.X + header_.Width - 1),
                    std::min<LONG>(bottom, LONG(header_.Y + header_.Height - 1))};
    BlendClipped(dc, headerSurface_, s.Pixels(float(int(header_.X) + scrollX_)), s.Pixels(float(int(header_.Y))),
                 ToPixels(s, clip));
  }
  const RECT clip{LONG(inner_.X), std::max<LONG>(top, LONG(inner_.Y)), LONG(inner_.X + inner_.Width),
                  std::min<LONG>(bottom, LONG(inner_.Y + inner_.Height))};
  BlendClipped(dc, rowsSurface_, s.Pixels(float(int(body_.X) + scrollX_)), s.Pixels(float(int(body_.Y))),
               ToPixels(s, clip));
  DrawFocusMark(top, bottom);
  GdiFlush();
  if (visible && autoRedraw && host && IsWindow(window)) {
    host->Invalidate(Gdiplus::RectF(rect.X, rect.Y + float(top), rect.Width, float(bottom - top)));
  }
}

// Turns the marks into pixels in a fixed order: surface size, scroll, marked rows, composing,
// scroll bars. The shift has to come before the rows are drawn, because it moves what is already
// there and marks the uncovered rows for this same pass.
void DuiListView::Flush() {
  if (!Created() || !surface) return;
  DirtyState& d = *dirty_;
  // Showing the pixels may run the host's frame, which asks this list to
  // flush again: there is nothing more to do then.
  if (d.flushing) return;
  d.flushing = true;
  EnsureRowsSurface();
  if (!d.drawnValid) {
    d.allRows = true;
  } else if (d.drawnScrollY != scrollY_) {
    ShiftRows(scrollY_ - d.drawnScrollY);
  }
  d.drawnValid = true;
  d.drawnScrollY = scrollY_;
  if (d.allRows) {
    for (int r = firstVisible_; r <= lastVisible_; ++r) DrawRowPixels(r);
    d.composeAll = true;
  } else {
    for (int r : d.rows) {
      // A row may have scrolled out since it was marked. Skipping it loses nothing, as rows are
      // drawn when they come into view.
      if (r < firstVisible_ || r > lastVisible_) continue;
      DrawRowPixels(r);
      const Gdiplus::RectF rr = RowRect(r);
      // The band grows to span all drawn rows. With the body at 25 and rows of 20, unscrolled,
      // rows 2 and 4 give 45 to 105; row 3 in between is composed again from the cache but not
      // redrawn.
      d.composeTop = std::min(d.composeTop, int(body_.Y) + Floor(rr.Y));
      d.composeBottom = std::max(d.composeBottom, int(body_.Y) + Floor(rr.Y) + int(rr.Height));
    }
  }
  // The marks are copied and cleared before composing, so whatever gets marked while the pixels
  // are being shown is kept for the next frame.
  const bool all = d.composeAll;
  const int top = d.composeTop, bottom = d.composeBottom;
  d.rows.clear();
  d.allRows = false;
  d.composeAll = false;
  d.composeTop = INT_MAX;
  d.composeBottom = INT_MIN;
  if (all) Compose(0, surface->Height());
  else if (top < bottom) Compose(top, bottom);
  SyncBars();
  d.flushing = false;
}

void DuiListView::FramePaint() { Flush(); }

void DuiListView::RequestFrame() {
  // Without a host or before creation no frame is asked for, but the marks stay set and the next
  // Flush acts on them.
  if (host && Created()) host->RequestFramePaint(this);
}

void DuiListView::MarkRow(int r) {
  // Rows out of view need no mark, since scrolling draws them from the model when they appear.
  if (r < firstVisible_ || r > lastVisible_) return;
  DirtyState& d = *dirty_;
  if (!d.allRows) {
    // Marking a row repeatedly, as when several of its cells are set, costs one drawing per frame.
    // The search stays short because the 65th different row switches to drawing all visible rows.
    if (std::find(d.rows.begin(), d.rows.end(), r) == d.rows.end()) d.rows.push_back(r);
    if (d.rows.size() > kMaxDirtyRows) d.allRows = true;
  }
  RequestFrame();
}

void DuiListView::MarkAllRows() {
  dirty_->allRows = true;
  dirty_->composeAll = true;
  RequestFrame();
}

// For changes that leave the row pixels valid, such as a new header or background: the cached
// surfaces are only put together again.
void DuiListView::MarkComposite() {
  dirty_->composeAll = true;
  RequestFrame();
}

bool DuiListView::RedrawRowsFrom(int r) {
  if (r < firstVisible_ || r > lastVisible_) return false;
  for (int i = r; i <= lastVisible_; ++i) MarkRow(i);
  return true;
}

void DuiListView::RedrawRow(int r) { MarkRow(r); }

}  // namespace vb
