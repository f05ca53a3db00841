#include "app/result_list.h"


namespace vb {

bool CreateResultList(HWND window, DuiListView& list, const ResultListPlace& place) {
  if (!list.Create(window, {.x = place.x, .y = place.y, .width = place.width, .height = place.height,
                            .viewMode = kListReport, .headerHidden = 1, .gridFlags = kGridRows,
                            .singleSelect = 1, .textColour = ToArgb(kRowText), .background = ToArgb(0x606060),
                            .border = 1})) {
    return false;
  }
  for (const ResultColumn& c : kResultColumns) {
    list.InsertColumn(0, c.title, {.width = c.width, .alignment = c.alignment});
  }
  if (place.rowIcons) list.SetImageLists({}, {}, place.rowIcons);
  list.TooltipOf([&list](int row, int column) {
    const std::string day = list.CellText(row, kColumnBlank);
    const std::string text = list.CellText(row, column);
    return day.empty() ? text : FilledRowTooltip(day, text);
  });
  return true;
}

std::string FilledRowTooltip(std::string_view day, std::string_view text) {
  return "本次页面获取失败，沿用" + std::string(day) + "采集的数据：" + std::string(text);
}

namespace {

// Grey for a row filled from the run history (its first cell, as the
// list reads it, holds a day).
void ColourRow(DuiListView& list, int row) {
  list.SetRowColour(row, ToArgb(list.CellText(row, kColumnBlank).empty() ? kRowText : kFilledRowText));
}

}  // namespace

int AppendListRow(DuiListView& list, const ResultRow& row) {
  const int index = list.AddRow();
  // List columns count from 1 and the row's array from 0, so column 1 takes row[0].
  for (int column = 1; column <= kColumnCount; ++column) {
    const std::string& text = row[size_t(column - 1)];
    if (!text.empty()) list.SetCellText(index, column, text);
  }
  return index;
}

void ResultListView::Update(const ResultTable& table) {
  if (table_ != &table) {
    table_ = &table;
    // The cells of the rows the list has, as of the table's clear it last
    // read: after a clear it has not taken yet they read empty.
    list_.SetCellSource([this](int row, int column, std::string& text) {
      table_->CellTextOf(cursor_.clears, row, column, text);
    });
  }
  const TableNews news = table.ReadNew(cursor_);
  if (news.cleared) list_.ClearRows();
  for (const int row : news.changed) {
    ColourRow(list_, row);
    list_.RedrawRow(row);
  }
  if (news.added == 0) return;
  int last = 0;
  for (int i = 0; i < news.added; ++i) {
    last = list_.AddRow();
    if (!list_.CellText(last, kColumnBlank).empty()) ColourRow(list_, last);
  }
  list_.EnsureVisible(last);
}

}  // namespace vb
