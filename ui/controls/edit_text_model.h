// EditTextModel: the text of an edit box (edit_box.h) split into lines.
//
// The text is kept as UTF-16, the form GDI+ lays out and measures, with
// "\r\n" between lines. Setting or inserting a text normalises it: every
// line feed without a carriage return before it becomes "\r\n", and a
// single-line model keeps only what comes before the first line break.
// Positions are (line, column): lines from 1, columns from 0 counted in
// UTF-16 units; the movement helpers step over a surrogate pair as one
// character, so a caret never stands between its halves.
//
// Layout() measures each line with the edit box's font and string format
// and keeps, per line, its rectangle and the x offset of every column, so
// the caret, the selection and mouse hits need no measuring of their own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/gdiplus.h"

namespace vb {

struct TextPosition {
  int line = 1;    // from 1
  int column = 0;  // UTF-16 units from the line start
  bool operator==(const TextPosition&) const = default;
  auto operator<=>(const TextPosition&) const = default;
};

// How a model draws and measures (set before Layout).
struct EditLayoutArgs {
  const Gdiplus::Font* font = nullptr;            // not owned
  const Gdiplus::StringFormat* format = nullptr;  // not owned
  float lineHeight = 15;                          // pixels per line
  std::wstring mask;                              // password mode: shown for each character; empty: the text
};

class EditTextModel {
 public:
  explicit EditTextModel(bool multiLine = false) : multiLine_(multiLine) { SplitLines(); }

  // The text normalised as the model keeps it.
  static std::wstring Normalise(std::wstring_view text, bool multiLine);

  void SetText(std::wstring_view text);
  const std::wstring& Text() const { return text_; }
  bool MultiLine() const { return multiLine_; }
  int LineCount() const { return int(lines_.size()); }
  bool IsValidLine(int line) const { return line >= 1 && line <= LineCount(); }
  std::wstring_view Line(int line) const;
  int LineLength(int line) const;

  // Offset into Text() of a position (clamped into the text), and back.
  size_t IndexOf(TextPosition p) const;
  TextPosition PositionOf(size_t index) const;
  // The position made valid: line and column inside the text, the column
  // not between the halves of a surrogate pair.
  TextPosition Clamp(TextPosition p) const;
  // One character before / after (crossing line ends in a multi-line
  // model); the same position at the start / end of the text.
  TextPosition Before(TextPosition p) const;
  TextPosition After(TextPosition p) const;
  TextPosition End() const { return {LineCount(), LineLength(LineCount())}; }

  // Text between two positions (in either order).
  std::wstring Range(TextPosition a, TextPosition b) const;
  // Removes the text between two positions; returns the earlier one.
  TextPosition Delete(TextPosition a, TextPosition b);
  // Inserts normalised text (single-line: up to its first line break) and
  // returns the position behind it.
  TextPosition Insert(TextPosition at, std::wstring_view text);

  // Measures every line; afterwards LineRect and ColumnX answer for it.
  void Layout(Gdiplus::Graphics& g, const EditLayoutArgs& args);
  // The line's rectangle relative to the text origin (x 0, y of the line).
  Gdiplus::RectF LineRect(int line) const;
  // x of a column boundary relative to the text origin.
  float ColumnX(TextPosition p) const;
  // The column of a line whose boundary lies nearest to x.
  int ColumnAt(int line, float x) const;
  // The widest line in pixels.
  float ContentWidth() const;
  float LineHeight() const { return layout_.lineHeight; }
  // What is drawn for a line (the mask repeated in password mode).
  std::wstring Shown(int line) const;
  // Draws the lines from `first` until one starts below `bottom`, with the
  // text origin at `origin`.
  void Draw(Gdiplus::Graphics& g, const Gdiplus::Brush& brush, Gdiplus::PointF origin, int first, float bottom) const;

 private:
  struct LineRecord {
    size_t start = 0;            // offset into text_
    size_t length = 0;           // UTF-16 units, without the line break
    Gdiplus::RectF rect;         // relative to the text origin
    std::vector<float> columnX;  // length + 1 boundaries
  };
  void SplitLines();
  bool InsidePair(int line, int column) const;

  bool multiLine_ = false;
  std::wstring text_;
  std::vector<LineRecord> lines_;  // at least one
  EditLayoutArgs layout_;
};

}  // namespace vb
