/*
 * Stores each cell as a string in a vector of fixed-size rows; rows and columns count from 1, and
 * cells outside the table are skipped.
 */
#include "collect/memory_table.h"

namespace vb {

int MemoryTable::AddRow() {
  rows_.emplace_back();
  // The size after the append is the new row's 1-based number.
  return static_cast<int>(rows_.size());
}

void MemoryTable::SetCellText(int row, int column, std::string_view text) {
  if (row < 1 || row > RowCount() || column < 1 || column > kColumnCount) return;
  rows_[row - 1][column - 1].assign(text);
}

std::string MemoryTable::GetCellText(int row, int column) const {
  if (row < 1 || row > RowCount() || column < 1 || column > kColumnCount) return {};
  return rows_[row - 1][column - 1];
}

void MemoryTable::AppendCellText(std::string& out, int row, int column) const {
  if (row < 1 || row > RowCount() || column < 1 || column > kColumnCount) return;
  out += rows_[row - 1][column - 1];
}

}  // namespace vb
