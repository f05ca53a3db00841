// The main window's result list: the DuiListView that shows every collected
// row, and ResultListTable, the ResultTable (collect/result_table.h) that
// the jobs and the export use on it.
//
// CreateResultList makes the list as the main window has it (780 x 360 at
// (10, 30), report mode, header hidden, horizontal grid lines only, light
// grey text on dark grey, sunken border, six columns of which the first and
// the last have no width) and gives it the row image list. ResultListTable
// holds no rows of its own: cells go to the list and are read back from
// it, so what the list shows is what is exported. Texts stay UTF-8. The
// list draws its rows once per display frame, so a job may add a row, set
// its six cells and scroll to it as often as it likes.
#pragma once

#include <string>
#include <string_view>

#include "collect/result_table.h"
#include "ui/controls/list_view.h"

namespace vb {

// One column of the result list: title, width in pixels, alignment (0 near,
// 1 centre).
struct ResultColumn {
  const char* title;
  int width;
  int alignment;
};
inline constexpr ResultColumn kResultColumns[kColumnCount] = {
    {"", 0, 0},         {"序号", 20, 1},      {"证券代码", 60, 1},
    {"证券名称", 40, 1}, {"建议价格", 655, 0}, {"最高涨幅", 0, 1},
};

// Where and how the main window shows its result list.
struct ResultListPlace {
  float x = 10, y = 30, width = 780, height = 360;  // host client pixels
  HIMAGELIST rowIcons = nullptr;                    // not owned; none: no row images
};

// Creates `list` on the window's host with the result list's look and
// columns; false when the window has no host.
bool CreateResultList(HWND window, DuiListView& list, const ResultListPlace& place = {});

class ResultListTable final : public ResultTable {
 public:
  explicit ResultListTable(DuiListView& list) : list_(list) {}

  void Clear() override { list_.ClearRows(); }
  int AddRow() override { return list_.AddRow(); }
  void SetCellText(int row, int column, std::string_view text) override { list_.SetCellText(row, column, text); }
  std::string GetCellText(int row, int column) const override;
  void AppendCellText(std::string& out, int row, int column) const override;
  int RowCount() const override { return list_.RowCount(); }
  void EnsureVisible(int row) override { list_.EnsureVisible(row); }
  void Redraw() override { list_.Redraw(); }

  DuiListView& List() const { return list_; }

 private:
  DuiListView& list_;  // not owned: the window's list
};

}  // namespace vb
