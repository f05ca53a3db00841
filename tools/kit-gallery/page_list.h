// The list-view page of the kit gallery: the main window's result list with
// 10,000 rows (780 x 360, header hidden, horizontal grid lines, light grey
// text on dark grey, every tenth row with the image list's row icon), and a small
// hot-tracking list like a drop-down's, whose clicks show in a label, and a
// list with check boxes and multiple selection.
#pragma once

#include <memory>

#include "tools/kit-gallery/gallery.h"
#include "ui/controls/image_list.h"
#include "ui/controls/list_view.h"

namespace vb::gallery {

struct ListPageState : PageState {
  DuiListView* results = nullptr;  // not owned: the result list
  DuiListView* picker = nullptr;   // not owned: the hot-tracking list
  DuiLabel* picked = nullptr;      // not owned: the last row clicked in the picker
  DuiListView* checks = nullptr;   // not owned: rows with check boxes, multiple selection
  DuiImageList rowIcons;           // the program's small icon, 16 x 16
};

std::unique_ptr<PageState> BuildListPage(Gallery& g, HWND window);

}  // namespace vb::gallery
