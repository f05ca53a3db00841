#include "ui/controls/list_view.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "assets/resource_ids.h"
#include "base/text.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/string_format.h"
#include "ui/drawing.h"
#include "ui/gdi_handles.h"
#include "ui/host/host_window.h"
#include "ui/image.h"

namespace vb {
namespace {

constexpr int kBarThickness = 10;
constexpr Argb kLineColour = 0x33000000;  // ToArgb(black, 51)
constexpr int kCheckBox = 17;

// Row pixels touched since the last frame, beyond which every visible row
// is simply drawn again.
constexpr size_t kMaxDirtyRows = 64;

int Floor(float v) { return int(std::floor(v)); }

// Sets the pixels of a part of a surface to transparent.
void ClearPixels(DibSurface& s, int x, int y, int w, int h) {
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(s.Width(), x + w), y1 = std::min(s.Height(), y + h);
  if (x1 <= x0 || y1 <= y0 || !s.Bits()) return;
  for (int row = y0; row < y1; ++row) {
    std::memset(s.Bits() + size_t(row) * size_t(s.Width()) + size_t(x0), 0, size_t(x1 - x0) * 4);
  }
}

// Blends a colour over a part of a premultiplied surface (what a GDI+ fill
// of whole pixels does, without its cost per call).
void FillPixels(DibSurface& s, float fx, float fy, float fw, float fh, Argb colour) {
  const int x = Floor(fx), y = Floor(fy), w = int(fw), h = int(fh);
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
  const int left = std::max<int>(clip.left, x), top = std::max<int>(clip.top, y);
  const int right = std::min<int>(clip.right, x + source.Width());
  const int bottom = std::min<int>(clip.bottom, y + source.Height());
  if (right <= left || bottom <= top) return;
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  GdiAlphaBlend(target, left, top, right - left, bottom - top, source.Dc(), left - x, top - y, right - left,
                bottom - top, blend);
}

}  // namespace

// Single-line cell text drawn through GDI, many times faster than GDI+ text
// under Wine: the glyphs are rendered white on black into a scratch surface
// with grey antialiasing, so each pixel's level is the glyph's coverage, and
// blended onto the rows surface as premultiplied colour, the way GDI+ draws
// text. Placement follows GDI+: the line starts one sixth of an em inside
// the box, and a text too long for it ends in "…" (as EllipsisFit cuts it).
class DuiListView::TextPainter {
 public:
  void SetFont(const Gdiplus::Font* font, Gdiplus::Graphics* g) {
    font_.reset();
    if (!font || !g) return;
    LOGFONTW logFont{};
    if (font->GetLogFontW(g, &logFont) != Gdiplus::Ok) return;
    logFont.lfQuality = ANTIALIASED_QUALITY;
    font_.reset(CreateFontIndirectW(&logFont));
    padding_ = font->GetSize() / 6.0f;
    if (!measure_.Dc()) measure_.Create(1, 1);
    if (font_) SelectObject(measure_.Dc(), font_.get());
  }
  bool Ready() const { return font_ != nullptr; }

  int Width(std::wstring_view text) {
    SIZE size{};
    GetTextExtentPoint32W(measure_.Dc(), text.data(), int(text.size()), &size);
    return size.cx;
  }

  void Draw(DibSurface& target, std::wstring_view text, const Gdiplus::RectF& box, int alignment, Argb colour,
            const RECT& clip) {
    if (!font_ || text.empty() || box.Width <= 0 || box.Height <= 0) return;
    const float room = box.Width - 2 * padding_;
    int width = Width(text);
    std::wstring cut;
    if (float(width) > room + 0.5f) {
      // The longest start that fits with the ellipsis behind it.
      const int ellipsis = Width(L"\u2026");
      int fit = 0;
      SIZE size{};
      GetTextExtentExPointW(measure_.Dc(), text.data(), int(text.size()), std::max(0, int(room) - ellipsis), &fit,
                            nullptr, &size);
      if (fit > 0 && text[size_t(fit - 1)] >= 0xD800 && text[size_t(fit - 1)] <= 0xDBFF) --fit;
      cut.assign(text.substr(0, size_t(std::max(0, fit))));
      cut += L'\u2026';
      text = cut;
      width = Width(text);
    }
    float x = box.X + padding_;
    if (alignment == 1) x = box.X + (box.Width - float(width)) / 2;
    else if (alignment == 2) x = box.X + box.Width - padding_ - float(width);
    const int x0 = int(std::lround(x)), y0 = int(std::lround(box.Y));
    const int w = std::min(width, int(std::ceil(box.Width))) + 2, h = int(std::ceil(box.Height));
    if (scratch_.Width() < w || scratch_.Height() < h) {
      if (!scratch_.Create(std::max(w, scratch_.Width()), std::max(h, scratch_.Height()))) return;
    }
    HDC dc = scratch_.Dc();
    ClearPixels(scratch_, 0, 0, w, h);
    SelectObject(dc, font_.get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    SetTextAlign(dc, TA_TOP | TA_LEFT);
    const RECT area{0, 0, w, h};
    ExtTextOutW(dc, 0, 0, ETO_CLIPPED, &area, text.data(), UINT(text.size()), nullptr);
    GdiFlush();
    // Blend the coverage in the text's colour, within the box and the clip.
    const int left = std::max({x0, int(clip.left), int(std::floor(box.X)), 0});
    const int right = std::min({x0 + w, int(clip.right), int(std::ceil(box.X + box.Width)), target.Width()});
    const int top = std::max({y0, int(clip.top), 0});
    const int bottom = std::min({y0 + h, int(clip.bottom), target.Height()});
    const uint32_t ca = colour >> 24, cr = (colour >> 16) & 255, cg = (colour >> 8) & 255, cb = colour & 255;
    for (int y = top; y < bottom; ++y) {
      const uint32_t* from = scratch_.Bits() + size_t(y - y0) * size_t(scratch_.Width());
      uint32_t* to = target.Bits() + size_t(y) * size_t(target.Width());
      for (int xx = left; xx < right; ++xx) {
        const uint32_t coverage = (from[xx - x0] >> 8) & 255;
        if (!coverage) continue;
        const uint32_t a = (ca * coverage + 127) / 255, keep = 255 - a;
        const uint32_t d = to[xx];
        auto mix = [&](uint32_t c, int shift) {
          return std::min<uint32_t>(255, (c * a + 127) / 255 + (((d >> shift) & 255) * keep + 127) / 255);
        };
        to[xx] = mix(255, 24) << 24 | mix(cr, 16) << 16 | mix(cg, 8) << 8 | mix(cb, 0);
      }
    }
  }

 private:
  UniqueFont font_;  // owned
  DibSurface measure_;  // selects the font for measuring
  DibSurface scratch_;  // white-on-black glyphs; grows, never shrinks
  float padding_ = 2;   // pixels before and after the line
};

namespace {

// The check boxes of rows (unchecked at x 0, checked at x 34), loaded once
// per process on first use; null when the picture is missing.
Gdiplus::Bitmap* ListCheckSkin() {
  static Gdiplus::Bitmap* skin = LoadImageFromBytes(ResourceBytes(VB_IDR_LIST_CHECK), true).release();
  return skin;
}

std::wstring Lower(std::string_view text) {
  std::wstring wide = ToWide(text);
  if (!wide.empty()) CharLowerBuffW(wide.data(), DWORD(wide.size()));
  return wide;
}

}  // namespace

// What changed since the last frame.
struct DuiListView::DirtyState {
  bool allRows = true;        // every visible row is drawn again
  std::vector<int> rows;      // rows to draw again
  bool composeAll = true;     // the whole control surface is composed again
  int composeTop = INT_MAX;   // otherwise this band of control pixels
  int composeBottom = INT_MIN;
  bool bars = true;           // the scroll bars get their values and places
  bool drawnValid = false;    // the rows surface shows the rows at drawnScrollY
  int drawnScrollY = 0;
  bool flushing = false;      // Flush is running
};

DuiListView::DuiListView() : dirty_(std::make_unique<DirtyState>()), text_(std::make_unique<TextPainter>()) {}

DuiListView::~DuiListView() { Destroy(); }

ControlHandle DuiListView::Create(ControlParent parent, const ListViewCreateArgs& a) {
  if (Created()) return handle;
  Reset();
  viewMode_ = std::clamp(a.viewMode.value_or(kListReport), 0, 2);
  iconLayout_ = viewMode_ == kListIcon ? 6 : 4;
  headerHidden_ = viewMode_ == kListReport ? (a.headerHidden.value_or(0) ? 1 : 0) : 1;
  gridFlags_ = viewMode_ == kListReport ? a.gridFlags.value_or(kGridRows | kGridColumns) : 0;
  singleSelect_ = a.singleSelect.value_or(1) ? 1 : 0;
  checkBoxes_ = viewMode_ == kListReport && a.checkBoxes ? 1 : 0;
  textColour_ = a.textColour.value_or(ToArgb(0, 210));
  hotText_ = a.hotTextColour;
  selectedText_ = a.selectedTextColour;
  hotBackground_ = a.hotBackground;
  selectedBackground_ = a.selectedBackground;
  backgroundColour_ = a.background.value_or(ToArgb(0xFFFFFF, 210));
  headerText_ = a.headerTextColour;
  border_ = a.border.value_or(ToArgb(0, 80));
  if (a.fontFace || a.fontSize || a.fontStyle) {
    ownFont_ = MakeFont(a.fontFace ? *a.fontFace : FontFace(Kit().DefaultFont.get()), a.fontSize.value_or(12),
                        a.fontStyle.value_or(0));
  }
  for (int i = 0; i < 3; ++i) {
    formats_[i] = MakeStringFormat({.flags = Gdiplus::StringFormatFlagsNoWrap |
                                             Gdiplus::StringFormatFlagsMeasureTrailingSpaces,
                                    .alignment = i,
                                    .trimming = int(Gdiplus::StringTrimmingEllipsisCharacter),
                                    .hotkeyPrefix = int(Gdiplus::HotkeyPrefixNone)});
  }
  const ControlHandle result = DuiControl::Create(
      parent,
      {.rect = Gdiplus::RectF(a.x, a.y, a.width, a.height), .type = kTypeListView, .visible = a.visible.value_or(1)});
  if (!result) Reset();
  return result;
}

void DuiListView::Reset() {
  ownFont_.reset();
  for (auto& f : formats_) f.reset();
  columns_.clear();
  columns_.shrink_to_fit();
  rows_.clear();
  rows_.shrink_to_fit();
  selection_.clear();
  selectedRow_ = hotRow_ = hotColumn_ = 0;
  hotTrack_ = 0;
  firstIcons_ = headerIcons_ = rowIcons_ = nullptr;
  onRowClick_ = onRowRightClick_ = onRowPressed_ = onCheckChanged_ = nullptr;
  scrollX_ = scrollY_ = 0;
  contentHeight_ = totalWidth_ = 0;
  firstVisible_ = lastVisible_ = 0;
  vShown_ = hShown_ = false;
  vMax_ = hMax_ = 0;
  background_.Reset();
  headerSurface_.Reset();
  rowsSurface_.Reset();
  tooltipText_.clear();
  *dirty_ = DirtyState{};
}

const Gdiplus::Font* DuiListView::Font() const { return ownFont_ ? ownFont_.get() : Kit().DefaultFont.get(); }

void DuiListView::ReleaseFont() { ownFont_.reset(); }

const Gdiplus::StringFormat* DuiListView::FormatFor(int alignment) const {
  return formats_[std::clamp(alignment, 0, 2)].get();
}

int DuiListView::IconWidth(HIMAGELIST list) const {
  int w = 0, h = 0;
  return list && ImageList_GetIconSize(list, &w, &h) ? w : 0;
}

int DuiListView::IconHeight(HIMAGELIST list) const {
  int w = 0, h = 0;
  return list && ImageList_GetIconSize(list, &w, &h) ? h : 0;
}

// --- layout -----------------------------------------------------------------

void DuiListView::Layout() {
  const Gdiplus::Font* font = Font();
  const float f = font ? (graphics ? font->GetHeight(graphics) : font->GetHeight(96.0f)) : 12.0f;
  int rh = int(f) + 3;
  textRowHeight_ = rh;
  lineHeight_ = 0;
  if (font && graphics) {
    Gdiplus::RectF box;
    graphics->MeasureString(L"Ag", 2, font, Gdiplus::PointF(0, 0), FormatFor(0), &box);
    lineHeight_ = box.Height;
  }
  if (lineHeight_ <= 0) lineHeight_ = f;
  text_->SetFont(font, graphics);

  outer_ = Gdiplus::RectF(2, 2, rect.Width - 4, rect.Height - 4);
  header_ = body_ = outer_;
  headerHeight_ = 0;
  if (!headerHidden_) {
    const int i = IconHeight(headerIcons_);
    headerHeight_ = (i == 0 || rh > i) ? rh + 6 : i + 6;
  }
  header_.Height = float(headerHeight_);
  body_.Y += float(headerHeight_);
  body_.Height -= float(headerHeight_);
  inner_ = body_;

  const int j = IconHeight(rowIcons_);
  if (viewMode_ == kListIcon) {
    rowHeight_ = rh + j + 8;
    cellWidth_ = rowHeight_ + 20;
    perLine_ = std::max(1, int(inner_.Width) / std::max(1, cellWidth_));
  } else {
    rowHeight_ = (j != 0 && j >= rh) ? j + 6 : rh + 3;
  }
  rowHeight_ = std::max(1, rowHeight_);
  LayoutHook(outer_, body_, header_);
}

void DuiListView::ComputeTotalWidth() {
  if (viewMode_ == kListReport) {
    int sum = 0;
    for (const Column& c : columns_) sum += c.width;
    totalWidth_ = float(sum) > body_.Width ? sum + 12 : int(body_.Width);
  } else {
    totalWidth_ = int(inner_.Width);
  }
}

void DuiListView::UpdateBars() {
  const bool wasV = vShown_, wasH = hShown_;
  inner_ = body_;
  hShown_ = viewMode_ == kListReport && float(totalWidth_) > body_.Width;
  if (hShown_) inner_.Height -= kBarThickness;
  vShown_ = float(contentHeight_) > inner_.Height;
  if (vShown_) inner_.Width -= kBarThickness;
  if (viewMode_ != kListReport) totalWidth_ = int(inner_.Width);
  vMax_ = std::max(0, contentHeight_ - int(inner_.Height));
  hMax_ = std::max(0, totalWidth_ - int(inner_.Width) - 2);
  scrollY_ = vShown_ ? std::clamp(scrollY_, -vMax_, 0) : 0;
  scrollX_ = hShown_ ? std::clamp(scrollX_, -hMax_, 0) : 0;
  UpdateVisibleRows();
  if (wasV != vShown_ || wasH != hShown_) MarkComposite();
  dirty_->bars = true;
}

int DuiListView::RowsHeight() const {
  const int lines = viewMode_ == kListIcon ? (RowCount() + perLine_ - 1) / perLine_ : RowCount();
  return lines * rowHeight_;
}

int DuiListView::RowAtOffset(float y) const {
  if (y <= 0) return 1;
  const int line = int(y / float(rowHeight_));
  return viewMode_ == kListIcon ? line * perLine_ + 1 : line + 1;
}

Gdiplus::RectF DuiListView::RowRect(int r) const {
  if (viewMode_ == kListIcon) {
    const int line = (r - 1) / perLine_, column = (r - 1) % perLine_;
    return Gdiplus::RectF(float(column * cellWidth_), float(line * rowHeight_ + scrollY_), float(cellWidth_),
                          float(rowHeight_));
  }
  const float w = viewMode_ == kListReport ? float(totalWidth_) : inner_.Width;
  return Gdiplus::RectF(0, float((r - 1) * rowHeight_ + scrollY_), w, float(rowHeight_));
}

void DuiListView::UpdateVisibleRows() {
  firstVisible_ = RowAtOffset(float(-scrollY_));
  int last = firstVisible_;
  const int step = viewMode_ == kListIcon ? perLine_ : 1;
  while (RowRect(last).Y < inner_.Height) last += step;
  lastVisible_ = last - 1;
}

void DuiListView::CreateScrollBars() {
  hbar_ = std::make_unique<DuiScrollBar>();
  vbar_ = std::make_unique<DuiScrollBar>();
  hbar_->Create(this, {.x = rect.X, .y = rect.Y, .width = 10, .height = 10, .step = 5,
                       .orientation = kScrollHorizontal, .focusable = 0, .visible = 0});
  vbar_->Create(this, {.x = rect.X, .y = rect.Y, .width = 10, .height = 10, .orientation = kScrollVertical,
                       .focusable = 0, .visible = 0});
  hbar_->SetHandler([this](DuiControl*, DuiScrollBar*, int position) {
    scrollX_ = -std::clamp(position, 0, hMax_);
    MarkComposite();
    RequestFrame();
  });
  vbar_->SetHandler([this](DuiControl*, DuiScrollBar*, int position) {
    scrollY_ = -std::clamp(position, 0, vMax_);
    UpdateVisibleRows();
    RequestFrame();
  });
}

void DuiListView::PlaceScrollBars() {
  if (!hbar_ || !vbar_) return;
  const float v = float(contentHeight_) > body_.Height ? float(kBarThickness) : 0.0f;
  hbar_->Move({.x = rect.X + body_.X + 1, .y = rect.Y + body_.Y + body_.Height - kBarThickness,
               .width = std::max(1.0f, body_.Width - v - 2), .height = float(kBarThickness)});
  vbar_->Move({.x = rect.X + body_.X + body_.Width - kBarThickness, .y = rect.Y + body_.Y + 1,
               .width = float(kBarThickness), .height = std::max(1.0f, body_.Height - 2)});
}

void DuiListView::SyncBars() {
  if (!dirty_->bars) return;
  dirty_->bars = false;
  if (!hbar_ || !vbar_ || !hbar_->Created() || !vbar_->Created()) return;
  PlaceScrollBars();
  if (vShown_) {
    if (vbar_->Maximum() != vMax_) vbar_->Maximum(vMax_);
    if (vbar_->Position() != -scrollY_) vbar_->Position(-scrollY_);
  }
  if (hShown_) {
    if (hbar_->Maximum() != hMax_) hbar_->Maximum(hMax_);
    if (hbar_->Position() != -scrollX_) hbar_->Position(-scrollX_);
  }
  vbar_->Visible(vShown_ ? 1 : 0);
  hbar_->Visible(hShown_ ? 1 : 0);
}

// --- cached surfaces ----------------------------------------------------------

void DuiListView::BuildBackground() {
  const int w = std::max(1, int(std::lround(rect.Width))), h = std::max(1, int(std::lround(rect.Height)));
  if (!background_.Create(w, h)) return;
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
  if (force || headerSurface_.Width() != w || headerSurface_.Height() != h) {
    if (!headerSurface_.Create(w, h)) return;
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
        ImageList_Draw(headerIcons_, c.icon, headerSurface_.Dc(), ix, iy, ILD_TRANSPARENT);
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
  if (rowsSurface_.Width() == w && rowsSurface_.Height() == h) return;
  rowsSurface_.Create(w, h);
  dirty_->allRows = true;
  dirty_->composeAll = true;
}

// Moves the drawn rows by `delta` pixels (down when positive) and marks the
// rows that come into view.
void DuiListView::ShiftRows(int delta) {
  const int h = rowsSurface_.Height(), w = rowsSurface_.Width();
  dirty_->composeAll = true;
  if (viewMode_ == kListIcon || std::abs(delta) >= h || !rowsSurface_.Bits()) {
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

void DuiListView::DrawRowPixels(int r) {
  if (r < firstVisible_ || r > lastVisible_ || rowsSurface_.Empty()) return;
  const Gdiplus::RectF rr = RowRect(r);
  const int rx = Floor(rr.X), ry = Floor(rr.Y), rw = int(rr.Width), rh = int(rr.Height);
  GdiFlush();
  ClearPixels(rowsSurface_, rx, ry, rw, rh);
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
  const Gdiplus::Font* font = Font();
  Gdiplus::SolidBrush brush(GdiColor(colour));
  const int iw = IconWidth(rowIcons_), ih = IconHeight(rowIcons_);
  const int iconCount = rowIcons_ ? ImageList_GetImageCount(rowIcons_) : 0;
  const float textHeight = float(Floor(lineHeight_) + 2);

  // Places a cell's icon and text (layout 4 or 6) and draws them.
  auto drawCell = [&](const Cell& cell, const Gdiplus::RectF& c, int layout, float a, float b, float gap,
                      int alignment, bool widenText) {
    const bool icon = cell.icon >= 0 && cell.icon < iconCount;
    const float cw = icon ? float(iw) : 0, ch = icon ? float(ih) : 0;
    std::wstring text = cell.text.empty() ? std::wstring() : ToWide(cell.text);
    Gdiplus::RectF box;
    int ix, iy;
    if (layout == 6) {
      Gdiplus::RectF measured;
      if (font && !text.empty()) {
        if (text_->Ready()) measured.Width = float(text_->Width(text)) + font->GetSize() / 3;
        else g.MeasureString(text.c_str(), int(text.size()), font, Gdiplus::PointF(0, 0), FormatFor(alignment),
                             &measured);
      }
      ix = Floor(c.X + a + (c.Width - cw) / 2);
      iy = Floor(c.Y + b);
      box = Gdiplus::RectF(float(Floor(c.X + a + (c.Width - measured.Width) / 2)), float(Floor(float(iy) + ch + gap)),
                           float(Floor(measured.Width + 5)), textHeight);
    } else {
      ix = Floor(c.X + a);
      iy = Floor(c.Y + b + (c.Height - ch) / 2);
      box = Gdiplus::RectF(float(Floor(float(ix) + cw + gap)), float(Floor(c.Y + b + (c.Height - lineHeight_) / 2)),
                           float(Floor(c.Width - cw - gap - a)), textHeight);
    }
    if (widenText) {
      box.X -= 2;
      box.Width = c.Width;
    }
    if (icon) {
      GdiFlush();
      ImageList_Draw(rowIcons_, cell.icon, rowsSurface_.Dc(), ix, iy, ILD_TRANSPARENT);
      GdiFlush();
    }
    if (!text.empty() && font && box.Width > 0) {
      if (text_->Ready()) {
        text_->Draw(rowsSurface_, text, box, alignment, colour, RECT{rx, ry, rx + rw, ry + rh});
      } else {
        const Gdiplus::StringFormat* format = FormatFor(alignment);
        const std::wstring fitted = EllipsisFit(g, text, font, format, box.Width);
        const std::wstring& shown = fitted.empty() ? text : fitted;
        g.DrawString(shown.c_str(), int(shown.size()), font, box, format, &brush);
      }
    }
  };

  if (viewMode_ != kListReport) {
    Gdiplus::RectF cell{float(rx), float(ry), float(rw), float(rh)};
    if (viewMode_ == kListIcon) cell = Gdiplus::RectF(cell.X + 1, cell.Y + 1, cell.Width - 2, cell.Height - 2);
    if (fill) FillPixels(rowsSurface_, cell.X, cell.Y, cell.Width, cell.Height, fill);
    const int alignment = columns_.empty() ? 0 : columns_[0].alignment;
    if (!row.cells.empty()) {
      if (viewMode_ == kListIcon) drawCell(row.cells[0], cell, 6, 0, 3, 2, alignment, true);
      else drawCell(row.cells[0], cell, 4, 2, 0, 2, alignment, true);
    }
  } else {
    if (fill) FillPixels(rowsSurface_, float(rx), float(ry), float(rw), float(rh), fill);
    int x = 0;
    for (size_t i = 0; i < columns_.size(); ++i) {
      const Column& column = columns_[i];
      if (column.width > 0) {
        Gdiplus::RectF inner(float(x + 1), float(ry + 1), float(column.width - 3), float(rh - 2));
        if (i == 0 && row.indent > 0) {
          const float shift = float(row.indent * iw);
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
            g.DrawImage(skin, Gdiplus::RectF(bx, by, kCheckBox, kCheckBox), row.checked ? 34.0f : 0.0f, 0.0f,
                        float(kCheckBox), float(kCheckBox), Gdiplus::UnitPixel);
          }
        }
        drawCell(row.cells[i], inner, 4, 1, 0, 0, column.alignment, false);
      }
      x += column.width;
    }
    if (gridFlags_ & kGridColumns) {
      int edge = 0;
      for (const Column& column : columns_) {
        edge += column.width;
        if (column.width >= 1) FillPixels(rowsSurface_, float(edge - 1), float(ry), 1, float(rh), kLineColour);
      }
    }
    if (gridFlags_ & kGridRows) FillPixels(rowsSurface_, float(rx), float(ry + rh - 1), float(rw), 1, kLineColour);
  }
  if (host && host->rememberedControl == this && r == selectedRow_ && row.state == kRowSelected) {
    OutlineRect(g, Gdiplus::RectF(float(rx), float(ry), float(rw), float(rh)), ToArgb(0, 120), Gdiplus::DashStyleDash);
    host->rememberedControl = nullptr;
  }
  g.ResetClip();
}

// Composes control pixels top .. bottom from the cached surfaces and asks
// the host to show them.
void DuiListView::Compose(int top, int bottom) {
  if (!surface || surface->Empty()) return;
  const int w = surface->Width();
  top = std::max(0, top);
  bottom = std::min(surface->Height(), bottom);
  if (bottom <= top) return;
  HDC dc = surface->Dc();
  GdiFlush();
  if (!background_.Empty()) BitBlt(dc, 0, top, w, bottom - top, background_.Dc(), 0, top, SRCCOPY);
  else ClearPixels(*surface, 0, top, w, bottom - top);
  if (!headerHidden_ && !headerSurface_.Empty()) {
    const RECT clip{LONG(header_.X), std::max<LONG>(top, LONG(header_.Y)), LONG(header_.X + header_.Width - 1),
                    std::min<LONG>(bottom, LONG(header_.Y + header_.Height - 1))};
    BlendClipped(dc, headerSurface_, int(header_.X) + scrollX_, int(header_.Y), clip);
  }
  const RECT clip{LONG(inner_.X), std::max<LONG>(top, LONG(inner_.Y)), LONG(inner_.X + inner_.Width),
                  std::min<LONG>(bottom, LONG(inner_.Y + inner_.Height))};
  BlendClipped(dc, rowsSurface_, int(body_.X) + scrollX_, int(body_.Y), clip);
  GdiFlush();
  if (visible && autoRedraw && host && IsWindow(window)) {
    host->Invalidate(Gdiplus::RectF(rect.X, rect.Y + float(top), rect.Width, float(bottom - top)));
  }
}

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
      if (r < firstVisible_ || r > lastVisible_) continue;
      DrawRowPixels(r);
      const Gdiplus::RectF rr = RowRect(r);
      d.composeTop = std::min(d.composeTop, int(body_.Y) + Floor(rr.Y));
      d.composeBottom = std::max(d.composeBottom, int(body_.Y) + Floor(rr.Y) + int(rr.Height));
    }
  }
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
  if (host && Created()) host->RequestFramePaint(this);
}

void DuiListView::MarkRow(int r) {
  if (r < firstVisible_ || r > lastVisible_) return;
  DirtyState& d = *dirty_;
  if (!d.allRows) {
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

// --- events -------------------------------------------------------------------

LRESULT DuiListView::OnEvent(int code, WPARAM wParam, LPARAM lParam) {
  const LRESULT first = PreEvent(code, wParam, lParam);
  if (first != -1) return first;
  switch (code) {
    case kEventCreated:
      Layout();
      CreateScrollBars();
      ComputeTotalWidth();
      UpdateBars();
      BuildBackground();
      BuildHeader(true);
      EnsureRowsSurface();
      PlaceScrollBars();
      break;
    case kEventDestroyed: Reset(); break;
    case kEventPaint:
      dirty_->allRows = true;
      dirty_->composeAll = true;
      dirty_->bars = true;
      Flush();
      break;
    case kEventResized:
      Layout();
      ComputeTotalWidth();
      UpdateBars();
      ComputeTotalWidth();
      BuildBackground();
      BuildHeader(true);
      EnsureRowsSurface();
      PlaceScrollBars();
      MarkAllRows();
      break;
    case WM_MOUSEMOVE: OnMouseMove(lParam); break;
    case WM_LBUTTONDOWN: OnButtonDown(false, wParam, lParam); break;
    case WM_RBUTTONDOWN: OnButtonDown(true, wParam, lParam); break;
    case WM_LBUTTONUP: OnButtonUp(false, lParam); break;
    case WM_RBUTTONUP: OnButtonUp(true, lParam); break;
    case kEventMouseLeave: LeaveHot(); break;
    case WM_KEYDOWN: WantsKey(int(wParam)); break;
    case kEventFocusGained:
    case kEventFocusLost: MarkRow(selectedRow_); break;
    case WM_MOUSEWHEEL: {
      if (!vShown_) break;
      const int step = (viewMode_ == kListReport ? 3 : 1) * rowHeight_;
      const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
      ScrollTo(delta < 0 ? -scrollY_ + step : -scrollY_ - step);
      break;
    }
    case kListRowChanged: {
      const int r = int(wParam);
      if (lParam == 0) MarkRow(r);
      else if (!RedrawRowsFrom(r) && r < firstVisible_) MarkAllRows();
      break;
    }
    case kListCleared:
      UpdateBars();
      MarkAllRows();
      break;
    case kListScrollTo: ScrollTo(int(wParam)); break;
    case kListContentHeight: ContentHeightChanged(); break;
    case kListColumnsChanged: ColumnsChanged(); break;
    case kEventOpacityChanged:
      if (hbar_ && hbar_->Created()) hbar_->Opacity(int(lParam));
      if (vbar_ && vbar_->Created()) vbar_->Opacity(int(lParam));
      break;
    case kEventSkinRepainted:
      if (singleSelect_) MarkRow(selectedRow_);
      else MarkAllRows();
      break;
    default: break;
  }
  return -1;
}

void DuiListView::ContentHeightChanged() {
  UpdateBars();
  RequestFrame();
}

void DuiListView::ColumnsChanged() {
  ComputeTotalWidth();
  UpdateBars();
  BuildHeader(false);
  EnsureRowsSurface();
  // A column change moves cells within every row: the drawn rows are
  // stale even when only the header was asked for.
  MarkAllRows();
}

// --- columns ------------------------------------------------------------------

void DuiListView::InsertColumn(int position, std::string_view title, const ColumnArgs& a) {
  const int count = ColumnCount();
  int at = position == 0 ? count + 1 : position;
  if (at < 1 || at > count + 1) return;
  Column c;
  c.title = std::string(title);
  c.width = std::max(0, a.width.value_or(50));
  c.alignment = count > 0 ? std::clamp(a.alignment.value_or(0), 0, 2) : 0;
  c.icon = a.icon.value_or(-1);
  columns_.insert(columns_.begin() + (at - 1), std::move(c));
  for (Row& row : rows_) row.cells.insert(row.cells.begin() + (at - 1), Cell{std::string(), 0});
  ColumnsChanged();
}

void DuiListView::RemoveColumn(int column) {
  if (!IsValidCell(0, false, column, true)) return;
  columns_.erase(columns_.begin() + (column - 1));
  for (Row& row : rows_) row.cells.erase(row.cells.begin() + (column - 1));
  ColumnsChanged();
}

std::string DuiListView::ColumnTitle(int column) const {
  return IsValidCell(0, false, column, true) ? columns_[size_t(column - 1)].title : std::string();
}

void DuiListView::SetColumnTitle(int column, std::string_view title) {
  if (!IsValidCell(0, false, column, true)) return;
  columns_[size_t(column - 1)].title = std::string(title);
  BuildHeader(false);
}

int DuiListView::ColumnWidth(int column) const {
  return IsValidCell(0, false, column, true) ? columns_[size_t(column - 1)].width : 0;
}

void DuiListView::SetColumnWidth(int column, int width) {
  if (!IsValidCell(0, false, column, true)) return;
  columns_[size_t(column - 1)].width = std::max(0, width);
  ColumnsChanged();
}

int DuiListView::ColumnIcon(int column) const {
  return IsValidCell(0, false, column, true) ? columns_[size_t(column - 1)].icon : -1;
}

void DuiListView::SetColumnIcon(int column, int icon) {
  if (!IsValidCell(0, false, column, true)) return;
  columns_[size_t(column - 1)].icon = icon;
  BuildHeader(false);
}

std::string DuiListView::DataBlock() const {
  if (viewMode_ != kListReport || columns_.empty()) return {};
  return std::string(size_t((ColumnCount() - 1) * 8 + 36) * size_t(RowCount()), '\0');
}

// --- rows ---------------------------------------------------------------------

bool DuiListView::IsValidCell(int row, bool checkRow, int column, bool checkColumn) const {
  if (checkRow && (row < 1 || row > RowCount())) return false;
  if (checkColumn && (column < 1 || column > ColumnCount())) return false;
  return true;
}

int DuiListView::AddRow(const AddRowArgs& a) {
  if (columns_.empty()) return 0;
  const int count = RowCount();
  const int at = (a.position && *a.position >= 1 && *a.position <= count + 1) ? *a.position : count + 1;
  Row row;
  row.cells.resize(columns_.size());
  row.cells[0].text = a.text;
  row.cells[0].icon = a.icon.value_or(-1);
  row.value = a.value;
  row.indent = a.indent;
  row.colour = a.colour.value_or(textColour_);
  if (at == count + 1) rows_.push_back(std::move(row));
  else rows_.insert(rows_.begin() + (at - 1), std::move(row));
  if (at <= count) {
    for (int& s : selection_) s += s >= at ? 1 : 0;
    if (selectedRow_ >= at) ++selectedRow_;
    if (hotRow_ >= at) ++hotRow_;
  }
  contentHeight_ = RowsHeight();
  ContentHeightChanged();
  if (a.redraw && !RedrawRowsFrom(at) && at < firstVisible_ && at <= count) MarkAllRows();
  return at;
}

bool DuiListView::RemoveRow(int r) {
  if (!IsValidCell(r, true, 0, false)) return false;
  auto it = std::find(selection_.begin(), selection_.end(), r);
  if (it != selection_.end()) selection_.erase(it);
  for (int& s : selection_) s -= s > r ? 1 : 0;
  if (selectedRow_ == r) selectedRow_ = 0;
  else if (selectedRow_ > r) --selectedRow_;
  if (hotRow_ == r) hotRow_ = 0;
  else if (hotRow_ > r) --hotRow_;
  rows_.erase(rows_.begin() + (r - 1));
  contentHeight_ = RowsHeight();
  ContentHeightChanged();
  if (!RedrawRowsFrom(r) && r < firstVisible_) MarkAllRows();
  return true;
}

void DuiListView::ClearRows() {
  rows_.clear();
  rows_.shrink_to_fit();
  selection_.clear();
  firstVisible_ = lastVisible_ = 0;
  hotRow_ = hotColumn_ = selectedRow_ = 0;
  scrollX_ = scrollY_ = 0;
  contentHeight_ = 0;
  if (hbar_ && hbar_->Created()) hbar_->Position(0);
  UpdateBars();
  MarkAllRows();
}

void DuiListView::SetCellText(int row, std::optional<int> column, std::string_view text, bool redraw) {
  const int c = column.value_or(1);
  if (!IsValidCell(row, true, c, true)) return;
  std::string& cell = rows_[size_t(row - 1)].cells[size_t(c - 1)].text;
  if (cell == text) return;
  cell.assign(text);
  if (redraw) MarkRow(row);
}

std::string DuiListView::CellText(int row, std::optional<int> column) const {
  const std::string* text = CellTextRef(row, column.value_or(1));
  return text ? *text : std::string();
}

const std::string* DuiListView::CellTextRef(int row, int column) const {
  if (!IsValidCell(row, true, column, true)) return nullptr;
  return &rows_[size_t(row - 1)].cells[size_t(column - 1)].text;
}

void DuiListView::SetRowValue(int row, int value) {
  if (IsValidCell(row, true, 0, false)) rows_[size_t(row - 1)].value = value;
}

int DuiListView::RowValue(int row) const {
  return IsValidCell(row, true, 0, false) ? rows_[size_t(row - 1)].value : 0;
}

void DuiListView::SetRowColour(int row, Argb colour, bool redraw) {
  if (!IsValidCell(row, true, 0, false)) return;
  rows_[size_t(row - 1)].colour = colour;
  if (redraw) MarkRow(row);
}

void DuiListView::SetCellIcon(int row, int column, int icon, bool redraw) {
  if (!IsValidCell(row, true, column, true)) return;
  rows_[size_t(row - 1)].cells[size_t(column - 1)].icon = icon;
  if (redraw) MarkRow(row);
}

int DuiListView::CellIcon(int row, int column) const {
  return IsValidCell(row, true, column, true) ? rows_[size_t(row - 1)].cells[size_t(column - 1)].icon : -1;
}

int DuiListView::RowState(int row, std::optional<int> state) {
  if (!IsValidCell(row, true, 0, false)) return 0;
  if (state) SetState(row, *state);
  return rows_[size_t(row - 1)].state;
}

void DuiListView::SetState(int row, int state) {
  if (!IsValidCell(row, true, 0, false)) return;
  Row& r = rows_[size_t(row - 1)];
  if (r.state == state) return;
  r.state = int8_t(state);
  MarkRow(row);
}

// --- finding and scrolling ------------------------------------------------------

int DuiListView::FindText(std::string_view text, std::optional<int> start, std::optional<bool> exact,
                          std::optional<int> column) const {
  const int from = std::max(1, start.value_or(1));
  const bool whole = exact.value_or(true);
  const int c = column.value_or(1);
  const bool all = c == -1 && viewMode_ == kListReport;
  if (!all && !IsValidCell(0, false, c, true)) return 0;
  const std::wstring needle = whole ? std::wstring() : Lower(text);
  auto matches = [&](const std::string& cell) {
    if (whole) return cell == text;
    return Lower(cell).find(needle) != std::wstring::npos;
  };
  for (int r = from; r <= RowCount(); ++r) {
    const Row& row = rows_[size_t(r - 1)];
    if (all) {
      for (const Cell& cell : row.cells) {
        if (matches(cell.text)) return r;
      }
    } else if (matches(row.cells[size_t(c - 1)].text)) {
      return r;
    }
  }
  return 0;
}

int DuiListView::FindValue(std::optional<int> start, int value) const {
  for (int r = std::max(1, start.value_or(1)); r <= RowCount(); ++r) {
    if (rows_[size_t(r - 1)].value == value) return r;
  }
  return 0;
}

bool DuiListView::EnsureVisible(int row) {
  if (!IsValidCell(row, true, 0, false)) return false;
  if (row >= firstVisible_ && row <= lastVisible_) return true;
  const int end = viewMode_ == kListIcon ? (row / perLine_ + 1) * rowHeight_ : row * rowHeight_;
  ScrollTo(std::clamp(end - int(inner_.Height), 0, vMax_));
  return true;
}

void DuiListView::ScrollTo(int offset) {
  const int y = -std::clamp(offset, 0, vMax_);
  if (y == scrollY_) return;
  scrollY_ = y;
  UpdateVisibleRows();
  dirty_->bars = true;
  RequestFrame();
}

// --- selection ------------------------------------------------------------------

int DuiListView::SelectedRow(std::optional<int> row) {
  if (!row) return selectedRow_;
  for (int s : selection_) SetState(s, kRowNormal);
  selection_.clear();
  SetState(selectedRow_, kRowNormal);
  selectedRow_ = IsValidCell(*row, true, 0, false) ? *row : 0;
  SetState(selectedRow_, kRowSelected);
  return selectedRow_;
}

int DuiListView::SingleSelect(std::optional<int> flag) {
  if (flag) singleSelect_ = *flag ? 1 : 0;
  return singleSelect_;
}

bool DuiListView::AddToSelection(int row) {
  if (singleSelect_ || !IsValidCell(row, true, 0, false)) return false;
  if (std::find(selection_.begin(), selection_.end(), row) != selection_.end()) return true;
  selection_.push_back(row);
  SetState(row, kRowSelected);
  return true;
}

void DuiListView::RemoveFromSelection(int row) {
  auto it = std::find(selection_.begin(), selection_.end(), row);
  if (it == selection_.end()) return;
  selection_.erase(it);
  SetState(row, kRowNormal);
}

bool DuiListView::IsSelected(int row) const {
  return IsValidCell(row, true, 0, false) && rows_[size_t(row - 1)].state == kRowSelected;
}

bool DuiListView::SelectionPosition(int row, int* position) const {
  auto it = std::find(selection_.begin(), selection_.end(), row);
  if (it == selection_.end()) return false;
  if (position) *position = int(it - selection_.begin()) + 1;
  return true;
}

int DuiListView::HotTrack(std::optional<int> flag) {
  if (flag) hotTrack_ = *flag ? 1 : 0;
  return hotTrack_;
}

bool DuiListView::Checked(int row) const {
  return IsValidCell(row, true, 0, false) && rows_[size_t(row - 1)].checked;
}

void DuiListView::SetChecked(int row, bool checked) {
  if (!IsValidCell(row, true, 0, false) || rows_[size_t(row - 1)].checked == checked) return;
  rows_[size_t(row - 1)].checked = checked;
  MarkRow(row);
}

void DuiListView::SetImageLists(std::optional<HIMAGELIST> first, std::optional<HIMAGELIST> headerList,
                                std::optional<HIMAGELIST> rowList) {
  if (first) firstIcons_ = *first;
  if (headerList) headerIcons_ = *headerList;
  if (rowList) rowIcons_ = *rowList;
  if (!Created()) return;
  // The row height may change: every row moves.
  Layout();
  contentHeight_ = RowsHeight();
  ComputeTotalWidth();
  UpdateBars();
  BuildHeader(true);
  EnsureRowsSurface();
  PlaceScrollBars();
  MarkAllRows();
}

// --- mouse ----------------------------------------------------------------------

int DuiListView::HitTest(float x, float y, bool wantColumn, int* column) const {
  if (column) *column = 0;
  const float ix = x - rect.X - inner_.X, iy = y - rect.Y - inner_.Y;
  if (ix < 0 || iy < 0 || ix >= inner_.Width || iy >= inner_.Height) return 0;
  const float cx = ix - float(scrollX_);
  int hit = 0;
  for (int r = firstVisible_; r <= std::min(lastVisible_, RowCount()); ++r) {
    const Gdiplus::RectF rr = RowRect(r);
    if (cx >= rr.X && cx < rr.X + rr.Width && iy >= rr.Y && iy < rr.Y + rr.Height) {
      hit = r;
      break;
    }
  }
  if (hit && column && wantColumn) {
    *column = 1;
    if (viewMode_ == kListReport) {
      int right = 0;
      for (int c = 1; c <= ColumnCount(); ++c) {
        right += columns_[size_t(c - 1)].width;
        if (float(right) >= cx) {
          *column = c;
          break;
        }
      }
    }
  }
  return hit;
}

int DuiListView::WantsKey(int key) const {
  const SHORT ctrl = GetKeyState(VK_CONTROL);
  if (ctrl < 0) return ctrl;
  return key >= VK_LEFT && key <= VK_DOWN ? 1 : 0;
}

void DuiListView::Fire(const ListRowRoutine& routine, int row, int a, int b) {
  if (!routine) return;
  const ListRowRoutine call = routine;  // the routine may replace itself
  call(parent, this, row, a, b);
}

void DuiListView::SetTooltipText(const std::string& text) {
  if (text == tooltipText_) return;
  tooltipText_ = text;
  Tooltip(text, true);
}

void DuiListView::OnMouseMove(LPARAM lParam) {
  int column = 0;
  const int hit = HitTest(float(GET_X_LPARAM(lParam)), float(GET_Y_LPARAM(lParam)), true, &column);
  if (hotTrack_) {
    if (hit && hit != selectedRow_) {
      Fire(onRowPressed_, hit);
      SetState(selectedRow_, kRowNormal);
      SetState(hit, kRowSelected);
      selectedRow_ = hit;
    }
    return;
  }
  if (!hit) {
    SetTooltipText({});
    LeaveHot();
    return;
  }
  if (hit == hotRow_) {
    if (column != hotColumn_) SetTooltipText(CellText(hit, column));
  } else {
    SetTooltipText(CellText(hit, column));
    LeaveHot();
    if (rows_[size_t(hit - 1)].state != kRowSelected) SetState(hit, kRowHot);
  }
  hotRow_ = hit;
  hotColumn_ = column;
}

void DuiListView::LeaveHot() {
  if (IsValidCell(hotRow_, true, 0, false) && rows_[size_t(hotRow_ - 1)].state != kRowSelected) {
    SetState(hotRow_, kRowNormal);
  }
  hotRow_ = 0;
}

void DuiListView::OnButtonDown(bool right, WPARAM wParam, LPARAM lParam) {
  const float x = float(GET_X_LPARAM(lParam)), y = float(GET_Y_LPARAM(lParam));
  const int hit = HitTest(x, y, false);
  if (!hit) return;
  Row& row = rows_[size_t(hit - 1)];
  if (checkBoxes_) {
    const float bx = row.checkX + float(scrollX_), by = row.checkY;
    if (x >= bx && x < bx + kCheckBox && y >= by && y < by + kCheckBox) {
      row.checked = !row.checked;
      MarkRow(hit);
      Fire(onCheckChanged_, hit, row.checked ? 1 : 0);
      return;
    }
  }
  Fire(onRowPressed_, hit);
  if (!IsValidCell(hit, true, 0, false)) return;  // the handler removed it
  const WPARAM keys = wParam == kDoubleClickMark ? 0 : wParam;
  if (singleSelect_) {
    // The pressed row becomes the selected one, hovered or not, so no other
    // row keeps the selected look.
    if (selectedRow_ != hit) SetState(selectedRow_, kRowNormal);
    SetState(hit, kRowSelected);
  } else if (keys & MK_CONTROL) {
    auto it = std::find(selection_.begin(), selection_.end(), hit);
    if (it != selection_.end()) {
      selection_.erase(it);
      SetState(hit, kRowNormal);
    } else {
      selection_.push_back(hit);
      SetState(hit, kRowSelected);
    }
  } else if (keys & MK_SHIFT) {
    for (int s : selection_) SetState(s, kRowNormal);
    selection_.clear();
    const int from = selectedRow_ ? selectedRow_ : hit;
    const int step = hit >= from ? 1 : -1;
    for (int r = from;; r += step) {
      selection_.push_back(r);
      SetState(r, kRowSelected);
      if (r == hit) break;
    }
    MarkAllRows();
    return;
  } else if (!(right && std::find(selection_.begin(), selection_.end(), hit) != selection_.end())) {
    for (int s : selection_) {
      if (s != hit) SetState(s, kRowNormal);
    }
    if (selectedRow_ != hit) SetState(selectedRow_, kRowNormal);
    selection_.assign(1, hit);
    SetState(hit, kRowSelected);
  }
  selectedRow_ = hit;
}

void DuiListView::OnButtonUp(bool right, LPARAM lParam) {
  const int hit = HitTest(float(GET_X_LPARAM(lParam)), float(GET_Y_LPARAM(lParam)), false);
  if (!hit || hit != selectedRow_) return;
  Fire(right ? onRowRightClick_ : onRowClick_, hit);
}

}  // namespace vb
