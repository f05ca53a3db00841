/*
 * Holds the text of an edit control as one UTF-16 string plus a table of lines, and converts
 * between string indexes, line/column positions and pixel offsets. Lines count from 1 and columns
 * from 0, in UTF-16 units. Each edit changes the string and rebuilds the whole line table, which
 * zeroes the measured column offsets, so a layout pass has to follow before pixel queries mean
 * anything. That pass also stores its arguments, which drawing reads later, so the font and format
 * it was given must outlive the drawing.
 */
#include "ui/controls/edit_text_model.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace vb {
namespace {

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Length of the character starting at `at` (2 for a surrogate pair).
size_t CharLength(std::wstring_view s, size_t at) {
  // An unpaired surrogate counts as a character of length 1, so loops that step by this length
  // still advance over malformed text.
  return (at + 1 < s.size() && IsHighSurrogate(s[at]) && IsLowSurrogate(s[at + 1])) ? 2 : 1;
}

// GDI+ measures at most this many character ranges per call.
constexpr int kRangesPerCall = 32;

}  // namespace

// Turns a lone LF into CR LF, the only line break SplitLines recognises; an existing CR LF stays
// as it is and a lone CR remains an ordinary character. In single-line mode everything from the
// first break on is dropped, so "a\nb" becomes "a".
std::wstring EditTextModel::Normalise(std::wstring_view text, bool multiLine) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L'\n' && (i == 0 || text[i - 1] != L'\r')) {
      out += L"\r\n";
    } else {
      out += c;
    }
  }
  if (!multiLine) {
    const size_t cut = out.find(L"\r\n");
    if (cut != std::wstring::npos) out.resize(cut);
  }
  return out;
}

void EditTextModel::SetText(std::wstring_view text) {
  text_ = Normalise(text, multiLine_);
  SplitLines();
}

// There is at least one line, even for empty text, and text ending in a break gets an empty last
// line. For "ab\r\ncd" the records are start 0, length 2 and start 4, length 2: the break belongs
// to neither line.
void EditTextModel::SplitLines() {
  lines_.clear();
  size_t start = 0;
  while (true) {
    const size_t end = text_.find(L"\r\n", start);
    LineRecord line;
    line.start = start;
    line.length = (end == std::wstring::npos ? text_.size() : end) - start;
    // One entry more than the line has units, because a caret can also stand after the last one.
    line.columnX.assign(line.length + 1, 0.0f);
    lines_.push_back(std::move(line));
    if (end == std::wstring::npos) break;
    start = end + 2;
  }
}

std::wstring_view EditTextModel::Line(int line) const {
  if (!IsValidLine(line)) return {};
  const LineRecord& r = lines_[size_t(line - 1)];
  return std::wstring_view(text_).substr(r.start, r.length);
}

int EditTextModel::LineLength(int line) const { return IsValidLine(line) ? int(lines_[size_t(line - 1)].length) : 0; }

bool EditTextModel::InsidePair(int line, int column) const {
  const std::wstring_view s = Line(line);
  return column > 0 && size_t(column) < s.size() && IsHighSurrogate(s[size_t(column) - 1]) &&
         IsLowSurrogate(s[size_t(column)]);
}

// The line is settled first because the column's range depends on it. A column between the halves
// of a surrogate pair moves left to the start of the pair, so edits made through IndexOf can't
// split one.
TextPosition EditTextModel::Clamp(TextPosition p) const {
  p.line = std::clamp(p.line, 1, LineCount());
  p.column = std::clamp(p.column, 0, LineLength(p.line));
  if (InsidePair(p.line, p.column)) --p.column;
  return p;
}

size_t EditTextModel::IndexOf(TextPosition p) const {
  p = Clamp(p);
  return lines_[size_t(p.line - 1)].start + size_t(p.column);
}

TextPosition EditTextModel::PositionOf(size_t index) const {
  index = std::min(index, text_.size());
  for (int i = LineCount(); i >= 1; --i) {
    const LineRecord& r = lines_[size_t(i - 1)];
    if (index >= r.start) return Clamp({i, int(std::min(index - r.start, r.length))});
  }
  return {1, 0};
}

// At column 0 this steps to the end of the previous line, so the range between the two positions
// is exactly the CR LF, and deleting it joins the lines. At the start of the text the position
// comes back unchanged.
TextPosition EditTextModel::Before(TextPosition p) const {
  p = Clamp(p);
  if (p.column > 0) {
    p.column -= 1;
    if (InsidePair(p.line, p.column)) --p.column;
    return p;
  }
  if (p.line > 1) return {p.line - 1, LineLength(p.line - 1)};
  return p;
}

TextPosition EditTextModel::After(TextPosition p) const {
  p = Clamp(p);
  if (p.column < LineLength(p.line)) {
    p.column += int(CharLength(Line(p.line), size_t(p.column)));
    return p;
  }
  if (p.line < LineCount()) return {p.line + 1, 0};
  return p;
}

std::wstring EditTextModel::Range(TextPosition a, TextPosition b) const {
  size_t from = IndexOf(a), to = IndexOf(b);
  if (from > to) std::swap(from, to);
  return text_.substr(from, to - from);
}

// The ends may come in either order. The text before the lower index is untouched, so that index
// is still valid after the erase and becomes the returned position.
TextPosition EditTextModel::Delete(TextPosition a, TextPosition b) {
  size_t from = IndexOf(a), to = IndexOf(b);
  if (from > to) std::swap(from, to);
  text_.erase(from, to - from);
  SplitLines();
  return PositionOf(from);
}

// Returns the position just after the inserted text, counted with the normalised piece, since
// Normalise may have lengthened it or cut it short.
TextPosition EditTextModel::Insert(TextPosition at, std::wstring_view text) {
  const std::wstring piece = Normalise(text, multiLine_);
  const size_t index = IndexOf(at);
  text_.insert(index, piece);
  SplitLines();
  return PositionOf(index + piece.size());
}

std::wstring EditTextModel::Shown(int line) const {
  const std::wstring_view s = Line(line);
  if (layout_.mask.empty()) return std::wstring(s);
  std::wstring shown;
  // One mask per character, not per unit, so a surrogate pair shows as a single mask.
  for (size_t i = 0; i < s.size(); i += CharLength(s, i)) shown += layout_.mask;
  return shown;
}

void EditTextModel::Layout(Gdiplus::Graphics& g, const EditLayoutArgs& args) {
  // Stored before the loop because Shown takes the mask from here.
  layout_ = args;
  // Works on a copy because setting measurable ranges changes the format object, and the caller's
  // is also the one used for drawing.
  std::unique_ptr<Gdiplus::StringFormat> measuring(args.format ? args.format->Clone() : nullptr);
  const Gdiplus::RectF room(0, 0, 100000, 1000);
  // Where a character's box starts: the format's leading space.
  float lead = 0;
  if (args.font && measuring) {
    Gdiplus::CharacterRange first(0, 1);
    measuring->SetMeasurableCharacterRanges(1, &first);
    Gdiplus::Region region;
    if (g.MeasureCharacterRanges(L"x", 1, args.font, room, measuring.get(), 1, &region) == Gdiplus::Ok) {
      Gdiplus::RectF box;
      region.GetBounds(&box, &g);
      lead = box.X;
    }
  }
  for (int n = 1; n <= LineCount(); ++n) {
    LineRecord& r = lines_[size_t(n - 1)];
    const std::wstring_view s = Line(n);
    const std::wstring shown = Shown(n);
    // Right edge of every character of the shown text, by its end.
    std::vector<float> edge(shown.size() + 1, lead);
    if (args.font && measuring && !shown.empty()) {
      std::vector<Gdiplus::CharacterRange> ranges;
      for (size_t i = 0; i < shown.size(); i += CharLength(shown, i)) {
        ranges.emplace_back(int(i), int(CharLength(shown, i)));
      }
      // A line of 70 characters is measured in batches of 32, 32 and 6. The whole line is passed
      // each time because the ranges are offsets into it.
      for (size_t from = 0; from < ranges.size(); from += kRangesPerCall) {
        const int count = int(std::min<size_t>(kRangesPerCall, ranges.size() - from));
        measuring->SetMeasurableCharacterRanges(count, &ranges[from]);
        Gdiplus::Region regions[kRangesPerCall];
        if (g.MeasureCharacterRanges(shown.c_str(), int(shown.size()), args.font, room, measuring.get(), count,
                                     regions) != Gdiplus::Ok) {
          // The unmeasured characters keep the starting value, and the pass below then raises them
          // to the last measured edge.
          break;
        }
        for (int k = 0; k < count; ++k) {
          Gdiplus::RectF box;
          regions[k].GetBounds(&box, &g);
          const Gdiplus::CharacterRange& range = ranges[from + size_t(k)];
          edge[size_t(range.First + range.Length)] = box.X + box.Width;
        }
      }
      // A character GDI+ gave no box (a control character) ends where the one before did.
      for (size_t i = 1; i < edge.size(); ++i) edge[i] = std::max(edge[i], edge[i - 1]);
    }
    // Columns of the text to positions in the shown text.
    r.columnX.assign(r.length + 1, lead);
    size_t shownAt = 0;
    for (size_t i = 0; i < s.size();) {
      const size_t len = CharLength(s, i);
      shownAt += layout_.mask.empty() ? len : layout_.mask.size();
      // Both units of a pair get the pair's right edge. With the mask "*", a pair followed by "a"
      // gives columns 1 and 2 the edge of the first star and column 3 that of the second.
      for (size_t k = 1; k <= len; ++k) r.columnX[i + k] = edge[std::min(shownAt, edge.size() - 1)];
      i += len;
    }
    r.rect = Gdiplus::RectF(0, float(n - 1) * args.lineHeight, r.columnX.back(), args.lineHeight);
  }
}

Gdiplus::RectF EditTextModel::LineRect(int line) const {
  return IsValidLine(line) ? lines_[size_t(line - 1)].rect : Gdiplus::RectF();
}

float EditTextModel::ColumnX(TextPosition p) const {
  p = Clamp(p);
  return lines_[size_t(p.line - 1)].columnX[size_t(p.column)];
}

// Picks the character boundary nearest to x, stepping with After so it never lands inside a pair.
// A tie keeps the left one: with boundaries at 0, 10 and 20, x = 15 gives column 1 and x = 16
// gives column 2.
int EditTextModel::ColumnAt(int line, float x) const {
  if (!IsValidLine(line)) return 0;
  const std::vector<float>& xs = lines_[size_t(line - 1)].columnX;
  int best = 0;
  float bestDistance = std::fabs(xs[0] - x);
  for (TextPosition p{line, 0}; p.column < LineLength(line);) {
    p = After(p);
    const float d = std::fabs(xs[size_t(p.column)] - x);
    if (d < bestDistance) {
      best = p.column;
      bestDistance = d;
    }
  }
  return best;
}

float EditTextModel::ContentWidth() const {
  float widest = 0;
  for (const LineRecord& r : lines_) widest = std::max(widest, r.columnX.back());
  return widest;
}

void EditTextModel::Draw(Gdiplus::Graphics& g, const Gdiplus::Brush& brush, Gdiplus::PointF origin, int first,
                         float bottom) const {
  if (!layout_.font) return;
  for (int n = std::max(1, first); n <= LineCount(); ++n) {
    const float y = origin.Y + float(n - 1) * layout_.lineHeight;
    if (y > bottom) break;
    const std::wstring shown = Shown(n);
    if (shown.empty()) continue;
    g.DrawString(shown.c_str(), int(shown.size()), layout_.font, Gdiplus::PointF(origin.X, y), layout_.format, &brush);
  }
}

}  // namespace vb
