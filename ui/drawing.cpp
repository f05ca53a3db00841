#include "ui/drawing.h"

#include <algorithm>
#include <cmath>

namespace vb {

// n is the diameter of a corner, so its radius is n / 2. With X = 0, Width = 100 and n = 10 the
// right-hand squares start at 89 and end at 99.
void AddRoundedRect(Gdiplus::GraphicsPath& path, const Gdiplus::RectF& r, float n) {
  if (n <= 0) {
    path.AddRectangle(r);
    return;
  }
  const float right = r.X + r.Width - n - 1, bottom = r.Y + r.Height - n - 1;
  // The arcs must run clockwise from the top left: GDI+ joins each to the one before with a
  // straight line, which makes the top, right and bottom edges. CloseFigure adds the left one.
  path.AddArc(r.X, r.Y, n, n, 180, 90);
  path.AddArc(right, r.Y, n, n, 270, 90);
  path.AddArc(right, bottom, n, n, 0, 90);
  path.AddArc(r.X, bottom, n, n, 90, 90);
  path.CloseFigure();
}

void FillRounded(Gdiplus::Graphics& g, const Gdiplus::RectF& rect, float n, Argb colour) {
  Gdiplus::SolidBrush brush(GdiColor(colour));
  if (n <= 0) {
    g.FillRectangle(&brush, rect);
    return;
  }
  Gdiplus::GraphicsPath path;
  AddRoundedRect(path, rect, n);
  g.FillPath(&brush, &path);
}

void OutlineRounded(Gdiplus::Graphics& g, const Gdiplus::RectF& rect, float n, Argb colour) {
  Gdiplus::Pen pen(GdiColor(colour), 1);
  // Drawn here and not through the path, whose plain rectangle has the full width and height; the
  // one-pixel pen needs both reduced by one to stay inside.
  if (n <= 0) {
    g.DrawRectangle(&pen, rect.X, rect.Y, rect.Width - 1, rect.Height - 1);
    return;
  }
  Gdiplus::GraphicsPath path;
  AddRoundedRect(path, rect, n);
  g.DrawPath(&pen, &path);
}

void OutlineRect(Gdiplus::Graphics& g, const Gdiplus::RectF& rect, Argb colour, Gdiplus::DashStyle dash) {
  Gdiplus::Pen pen(GdiColor(colour), 1);
  pen.SetDashStyle(dash);
  // A one-pixel pen marks both end columns, so a width of 10 is drawn as 9 to cover pixels 0 to 9.
  g.DrawRectangle(&pen, rect.X, rect.Y, rect.Width - 1, rect.Height - 1);
}

// Alpha is ignored. The limit lies well above the middle: grey 128 and pure green (about 150)
// count as dark, yellow (about 226) as light.
bool IsDarkArgb(Argb argb) {
  const double r = (argb >> 16) & 255, gr = (argb >> 8) & 255, b = argb & 255;
  return 0.299 * r + 0.587 * gr + 0.114 * b < 192;
}

bool IsDarkColour(Colour colour) { return IsDarkArgb(ToArgb(colour)); }

// The size is rounded apart from the position, so a width stays the same wherever the rectangle
// stands: X 0.4 with width 10.4 becomes 0 and 10, although the true right edge is 10.8.
Gdiplus::RectF SnapRect(const Gdiplus::RectF& r) {
  return Gdiplus::RectF(std::round(r.X), std::round(r.Y), std::round(r.Width), std::round(r.Height));
}

std::wstring EllipsisFit(Gdiplus::Graphics& g, std::wstring_view text, const Gdiplus::Font* font,
                         const Gdiplus::StringFormat* format, float width) {
  if (!format || !font || text.empty() || format->GetTrimming() != Gdiplus::StringTrimmingEllipsisCharacter ||
      !(format->GetFormatFlags() & Gdiplus::StringFormatFlagsNoWrap)) {
    return {};
  }
  auto measure = [&](std::wstring_view t) {
    Gdiplus::RectF box;
    // Measured from a point, not in a rectangle, so the format has no width to trim against and
    // the full length comes back.
    g.MeasureString(t.data(), int(t.size()), font, Gdiplus::PointF(0, 0), format, &box);
    return box.Width;
  };
  if (measure(text) <= width + 0.5f) return {};
  // The longest start of the text that fits with the ellipsis behind it,
  // never splitting a surrogate pair.
  size_t lo = 0, hi = text.size();
  while (lo < hi) {
    // Rounding up keeps the search moving: with lo = 4 and hi = 5 it tries 5, whereas rounding
    // down would try 4 again forever. If nothing fits, lo stays 0 and the ellipsis alone is
    // returned.
    const size_t mid = (lo + hi + 1) / 2;
    std::wstring candidate(text.substr(0, mid));
    candidate += L'\u2026';
    if (measure(candidate) <= width + 0.5f) lo = mid;
    else hi = mid - 1;
  }
  // A high surrogate at the cut has lost its second half, so it goes too; the shorter text still
  // fits.
  if (lo > 0 && text[lo - 1] >= 0xD800 && text[lo - 1] <= 0xDBFF) --lo;
  std::wstring result(text.substr(0, lo));
  result += L'\u2026';
  return result;
}

float ScaleOf(const Gdiplus::Graphics& g) {
  Gdiplus::Matrix m;
  if (g.GetTransform(&m) != Gdiplus::Ok) return 1;
  float e[6] = {1, 0, 0, 1, 0, 0};
  m.GetElements(e);
  return e[0] > 0 ? e[0] : 1;
}

namespace {

bool ClosingMark(wchar_t c) {
  return std::wstring_view(L"！，。？、；：）」』】》〉”’…·%)]}!,.?;:").find(c) != std::wstring_view::npos;
}

bool OpeningMark(wchar_t c) { return std::wstring_view(L"（「『【《〈“‘([{").find(c) != std::wstring_view::npos; }

bool WordCharacter(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

// The end of the line that starts at `start` of `p`: as many characters as
// fit, then moved back to a word's start and past the punctuation rules.
size_t LineEnd(std::wstring_view p, size_t start, float width, const std::function<float(std::wstring_view)>& measure) {
  size_t lo = start + 1, hi = p.size();  // at least one character a line
  while (lo < hi) {
    const size_t mid = (lo + hi + 1) / 2;
    if (measure(p.substr(start, mid - start)) <= width) lo = mid;
    else hi = mid - 1;
  }
  size_t end = lo;
  if (end >= p.size()) return p.size();
  if (WordCharacter(p[end]) && WordCharacter(p[end - 1])) {
    const size_t space = p.substr(start, end - start).find_last_of(L' ');
    if (space != std::wstring_view::npos && space > 0) return start + space + 1;
  }
  const size_t fitted = end;
  auto markAtBreak = [&] { return ClosingMark(p[end]) || OpeningMark(p[end - 1]); };
  while (end - start >= 2 && markAtBreak()) --end;
  if (markAtBreak()) end = fitted;  // marks only: nothing to move down with them
  if (end - start >= 2 && p[end - 1] >= 0xD800 && p[end - 1] <= 0xDBFF) --end;  // a pair stays whole
  return end;
}

}  // namespace

std::vector<std::wstring> WrapLines(std::wstring_view text, float width,
                                    const std::function<float(std::wstring_view)>& measure) {
  std::vector<std::wstring> lines;
  for (size_t from = 0; from <= text.size();) {
    const size_t stop = std::min(text.find(L'\n', from), text.size());
    std::wstring_view paragraph = text.substr(from, stop - from);
    if (!paragraph.empty() && paragraph.back() == L'\r') paragraph.remove_suffix(1);
    if (paragraph.empty()) lines.emplace_back();
    for (size_t start = 0; start < paragraph.size();) {
      const size_t end = LineEnd(paragraph, start, width, measure);
      std::wstring_view line = paragraph.substr(start, end - start);
      while (line.size() > 1 && line.back() == L' ') line.remove_suffix(1);
      lines.emplace_back(line);
      start = end;
      while (start < paragraph.size() && paragraph[start] == L' ') ++start;
    }
    from = stop + 1;
  }
  return lines;
}

std::wstring WrappedText(Gdiplus::Graphics& g, std::wstring_view text, const Gdiplus::Font* font,
                         const Gdiplus::StringFormat* format, float width) {
  if (!font || text.empty() || !(width > 0)) return std::wstring(text);
  auto measure = [&](std::wstring_view t) {
    Gdiplus::RectF box;
    g.MeasureString(t.data(), int(t.size()), font, Gdiplus::PointF(0, 0), format, &box);
    return box.Width;
  };
  const std::vector<std::wstring> lines = WrapLines(text, width, measure);
  std::wstring joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += L'\n';
    joined += lines[i];
  }
  return joined;
}

void DrawCaption(Gdiplus::Graphics& g, const Gdiplus::RectF& rect, std::wstring_view text,
                 const Gdiplus::Font* font, Argb colour, const Gdiplus::StringFormat* format, int effect,
                 Argb effectColour) {
  if (text.empty() || !font) return;
  if (effectColour == 0) effectColour = IsDarkArgb(colour) ? ToArgb(0xFFFFFF, 85) : ToArgb(0, 75);
  const Gdiplus::RectF r = SnapRect(rect);
  const std::wstring fitted = EllipsisFit(g, text, font, format, r.Width);
  if (!fitted.empty()) text = fitted;
  const int length = int(text.size());
  if ((effect == kEffectHalo || effect == kEffectOutline) && r.Width > 0 && r.Height > 0) {
    // The glow is drawn at the scale of the text it lies under, so its
    // glyphs fall where the text's do.
    const float scale = ScaleOf(g);
    const int cw = int(r.Width) + 7, ch = int(r.Height) + 7;
    const int pw = scale == 1 ? cw : int(std::ceil(float(cw) * scale)), ph = scale == 1 ? ch : int(std::ceil(float(ch) * scale));
    Gdiplus::Bitmap canvas(pw, ph, PixelFormat32bppPARGB);
    {
      Gdiplus::Graphics cg(&canvas);
      if (scale != 1) cg.ScaleTransform(scale, scale);
      cg.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
      Gdiplus::SolidBrush brush(GdiColor(effectColour));
      static constexpr float kOffsets[5][2] = {{5, 4}, {3, 4}, {4, 3}, {4, 5}, {4, 4}};
      for (const auto& o : kOffsets) {
        cg.DrawString(text.data(), length, font, Gdiplus::RectF(o[0], o[1], r.Width, r.Height), format, &brush);
      }
    }
    const int factor = effect == kEffectHalo ? 3 : 1;
    const int sw = std::max(1, pw / factor), sh = std::max(1, ph / factor);
    Gdiplus::Bitmap small(sw, sh, PixelFormat32bppPARGB);
    {
      Gdiplus::Graphics sg(&small);
      sg.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBilinear);
      sg.SetCompositingQuality(Gdiplus::CompositingQualityGammaCorrected);
      sg.DrawImage(&canvas, Gdiplus::RectF(0, 0, float(sw), float(sh)), 0, 0, float(pw), float(ph),
                   Gdiplus::UnitPixel);
    }
    const Gdiplus::InterpolationMode old = g.GetInterpolationMode();
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBilinear);
    g.DrawImage(&small, Gdiplus::RectF(r.X - 4, r.Y - 4, float(cw), float(ch)), 0, 0, float(sw), float(sh),
                Gdiplus::UnitPixel);
    g.SetInterpolationMode(old);
  }
  Gdiplus::SolidBrush brush(GdiColor(colour));
  g.DrawString(text.data(), length, font, r, format, &brush);
}

std::unique_ptr<Gdiplus::ImageAttributes> OpacityAttributes(int opacity) {
  // Null means no change, and DrawImage accepts it as no attributes. Otherwise only the alpha
  // factor differs from identity: 51 gives 0.2, and negative values count as 0.
  if (opacity >= 255) return nullptr;
  Gdiplus::ColorMatrix m = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0},
                             {0, 0, 0, std::max(0, opacity) / 255.0f, 0}, {0, 0, 0, 0, 1}}};
  auto attributes = std::make_unique<Gdiplus::ImageAttributes>();
  attributes->SetColorMatrix(&m);
  return attributes;
}

void DrawNineGrid(Gdiplus::Graphics& g, Gdiplus::Image* image, const Gdiplus::RectF& source,
                  const Gdiplus::RectF& centre, const Gdiplus::RectF& destination, float density) {
  if (!image) return;
  // The borders in destination pixels.
  const float sl = (centre.X - source.X) / density, st = (centre.Y - source.Y) / density;
  const float sr = (source.X + source.Width - (centre.X + centre.Width)) / density;
  const float sb = (source.Y + source.Height - (centre.Y + centre.Height)) / density;
  const float sx[4] = {source.X, centre.X, centre.X + centre.Width, source.X + source.Width};
  const float sy[4] = {source.Y, centre.Y, centre.Y + centre.Height, source.Y + source.Height};
  const float dx[4] = {destination.X, destination.X + sl, destination.X + destination.Width - sr,
                       destination.X + destination.Width};
  const float dy[4] = {destination.Y, destination.Y + st, destination.Y + destination.Height - sb,
                       destination.Y + destination.Height};
  Gdiplus::ImageAttributes tile;
  tile.SetWrapMode(Gdiplus::WrapModeTileFlipXY);  // no dark seams at stretched edges
  // On a scaled surface every slice is stretched, and interpolation fades
  // its far edges too: each slice then reaches half a pixel beyond both of
  // its edges, clipped to its place, so no seam shows between slices.
  const bool scaled = ScaleOf(g) != 1;
  const float reach = scaled ? 1.0f : 0.5f;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const float w = dx[col + 1] - dx[col], h = dy[row + 1] - dy[row];
      const float srcW = sx[col + 1] - sx[col], srcH = sy[row + 1] - sy[row];
      if (w <= 0 || h <= 0 || srcW <= 0 || srcH <= 0) continue;
      const Gdiplus::RectF into(dx[col], dy[row], w, h);
      if (w == srcW && h == srcH && !scaled) {
        g.DrawImage(image, into, sx[col], sy[row], srcW, srcH, Gdiplus::UnitPixel, &tile);
        continue;
      }
      // A stretched slice starts half a pixel early, clipped to its own
      // place: some GDI+ versions leave the first column or row of a
      // stretched part of a picture uncovered, a seam the background shows
      // through.
      Gdiplus::Region clip;
      g.GetClip(&clip);
      g.SetClip(into, Gdiplus::CombineModeIntersect);
      g.DrawImage(image, Gdiplus::RectF(into.X - 0.5f, into.Y - 0.5f, w + reach, h + reach), sx[col], sy[row], srcW,
                  srcH, Gdiplus::UnitPixel, &tile);
      g.SetClip(&clip);
    }
  }
}

void DrawBorder(Gdiplus::Graphics& g, float w, float h, Argb border) {
  if (border == 0) return;
  const Gdiplus::RectF all(0, 0, w, h);
  // The small style numbers cannot clash with a visible colour, since as ARGB values their alpha
  // is 0.
  if (border == 1 || border == 2) {
    const Argb topLeft = border == 1 ? ToArgb(0, 160) : ToArgb(0xFFFFFF, 245);
    const Argb bottomRight = border == 1 ? ToArgb(0xFFFFFF, 245) : ToArgb(0, 168);
    // The names tell the edges, not the brightness: for the sunken style the top and left pen is
    // the black one.
    Gdiplus::Pen light(GdiColor(topLeft), 1), dark(GdiColor(bottomRight), 1);
    g.DrawLine(&light, 0.0f, 0.0f, w - 1, 0.0f);
    g.DrawLine(&light, 0.0f, 0.0f, 0.0f, h - 1);
    g.DrawLine(&dark, 0.0f, h - 1, w - 1, h - 1);
    g.DrawLine(&dark, w - 1, 0.0f, w - 1, h - 1);
  } else if (border == 3) {
    OutlineRect(g, all, ToArgb(0x646464, 255));
  } else if (border == 4) {
    OutlineRect(g, all, ToArgb(0, 120), Gdiplus::DashStyleDash);
  } else {
    OutlineRect(g, all, border);
  }
}

// Rectangles that merely touch do not overlap: one ending at 10 and one starting at 10 give false.
bool RectsOverlap(const Gdiplus::RectF& a, const Gdiplus::RectF& b) {
  constexpr float kTolerance = 1e-7f;
  return a.X < b.X + b.Width - kTolerance && b.X < a.X + a.Width - kTolerance &&
         a.Y < b.Y + b.Height - kTolerance && b.Y < a.Y + a.Height - kTolerance;
}

// Rounds outwards, so no partly covered pixel is lost: X 0.4 with width 10.2 becomes 0 to 11.
RECT ToRect(const Gdiplus::RectF& r) {
  return RECT{LONG(std::floor(r.X)), LONG(std::floor(r.Y)), LONG(std::ceil(r.X + r.Width)),
              LONG(std::ceil(r.Y + r.Height))};
}

}  // namespace vb
