// MemoryTable: a `ResultTable` held in memory, with nothing to show.
//
// The console twin collects into it, and the tests and benchmarks read it
// back. `EnsureVisible` and `Redraw` do nothing.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "collect/result_table.h"

namespace vb {

class MemoryTable final : public ResultTable {
 public:
  using Row = std::array<std::string, kColumnCount>;

  void Clear() override { rows_.clear(); }
  int AddRow() override;
  void SetCellText(int row, int column, std::string_view text) override;
  std::string GetCellText(int row, int column) const override;
  void AppendCellText(std::string& out, int row, int column) const override;
  int RowCount() const override { return static_cast<int>(rows_.size()); }
  void EnsureVisible(int row) override {}
  void Redraw() override {}

  const std::vector<Row>& Rows() const { return rows_; }

 private:
  std::vector<Row> rows_;  // row i + 1 of the table; owned
};

}  // namespace vb
