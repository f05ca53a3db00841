// DuiMenuItem: one row of a popup menu (type code 20).
//
// DuiPopupMenu (popup_menu.h) creates one item control per entry of its list
// in the menu's own popup window and destroys them when the popup closes.
// An item draws itself as a separator line, or as a text with an optional
// picture (a check mark for a checked item) that lights up in the highlight
// colour under the mouse. Choosing an item (a click or its "&" accelerator,
// which the popup's message filter turns into a system character) closes the
// whole menu and then either sends the item's command to the menu's owner
// window as WM_COMMAND or calls the item's routine.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/controls/control.h"

namespace vb {

class DuiPopupMenu;

// Item states and kinds.
enum MenuItemState : int { kItemNormal = 0, kItemDisabled = -1, kItemChecked = 4, kItemHidden = 5 };
enum MenuItemKind : int { kItemCommand = 0, kItemSeparator = 1, kItemSubmenu = 2 };

// Window properties of a menu popup.
inline constexpr wchar_t kMenuRootProperty[] = L"Ex_DirectUI_Host";    // the popup that closes on a choice
inline constexpr wchar_t kMenuEventProperty[] = L"Ex_DirectUI_Event";  // handle of the owner control under the mouse
inline constexpr wchar_t kMenuSubProperty[] = L"Ex_DirectUI_Sub";      // open submenu of a menu window
inline constexpr wchar_t kMenuStripProperty[] = L"Ex_DirectUI_pWnd";   // strip colour (ARGB)
inline constexpr wchar_t kMenuActiveProperty[] = L"Ex_DirectUI_Act";   // handle of the item whose submenu is open

// One entry of a popup menu.
struct MenuItemRecord {
  std::wstring text;                // "&" marks the accelerator character
  std::string picture;              // image bytes; empty: none
  int state = kItemNormal;          // MenuItemState; other values are normal
  int kind = kItemCommand;          // MenuItemKind
  int sendsCommand = 0;             // non-zero: WM_COMMAND to the owner; zero: call the routine
  std::function<void()> routine;    // called when chosen (sendsCommand 0)
  int command = 0;                  // wParam of WM_COMMAND (sendsCommand non-zero)
  Argb textColour = ToArgb(0, 210);
  int textEffect = 0;               // caption effect (3 halo, 4 outline)
  Argb effectColour = 0;            // 0 automatic
  Argb highlightColour = 0;         // 0: the menu's skin colour at alpha 225
  std::shared_ptr<DuiPopupMenu> submenu;  // kind 2: the menu it opens (copies of the record share it)
};

// Hover time before a submenu opens, and before a branch left for another
// item is checked again.
inline constexpr int kSubmenuDelay = 500;     // ms
inline constexpr int kSubmenuRecheck = 300;   // ms

// The rows an item of this record takes in the popup: 22 for an ordinary
// item, 3 for a separator, 0 for a hidden one.
int MenuItemHeight(const MenuItemRecord& item);

// Closes the open submenu of a menu window (and its own submenus), brings
// the menu to the foreground and frees what the submenu made.
void CloseSubmenuOf(HWND menuWindow);

// A submenu item holds its submenu (a DuiPopupMenu of its own). Hovering it
// for 500 ms, clicking it, or Right or Enter while it is lit opens the
// submenu beside it; the item stays lit as the open branch (its handle is
// the menu window's "Ex_DirectUI_Act"). Hovering another item of the menu
// closes the branch again, as do Left and Escape in the submenu. A choice in
// any menu of the chain closes them all.
class DuiMenuItem : public DuiControl {
 public:
  DuiMenuItem() = default;
  ~DuiMenuItem() override;

  LRESULT OnEvent(int code, WPARAM wParam, LPARAM lParam) override;
  ControlHandle Create(ControlParent parent, float x, float y, float width, float height, const MenuItemRecord& item,
                       std::optional<int> visible = {});
  // A deep copy of the record; setting one repaints.
  MenuItemRecord Item(std::optional<MenuItemRecord> value = {});
  // state 0 normal, 1 hot.
  void Paint(std::optional<int> state = {});
  // Closes the menu and carries out the item (a separator does nothing).
  void Choose();
  // Opens the item's submenu beside it (a submenu item only; nothing when
  // the menu has a branch open already).
  void OpenSubmenu();
  // After a hover or a click: closes a branch the mouse has left for this
  // item and opens this item's submenu when it is lit; `atOnce` (a click)
  // opens it now, else the check comes again after kSubmenuRecheck.
  void HandleSubmenu(bool atOnce);
  // True while this item's submenu is open.
  bool BranchOpen() const;

  MenuItemRecord item;
  int paintState = 0;                             // 0 normal, 1 hot
  std::unique_ptr<Gdiplus::StringFormat> format;  // owned
  std::unique_ptr<Gdiplus::Bitmap> decodedPicture;  // owned: item.picture decoded
};

}  // namespace vb
