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

bool ResultTable::ReadNew(TableCursor& cursor, std::vector<ResultRow>& rows) const {
  std::lock_guard lock(mutex_);
  const bool cleared = cursor.clears != clears_;
  if (cleared) cursor = {.clears = clears_, .rows = 0};
  rows.insert(rows.end(), rows_.begin() + cursor.rows, rows_.end());
  cursor.rows = int(rows_.size());
  return cleared;
}

void ResultTable::SetChangedCallback(std::function<void()> changed) { changed_ = std::move(changed); }

void ResultTable::Changed() {
  if (changed_) changed_();
}

}  // namespace vb
