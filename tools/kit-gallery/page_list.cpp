#include "tools/kit-gallery/page_list.h"

#include <cstring>
#include <string>

#include "app/result_list.h"
#include "tools/sample-service/sample_universe.h"
#include "ui/surface.h"

namespace vb::gallery {
namespace {

constexpr int kRows = 10000;

// A 10 x 10 image list with one round, softly edged marker.
HIMAGELIST MakeRowIcons() {
  HIMAGELIST list = ImageList_Create(10, 10, ILC_COLOR32, 1, 0);
  if (!list) return nullptr;
  DibSurface marker;
  if (marker.Create(10, 10)) {
    Gdiplus::SolidBrush fill(GdiColor(ToArgb(0x30C0F0, 230)));
    marker.Graphics()->FillEllipse(&fill, 1.0f, 1.0f, 8.0f, 8.0f);
    GdiFlush();
    // The image list takes a bitmap that is not selected into a DC.
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 10, -10, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP copy = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (copy) {
      std::memcpy(bits, marker.Bits(), 10 * 10 * 4);
      ImageList_Add(list, copy, nullptr);
      DeleteObject(copy);
    }
  }
  return list;
}

}  // namespace

ListPageState::~ListPageState() {
  if (rowIcons) ImageList_Destroy(rowIcons);
}

std::unique_ptr<PageState> BuildListPage(Gallery& g, HWND w) {
  auto state = std::make_unique<ListPageState>();
  state->rowIcons = MakeRowIcons();
  state->results = Add<DuiListView>(g);
  CreateResultList(w, *state->results, {.x = 10, .y = 40, .rowIcons = state->rowIcons});
  ResultListTable table(*state->results);
  const SampleUniverse universe(kRows, 1);
  for (int i = 0; i < kRows; ++i) {
    const SampleStock& s = universe.stock(size_t(i));
    const int row = table.AddRow();
    table.SetCellText(row, kColumnMarket, s.market == "2" ? "0" : "1");
    table.SetCellText(row, kColumnCode, s.code);
    table.SetCellText(row, kColumnDataNumber, "空值");
    table.SetCellText(row, kColumnText, universe.MainBusiness(size_t(i)));
    table.SetCellText(row, kColumnValue, "0.000");
    if (i % 10 == 0) state->results->SetCellIcon(row, kColumnText, 0);
  }
  state->results->SelectedRow(3);

  Heading(g, w, 408, "跟随鼠标选择的列表（下拉列表的样子）");
  state->picker = Add<DuiListView>(g);
  state->picker->Create(w, {.x = 18, .y = 430, .width = 220, .height = 64, .headerHidden = 1, .gridFlags = 0,
                            .textColour = ToArgb(0, 220), .background = ToArgb(0xFFFFFF, 235)});
  state->picker->InsertColumn(0, "", {.width = 200});
  for (const char* item : {"同花顺 - 主营概念", "同花顺 - 主营业务", "同花顺 - 概念题材", "东  财 - 主控成本"}) {
    state->picker->AddRow({.text = item});
  }
  state->picker->HotTrack(1);
  state->picked = Add<DuiLabel>(g);
  state->picked->Create(w, {.x = 250, .y = 432, .width = 300, .height = 20, .text = "点击一行", .textColour = 0xFAFFFFFF});
  DuiLabel* picked = state->picked;
  state->picker->OnRowClick([picked](DuiControl*, DuiListView* list, int row, int, int) {
    picked->Text("选中：" + list->CellText(row));
  });
  return state;
}

}  // namespace vb::gallery
