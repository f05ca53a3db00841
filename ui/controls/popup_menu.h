// DuiPopupMenu: a list of menu items that pops up as a skinned, topmost
// popup window of its own and runs a modal message loop until it closes.
//
// The menu object itself is not a control: it keeps the item records and,
// while it is up, the popup window, its DuiHostWindow and one DuiMenuItem
// (menu_item.h) per visible item, all of which it frees when the popup
// closes. It pops up at a screen point (the mouse by default) or beside an
// owner window level with the owner host's focused control, turning left
// and up to stay inside the work area (ui/host/popup.h). PopupPrefilter
// closes it on Escape or when another window is activated and turns key
// presses into accelerators. A chosen item sends WM_COMMAND to the owner
// window (lParam: the owner's control that was under the mouse) or calls
// its routine. EditMenu() is the shared context menu of the text fields.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/controls/menu_item.h"
#include "ui/host/host_window.h"
#include "ui/host/popup.h"

namespace vb {

// Optional parts of a new item (see MenuItemRecord for their defaults).
struct MenuItemArgs {
  std::optional<std::string> picture;  // image bytes
  std::optional<int> state;            // MenuItemState
  std::optional<int> kind;             // MenuItemKind
  std::optional<int> sendsCommand;
  std::function<void()> routine;
  std::optional<int> command;
  std::optional<Argb> textColour;
  std::optional<int> textEffect;
  std::optional<Argb> effectColour;
  std::optional<Argb> highlightColour;
  std::shared_ptr<DuiPopupMenu> submenu;  // kind 2: the menu the item opens
};

// Popup height for the items: 16 + 22 per ordinary item + 3 per separator;
// hidden items take no room.
int MenuHeight(const std::vector<MenuItemRecord>& items);
// The top-left corner of a menu popped at the screen point (x, y): left of
// the point when it would cross the right edge of the work area, above it
// when it would cross the bottom edge.
POINT MenuPlaceAtPoint(int x, int y, int width, int height, const WorkArea& area);
// The top-left corner of a menu beside the owner window `owner` (screen
// rectangle) level with a control at controlY of controlHeight pixels; `left`
// tells whether it had to go to the left of the window.
POINT MenuPlaceBeside(const RECT& owner, float controlY, float controlHeight, int width, int height,
                      const WorkArea& area, bool* left);

class DuiPopupMenu {
 public:
  DuiPopupMenu() = default;
  ~DuiPopupMenu();
  DuiPopupMenu(const DuiPopupMenu&) = delete;
  DuiPopupMenu& operator=(const DuiPopupMenu&) = delete;

  // Pops up beside the owner window, level with its host's focused control;
  // nothing happens when there is none.
  void PopupBesideFocus(HWND owner);
  // Pops up beside the owner window level with a control at controlY of
  // controlHeight client pixels (what PopupBesideFocus does for the focused
  // control). Beside a kit menu it opens as its submenu and returns at once.
  void PopupBeside(HWND owner, float controlY, float controlHeight);
  // Destroys the popup if it is still up and frees its host and items, and
  // those of its open submenus.
  void Release();
  // Pops up at the screen point; with x and y both 0 (or missing) at the
  // mouse. The owner may be null.
  //
  // A menu popped beside a window that is itself a kit menu is that menu's
  // submenu (menu_item.h): it opens and returns at once, and the loop of the
  // first menu of the chain serves it. The keys of an open menu: Up and Down
  // light the next item, Right or Enter opens the lit item's submenu (Enter
  // chooses a command item), Left or Escape closes a submenu, Escape the
  // first menu.
  void Popup(HWND owner, std::optional<int> x = {}, std::optional<int> y = {});
  // Appends an item; `text` is UTF-8 with an optional "&" accelerator.
  void AddItem(std::string_view text, const MenuItemArgs& args = {});
  // 1-based; 0 for an invalid index.
  int RemoveItem(int index);
  void Clear();
  int ItemState(int index, std::optional<int> value = {});
  std::string ItemText(int index, std::optional<std::string> text = {});
  std::wstring ItemTextWide(int index, std::optional<std::wstring> text = {});
  std::string ItemPicture(int index, std::optional<std::string> bytes = {});
  // A non-zero colour also becomes the highlight of every item that has none.
  void SetStripColour(Argb colour);
  bool IsValidIndex(int index) const { return index >= 1 && index <= int(items.size()); }
  void SetWidth(int pixels) { width = pixels; }
  DuiPopupMenu* Self() { return this; }
  // Called with (popup window, 1 at a point / 0 beside) once the items exist.
  void SetPopupCallback(std::function<void(HWND, int)> f) { onPopup = std::move(f); }
  void SetBackgroundPainter(std::function<void(HWND, Gdiplus::Graphics&, int, int)> f) { painter = std::move(f); }

  // The popup width: the set width, or the widest text + 50 (+ 15 with a
  // submenu item) when it is 0.
  int PopupWidth() const;
  // The open popup window, or null.
  HWND OpenWindow() const { return popupWindow; }

  std::vector<MenuItemRecord> items;
  int width = 0;     // pixels; 0: computed from the texts
  Argb stripColour = 0;  // 0: the owner's skin colour
  std::function<void(HWND, int)> onPopup;
  std::function<void(HWND, Gdiplus::Graphics&, int, int)> painter;  // null: the standard look

 private:
  struct Placement {
    int x = 0, y = 0;
    bool atPoint = true;
    bool left = false;   // beside: went to the left of the owner
  };
  void Run(HWND owner, const Placement& place, DuiControl* eventControl);
  // Creates, lays out and shows the popup; false when it was not made.
  bool Open(HWND owner, const Placement& place, DuiControl* eventControl);

  HWND popupWindow = nullptr;                         // destroyed by its close or by Release
  std::unique_ptr<DuiHostWindow> host_;               // owned while the popup is up
  std::vector<std::unique_ptr<DuiMenuItem>> controls_;  // owned: one per visible item
  bool releasing_ = false;                            // Release is running (a menu may hold itself)
};

// True for the window of an open kit popup menu.
bool IsMenuWindow(HWND window);

// The standard menu look: a white rounded face with a soft shadow and the
// left strip in the strip colour (the popup's "Ex_DirectUI_pWnd" property,
// or the owner host's skin colour when that is 0).
void PaintMenuBackground(HWND window, Gdiplus::Graphics& g, int width, int height);

// The context menu of the kit's text fields: cut, copy, paste, a separator
// and select all, each sending its command (kEditMenuEntries in ui/kit.h).
// Filled by KitStartup.
DuiPopupMenu& EditMenu();
// Fills a menu with the entries of kEditMenuEntries (after clearing it).
void FillEditMenu(DuiPopupMenu& menu);

}  // namespace vb
