// ResultTable: the one store of collected rows, shared by the jobs, the
// export and whatever shows the rows.
//
// A row is six text cells (1 empty, 2 market flag, 3 stock code, 4
// data-number cell, 5 collected text, 6 "0.000"); a job builds a whole row
// and appends it in one step, so a reader never sees half a row. Rows are
// only appended (or all cleared), never changed. Rows and columns count
// from 1; texts are UTF-8.
//
// Any thread may use it: the window's job appends on its own thread while
// the window thread exports (`Rows` takes a copy of every row at once) and
// brings its list up to date (`ReadNew`, which hands each reader only what
// it has not seen). `SetChangedCallback` names who to tell of a change (the
// window's channel, app/job_channel.h); the console twin, the tests and the
// benchmarks need none. Scrolling and repainting belong to the view (the
// window's list, app/result_list.h), not to the table.
#pragma once

#include <array>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vb {

// Columns of a row.
inline constexpr int kColumnBlank = 1;       // always empty
inline constexpr int kColumnMarket = 2;      // market flag, "1" or "0"
inline constexpr int kColumnCode = 3;        // six-digit stock code
inline constexpr int kColumnDataNumber = 4;  // data-number cell
inline constexpr int kColumnText = 5;        // the collected text
inline constexpr int kColumnValue = 6;       // always "0.000"
inline constexpr int kColumnCount = 6;

// One row: cell c is element c - 1.
using ResultRow = std::array<std::string, kColumnCount>;

// A row from its four collected cells; the blank cell stays empty and the
// value cell is "0.000".
ResultRow MakeResultRow(std::string market, std::string code, std::string dataNumber, std::string text);

// Where a reader of the table stands: what it has seen.
struct TableCursor {
  unsigned clears = 0;  // the table's clear count when it last read
  int rows = 0;         // rows it has of those
};

class ResultTable {
 public:
  void Clear();                   // removes all rows
  int AppendRow(ResultRow row);   // appends a whole row; returns its index (the new row count)
  int RowCount() const;
  // The text of one cell; empty out of range.
  std::string GetCellText(int row, int column) const;
  // Every row, copied at one moment.
  std::vector<ResultRow> Rows() const;
  // The rows `cursor` has not seen appended to `rows`, and the cursor moved
  // past them; true when the table was cleared since (the reader drops
  // what it has first).
  bool ReadNew(TableCursor& cursor, std::vector<ResultRow>& rows) const;

  // Runs after every change, on the changing thread, outside the lock.
  void SetChangedCallback(std::function<void()> changed);

 private:
  void Changed();

  mutable std::mutex mutex_;
  std::vector<ResultRow> rows_;    // row i + 1 of the table; owned
  unsigned clears_ = 0;            // how often it was cleared
  std::function<void()> changed_;  // set before the rows are used from two threads
};

}  // namespace vb
