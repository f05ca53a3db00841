// ResultTable: the one store of collected rows, shared by the jobs, the
// export and whatever shows the rows.
//
// A row is six text cells (1 empty, 2 market flag, 3 stock code, 4
// data-number cell, 5 collected text, 6 "0.000"); a job builds a whole row
// and appends it in one step, so a reader never sees half a row. After
// that only one cell of a row may change, in one step (the retry pass
// fills the text of a row whose page failed), or all rows are cleared.
// Rows and columns count from 1; texts are UTF-8.
// Its storage and its readers on other threads are told at the class.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/slim_sync.h"

namespace vb {

// Columns of a row.
inline constexpr int kColumnBlank = 1;       // always empty
inline constexpr int kColumnMarket = 2;      // market flag, "1" or "0"
inline constexpr int kColumnCode = 3;        // six-digit stock code
inline constexpr int kColumnDataNumber = 4;  // data-number cell
inline constexpr int kColumnText = 5;        // the collected text
inline constexpr int kColumnValue = 6;       // always "0.000"
inline constexpr int kColumnCount = 6;
// The text of the value cell of every row.
inline constexpr std::string_view kValueCell = "0.000";

// One row: cell c is element c - 1.
using ResultRow = std::array<std::string, kColumnCount>;
// The same cells as texts held elsewhere, for appending without copies of
// one's own.
using ResultRowView = std::array<std::string_view, kColumnCount>;

// A row from its four collected cells; the blank cell stays empty and the
// value cell is "0.000".
ResultRow MakeResultRow(std::string market, std::string code, std::string dataNumber, std::string text);

// Where a reader of the table stands: what it has seen.
struct TableCursor {
  unsigned clears = 0;  // the table's clear count when it last read
  int rows = 0;         // rows it has of those
  size_t changes = 0;   // cell changes it has seen since the clear
};

// Rows copied out in one piece (ResultTable::CopyRows): their texts one
// after the other, and each row's cells as views into them. Kept from one
// batch to the next, it allocates nothing once it has grown.
struct RowBatch {
  std::string texts;
  std::vector<ResultRowView> rows;
};

// What a reader has not seen yet.
struct TableNews {
  bool cleared = false;      // the table was cleared: drop every row first
  std::vector<int> changed;  // rows it had whose cells changed, each once
  int added = 0;             // rows after those it had (they are cursor.rows - added + 1 ...)
};

// The texts of a row lie one after the other in large blocks that the
// table owns (a hundred thousand rows are a few thousand allocations, not
// six hundred thousand strings), beside a small record of where each cell
// ends. Appending copies the caller's texts straight into a block, so a job
// that builds its texts in buffers of its own allocates nothing per row. A
// changed cell stores its row anew and leaves the old bytes until the next
// clear.
//
// Any thread may use it: the window's job appends on its own thread while
// the window thread exports (`RowsFrom` copies a batch of rows at one
// moment) and brings its list up to date (`ReadNew`, which tells each
// reader only what it has not seen: a clear, rows it has whose cells
// changed, how many rows are new). The list draws its visible rows from
// the table itself (`CellTextOf`), so the rows are held once.
// `SetChangedCallback` names who to tell of a change (the window's channel,
// app/job_channel.h); the console twin, the tests and the benchmarks need
// none. Scrolling and repainting belong to the view (the window's list,
// app/result_list.h), not to the table.
class ResultTable {
 public:
  void Clear();                   // removes all rows
  int AppendRow(const ResultRow& row);  // appends a whole row; returns its index (the new row count)
  int AppendRow(const ResultRowView& row);
  // Changes one cell of a row; rows or columns out of range are ignored.
  void SetCellText(int row, int column, std::string_view text);
  int RowCount() const;
  // The text of one cell; empty out of range.
  std::string GetCellText(int row, int column) const;
  // Every row, copied at one moment.
  std::vector<ResultRow> Rows() const;
  // Up to `count` rows from row `first` on, copied at one moment (fewer
  // past the end), so a reader of many rows holds a few of them at a time.
  std::vector<ResultRow> RowsFrom(int first, int count) const;
  // The same rows into `batch` (emptied first): one copy of their texts,
  // no string per cell.
  void CopyRows(int first, int count, RowBatch& batch) const;
  // What `cursor` has not seen; the cursor is moved past it.
  TableNews ReadNew(TableCursor& cursor) const;
  // The text of one cell into `text` for a reader whose cursor was last
  // moved at the table's clear count `clears`: empty when the table was
  // cleared since (that reader's rows are gone) or out of range.
  void CellTextOf(unsigned clears, int row, int column, std::string& text) const;

  // Runs after every change, on the changing thread, outside the lock.
  void SetChangedCallback(std::function<void()> changed);

 private:
  // Where the texts of one row lie: one after the other from `texts`, cell
  // c ending at ends[c - 1].
  struct StoredRow {
    const char* texts = nullptr;  // in one of blocks_
    std::array<uint32_t, kColumnCount> ends{};
    std::string_view Cell(int column) const;  // 1-based
  };
  void Changed();
  StoredRow Store(const ResultRowView& row);  // under the lock
  static ResultRow RowOf(const StoredRow& stored);

  mutable SlimLock mutex_;
  std::vector<StoredRow> rows_;    // row i + 1 of the table
  std::vector<std::unique_ptr<char[]>> blocks_;  // owned: the texts of the rows
  char* blockNext_ = nullptr;      // the first free byte of the last block
  size_t blockFree_ = 0;           // bytes free from there
  unsigned clears_ = 0;            // how often it was cleared
  std::vector<int> changedRows_;   // the row of every cell change since the last clear, in order
  std::function<void()> changed_;  // set before the rows are used from two threads
};

}  // namespace vb
