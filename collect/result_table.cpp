/*
 * Keeps the rows under one mutex, together with a count of clears and a log of which row each cell
 * change touched. A writer updates these inside the lock and runs the callback once the lock is
 * released, so the callback may read the table without deadlock. A reader copies what it needs
 * under the same lock; `ReadNew` compares the reader's cursor with all three to find what is new.
 */
#include "collect/result_table.h"

#include <utility>

namespace vb {

ResultRow MakeResultRow(std::string market, std::string code, std::string dataNumber, std::string text) {
  return {std::string(), std::move(market), std::move(code), std::move(dataNumber), std::move(text), "0.000"};
}

void ResultTable::Clear() {
  {
    std::lock_guard lock(mutex_);
    rows_.clear();
    changedRows_.clear();
    ++clears_;
  }
  Changed();
}

int ResultTable::AppendRow(ResultRow row) {
  int count = 0;
  {
    std::lock_guard lock(mutex_);
    rows_.push_back(std::move(row));
    count = int(rows_.size());
  }
  Changed();
  return count;
}

void ResultTable::SetCellText(int row, int column, std::string_view text) {
  {
    std::lock_guard lock(mutex_);
    if (row < 1 || row > int(rows_.size()) || column < 1 || column > kColumnCount) return;
    rows_[size_t(row - 1)][size_t(column - 1)] = text;
    changedRows_.push_back(row);
  }
  Changed();
}

int ResultTable::RowCount() const {
  std::lock_guard lock(mutex_);
  return int(rows_.size());
}

std::string ResultTable::GetCellText(int row, int column) const {
  std::lock_guard lock(mutex_);
  if (row < 1 || row > int(rows_.size()) || column < 1 || column > kColumnCount) return {};
  return rows_[size_t(row - 1)][size_t(column - 1)];
}

std::vector<ResultRow> ResultTable::Rows() const {
  std::lock_guard lock(mutex_);
  return rows_;
}

TableNews ResultTable::ReadNew(TableCursor& cursor) const {
  TableNews news;
  std::lock_guard lock(mutex_);
  news.cleared = cursor.clears != clears_;
  // A clear empties the rows and the log, so the old positions could point past their ends; from
  // zero, every present row arrives as added.
  if (news.cleared) cursor = {.clears = clears_};
  for (size_t i = cursor.changes; i < changedRows_.size(); ++i) {
    const int row = changedRows_[i];
    if (row > cursor.rows) continue;  // the reader gets it whole with the new rows
    bool listed = false;
    for (const auto& [index, cells] : news.changed) listed = listed || index == row;
    // The row is copied as it is now, so two changes to row 3 give one entry with the final text.
    if (!listed) news.changed.emplace_back(row, rows_[size_t(row - 1)]);
  }
  cursor.changes = changedRows_.size();
  news.added.assign(rows_.begin() + cursor.rows, rows_.end());
  cursor.rows = int(rows_.size());
  return news;
}

void ResultTable::SetChangedCallback(std::function<void()> changed) { changed_ = std::move(changed); }

void ResultTable::Changed() {
  if (changed_) changed_();
}

}  // namespace vb
