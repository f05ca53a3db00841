// The gallery page of the kit's input controls: a button that opens a popup
// menu with every item kind and state (a submenu too), edit boxes in each mode and the main
// window's two combo boxes and an editable one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/kit-gallery/gallery.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/popup_menu.h"

namespace vb::gallery {

struct InputPageState : PageState {
  DuiPopupMenu menu;               // a separator, a disabled and a checked item, accelerators, a submenu
  std::shared_ptr<DuiPopupMenu> sizes = std::make_shared<DuiPopupMenu>();  // owned with the menu: its submenu
  DuiButton* menuButton = nullptr;  // not owned: opens the menu beside itself
  int menuChoices = 0;             // items chosen so far
  std::string lastChoice;          // UTF-8 caption of the last item chosen
  // Not owned: one box per input mode (normal, read-only, password,
  // integer, decimal), single-line and multi-line.
  std::vector<DuiEditBox*> singleLine, multiLine;
  // Not owned: the main window's two selectors (the data number is disabled
  // while the first data kind is chosen) and an editable combo box.
  DuiComboBox* kinds = nullptr;
  DuiComboBox* numbers = nullptr;
  DuiComboBox* editable = nullptr;
};

std::unique_ptr<PageState> BuildInputPage(Gallery& g, HWND window);

}  // namespace vb::gallery
