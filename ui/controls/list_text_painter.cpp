#include "ui/controls/list_text_painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace vb {

// Sets the pixels of a part of a surface to transparent.
void ClearPixels(DibSurface& s, int x, int y, int w, int h) {
  // Parts outside the surface are cut off: x = -5 with w = 20 clears columns 0 to 14.
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(s.Width(), x + w), y1 = std::min(s.Height(), y + h);
  if (x1 <= x0 || y1 <= y0 || !s.Bits()) return;
  for (int row = y0; row < y1; ++row) {
    std::memset(s.Bits() + size_t(row) * size_t(s.Width()) + size_t(x0), 0, size_t(x1 - x0) * 4);
  }
}

void ListTextPainter::SetFont(const Gdiplus::Font* font, Gdiplus::Graphics* g, const DisplayScale& scale) {
  // A font still selected into a DC is not deleted: the measuring DC gives
  // the old one back first.
  if (measure_.Dc()) SelectObject(measure_.Dc(), GetStockObject(SYSTEM_FONT));
  font_.reset();
  scale_ = scale;
  if (!font || !g) return;
  LOGFONTW logFont{};
  if (font->GetLogFontW(g, &logFont) != Gdiplus::Ok) return;
  logFont.lfQuality = ANTIALIASED_QUALITY;
  // The graphics of a scaled surface already gives the font's height in
  // its physical pixels; the em size at the scale is set here all the same,
  // so the glyphs never depend on how that call reads a transform.
  if (!scale.Identity()) logFont.lfHeight = -LONG(std::lround(font->GetSize() * scale.Factor()));
  font_.reset(CreateFontIndirectW(&logFont));
  padding_ = font->GetSize() / 6.0f;
  if (!measure_.Dc()) measure_.Create(1, 1);
  if (font_) SelectObject(measure_.Dc(), font_.get());
}
int ListTextPainter::PixelWidth(std::wstring_view text) {
  SIZE size{};
  GetTextExtentPoint32W(measure_.Dc(), text.data(), int(text.size()), &size);
  return size.cx;
}

int ListTextPainter::Width(std::wstring_view text) {
  return scale_.Identity() ? PixelWidth(text) : int(std::ceil(scale_.Layout(float(PixelWidth(text)))));
}

void ListTextPainter::Draw(DibSurface& target, std::wstring_view text, const Gdiplus::RectF& layoutBox, int alignment,
                           Argb colour, const RECT& layoutClip) {
  // Everything below in the target's physical pixels.
  const float f = scale_.Factor();
  const Gdiplus::RectF box = scale_.Identity() ? layoutBox
                                               : Gdiplus::RectF(layoutBox.X * f, layoutBox.Y * f, layoutBox.Width * f,
                                                                layoutBox.Height * f);
  const RECT clip = scale_.Identity() ? layoutClip
                                      : RECT{scale_.Pixels(float(layoutClip.left)), scale_.Pixels(float(layoutClip.top)),
                                             scale_.Pixels(float(layoutClip.right)),
                                             scale_.Pixels(float(layoutClip.bottom))};
  const float padding = padding_ * f;
  if (!font_ || text.empty() || box.Width <= 0 || box.Height <= 0) return;
  const float room = box.Width - 2 * padding;
  int width = PixelWidth(text);
  std::wstring cut;
  if (float(width) > room + 0.5f) {
    // The longest start that fits with the ellipsis behind it.
    const int ellipsis = PixelWidth(L"\u2026");
    int fit = 0;
    SIZE size{};
    GetTextExtentExPointW(measure_.Dc(), text.data(), int(text.size()), std::max(0, int(room) - ellipsis), &fit,
                          nullptr, &size);
    if (fit > 0 && text[size_t(fit - 1)] >= 0xD800 && text[size_t(fit - 1)] <= 0xDBFF) --fit;
    cut.assign(text.substr(0, size_t(std::max(0, fit))));
    cut += L'\u2026';
    text = cut;
    width = PixelWidth(text);
  }
  float x = box.X + padding;
  if (alignment == 1) x = box.X + (box.Width - float(width)) / 2;
  else if (alignment == 2) x = box.X + box.Width - padding - float(width);
  const int x0 = int(std::lround(x)), y0 = int(std::lround(box.Y));
  const int w = std::min(width, int(std::ceil(box.Width))) + 2, h = int(std::ceil(box.Height));
  if (scratch_.Width() < w || scratch_.Height() < h) {
    if (!scratch_.Create(std::max(w, scratch_.Width()), std::max(h, scratch_.Height()))) return;
  }
  HDC dc = scratch_.Dc();
  ClearPixels(scratch_, 0, 0, w, h);
  const SelectScope selected(dc, font_.get());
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

}  // namespace vb
