// The result table: the only store of collected data.
//
// A job appends one row per stock or record and writes its six text cells
// (1 empty, 2 market flag, 3 stock code, 4 data-number cell, 5 collected
// text, 6 "0.000"); the export reads them back. What a holder shows is what
// is exported. Rows and columns count from 1. The window's result list
// implements this with a real control; `MemoryTable` (memory_table.h) keeps
// the rows in memory for the console twin, the tests and the benchmarks.
// Texts are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace vb {

// Columns of a row.
inline constexpr int kColumnBlank = 1;       // always empty
inline constexpr int kColumnMarket = 2;      // market flag, "1" or "0"
inline constexpr int kColumnCode = 3;        // six-digit stock code
inline constexpr int kColumnDataNumber = 4;  // data-number cell
inline constexpr int kColumnText = 5;        // the collected text
inline constexpr int kColumnValue = 6;       // always "0.000"
inline constexpr int kColumnCount = 6;

class ResultTable {
 public:
  virtual ~ResultTable() = default;

  virtual void Clear() = 0;   // removes all rows
  virtual int AddRow() = 0;   // appends an empty row; returns its index (the new row count)
  // Sets one cell; rows or columns out of range are ignored.
  virtual void SetCellText(int row, int column, std::string_view text) = 0;
  // The text of one cell; empty out of range.
  virtual std::string GetCellText(int row, int column) const = 0;
  // The same text appended to `out`; a holder that keeps its texts
  // overrides it to append without a copy of its own (the export reads
  // every cell this way).
  virtual void AppendCellText(std::string& out, int row, int column) const { out += GetCellText(row, column); }
  virtual int RowCount() const = 0;
  virtual void EnsureVisible(int row) = 0;  // scrolls so that the row shows
  virtual void Redraw() = 0;                // repaints once after the last record
};

}  // namespace vb
