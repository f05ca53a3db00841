// The main window's result list: the DuiListView that shows the collected
// rows, and ResultListView, which brings it up to the result table.
//
// The rows live in the result table (collect/result_table.h), which the
// jobs write and the export reads; the list keeps no copy of their texts
// but draws them from the table as its cell source. `Update`, on the window
// thread, adds the rows the list lacks, marks the rows whose cells changed
// (a retried page, a row filled from the run history, drawn grey with its
// day in the tooltip) and scrolls the newest row into view.
#pragma once

#include "collect/result_table.h"
#include <string>
#include <string_view>

#include "ui/controls/list_view.h"

namespace vb {

// One column of the result list: title, width in pixels, alignment (0 near,
// 1 centre).
struct ResultColumn {
  const char* title;
  int width;
  int alignment;
};
// The text colour of a row filled from the run history, and of the others.
inline constexpr Colour kFilledRowText = 0xA8A8A8;
inline constexpr Colour kRowText = 0xECECEC;

// The tooltip of a row filled from the run history (its first cell holds
// the day the text was last seen).
std::string FilledRowTooltip(std::string_view day, std::string_view text);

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
// columns (report mode, header hidden, horizontal grid lines only, light
// grey text on dark grey, sunken border, six columns of which the first and
// the last have no width) and the row images; false when the window has no
// host.
bool CreateResultList(HWND window, DuiListView& list, const ResultListPlace& place = {});

// Appends one row to a list that holds its own cells (the kit gallery's);
// its empty cells are left unset. Returns the list's new row.
int AppendListRow(DuiListView& list, const ResultRow& row);

class ResultListView {
 public:
  explicit ResultListView(DuiListView& list) : list_(list) {}

  // Window thread: the list gets the rows of `table` it lacks; the first
  // call makes `table` the list's cell source, which it stays.
  void Update(const ResultTable& table);

 private:
  DuiListView& list_;                  // not owned: the window's list
  const ResultTable* table_ = nullptr;  // not owned: the source of the list's cells
  TableCursor cursor_;                 // what the list has of the table
};

}  // namespace vb
