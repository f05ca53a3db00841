/*
 * Fills a large result list with generated rows through the application's own list functions, and
 * sets up two small lists beneath it. The row icons are loaded first because the result list is
 * given their handle when it is created; they live in the page state so that they last beyond this
 * call. Of the three lists, only the hot-tracking one gets a handler here, which writes the
 * clicked row's text to the label beside it.
 */
#include "tools/kit-gallery/page_list.h"

#include <string>

#include "app/result_list.h"
#include "assets/resource_ids.h"
#include "tools/sample-service/sample_universe.h"

namespace vb::gallery {
namespace {

// Sizes the sample universe and bounds the fill loop, so each index asked for exists.
constexpr int kRows = 10000;

}  // namespace

std::unique_ptr<PageState> BuildListPage(Gallery& g, HWND w) {
  auto state = std::make_unique<ListPageState>();
  state->rowIcons.Create(16, 16);
  state->rowIcons.AddPicture(ResourceBytes(VB_IDR_SMALL_ICON_PNG));
  state->results = Add<DuiListView>(g);
  CreateResultList(w, *state->results, {.x = 10, .y = 40, .rowIcons = state->rowIcons.Handle()});
  const SampleUniverse universe(kRows, 1);
  for (int i = 0; i < kRows; ++i) {
    const SampleStock& s = universe.stock(size_t(i));
    // Market "2" is passed on as "0" and any other as "1", so the row does not carry the sample's
    // own market value.
    const int row = AppendListRow(*state->results, MakeResultRow(s.market == "2" ? "0" : "1", s.code, "空值",
                                                                 universe.MainBusiness(size_t(i))));
    // Uses the row number the list returned, not i. Rows made from 0, 10, 20 and so on get the
    // icon, 1,000 in all.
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
  state->checks = Add<DuiListView>(g);
  state->checks->Create(w, {.x = 560, .y = 430, .width = 222, .height = 64, .headerHidden = 1,
                            .singleSelect = 0, .checkBoxes = 1, .textColour = ToArgb(0, 220),
                            .background = ToArgb(0xFFFFFF, 235)});
  state->checks->InsertColumn(0, "", {.width = 200});
  for (const char* item : {"沪市", "深市", "创业板"}) state->checks->AddRow({.text = item});
  state->checks->SetChecked(1, true);
  // The checked row and the selected row differ, so the two states can be told apart on the page.
  state->checks->AddToSelection(2);
  return state;
}

}  // namespace vb::gallery
