#include "app/result_list.h"

namespace vb {

bool CreateResultList(HWND window, DuiListView& list, const ResultListPlace& place) {
  if (!list.Create(window, {.x = place.x, .y = place.y, .width = place.width, .height = place.height,
                            .viewMode = kListReport, .headerHidden = 1, .gridFlags = kGridRows,
                            .singleSelect = 1, .textColour = ToArgb(0xECECEC), .background = ToArgb(0x606060),
                            .border = 1})) {
    return false;
  }
  for (const ResultColumn& c : kResultColumns) {
    list.InsertColumn(0, c.title, {.width = c.width, .alignment = c.alignment});
  }
  if (place.rowIcons) list.SetImageLists({}, {}, place.rowIcons);
  return true;
}

std::string ResultListTable::GetCellText(int row, int column) const {
  const std::string* text = list_.CellTextRef(row, column);
  return text ? *text : std::string();
}

void ResultListTable::AppendCellText(std::string& out, int row, int column) const {
  if (const std::string* text = list_.CellTextRef(row, column)) out += *text;
}

}  // namespace vb
