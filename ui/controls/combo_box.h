// DuiComboBox: the kit's drop-down selector (type code 15).
//
// Closed, it is a rounded, skinned field showing the current item's text and
// a small arrow; the two skins (field frame and arrow, two cells each) are
// embedded pictures shared by every combo box. A click, or Space, Enter,
// F4 or Alt+Down while it has the focus, opens the drop-down (Up and Down
// step the closed box's choice, calling the selection handler, without
// wrapping at the ends; a dashed line inside the field marks the focus): a
// borderless, topmost kit
// popup (ui/host/popup.h) below the field, above it when the work area ends
// first, holding a DuiListView (list_view.h) in hot-track mode with one row
// per item. A click on a row picks it and closes the popup; Escape or
// activating another window closes it without a pick. The combo box then
// takes the picked item as current and calls its selection handler with the
// 1-based index, also when the current row was picked again. An editable
// combo box covers its text area with a DuiEditBox (edit_box.h) whose text
// becomes the combo text.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/controls/control.h"
#include "ui/controls/edit_box.h"
#include "ui/host/popup.h"

namespace vb {

class DuiListView;

struct ComboBoxCreateArgs {
  float x = 0, y = 0, width = 0, height = 0;  // host client pixels
  std::optional<int> currentIndex;            // default 1
  std::vector<std::string> items;             // UTF-8
  std::optional<std::vector<int>> values;     // default one 0 per item
  std::optional<int> editable;                // default 0
  std::optional<Argb> textColour;             // default ToArgb(black, 210)
  std::optional<int> visible;                 // default 1
};

// Height of a drop-down list for `count` items: a row height per item and
// 6 more, at most 130 (and 130 for an empty list). Rows of the kit's
// 12-pixel default font are 19 pixels high, so 4 items take 82 pixels; the
// drop-down takes the row height of its list, so every row fits whatever
// font the system gives.
int DropDownHeight(int count, int rowHeight = 19);

// Where the drop-down of a field opens: below it, or above it (ending at
// the field's top) when it would cross the bottom of the work area. `window`
// is the host window's screen rectangle, `field` the field in its client.
POINT DropDownPlace(const RECT& window, const Gdiplus::RectF& field, int height, const WorkArea& area);

// Indexes count from 1. Invalid indexes are no error: reading gives 0 or
// an empty text, writing gives 0 and changes nothing.
class DuiComboBox : public DuiControl {
 public:
  DuiComboBox() = default;
  ~DuiComboBox() override;

  LRESULT OnEvent(int code, WPARAM wParam, LPARAM lParam) override;
  // text := the embedded edit box's text (its changed handler).
  void SyncFromEdit();
  // Repaints normal unless the combo box is the host's hot control.
  void EditEnded();
  // 0 normal, 1 hot; without a state the last one.
  void Paint(std::optional<int> state = {});
  ControlHandle Create(ControlParent parent, const ComboBoxCreateArgs& args);

  std::string Text(std::optional<std::string> text = {});
  // Setting a valid index makes its item current and its text the combo
  // text; an invalid index is ignored.
  int CurrentIndex(std::optional<int> index = {});
  int ItemCount() const { return int(items.size()); }
  int ItemValue(int index) const;
  int SetItemValue(int index, int value);
  std::string ItemText(int index) const;
  // On the current item the combo text changes too.
  int SetItemText(int index, std::string text);
  Argb TextColour(std::optional<Argb> value = {});
  void AddItem(std::string text, int value = 0);
  // Before `position` (1 .. count + 1); nothing for any other position.
  void InsertItem(int position, std::string text, int value = 0);
  int RemoveItem(int index);
  // Empties both lists and the text; the current index stays as it was.
  std::string ClearItems();
  // The embedded edit box's input mode; 0 when not editable.
  int EditInputMode(std::optional<int> mode = {});
  void OnSelectionChanged(std::function<void(int index)> routine) { onSelectionChanged = std::move(routine); }
  void OnDropDown(std::function<void()> routine) { onDropDown = std::move(routine); }
  void OnCloseUp(std::function<void()> routine) { onCloseUp = std::move(routine); }
  // Replaces the edit box's changed handler (and so SyncFromEdit).
  void SetEditChangedHandler(EditChangedHandler routine);
  ControlHandle EditHandle() const { return editable && edit.Created() ? edit.Handle() : 0; }
  bool IsValidIndex(int index) const { return !items.empty() && index >= 1 && index <= int(items.size()); }

  // Opens the drop-down and waits for it to close (a second call while it
  // is open does nothing).
  void DropDown();
  // Makes the item `by` places on the current one current, as a pick in the
  // list does; nothing past either end.
  void Step(int by);
  // Called with the drop-down window and its list once they are shown (for
  // the gallery and the tests).
  void OnDropDownShown(std::function<void(HWND, DuiListView*)> routine) { onShown = std::move(routine); }

  std::vector<std::string> items;  // UTF-8
  std::vector<int> values;         // parallel to items
  Argb textColour = 0;
  int currentIndex = 1;
  int editable = 0;
  DuiEditBox edit;                 // owned; a control only when editable
  bool dropped = false;            // the drop-down is open
  std::string text;                // UTF-8, shown in the closed field
  int paintState = 0;              // 0 normal, 1 hot
  std::unique_ptr<Gdiplus::StringFormat> format;  // owned
  std::function<void(int)> onSelectionChanged;
  std::function<void()> onDropDown, onCloseUp;
  std::function<void(HWND, DuiListView*)> onShown;

 private:
  void SetTextInternal(std::string value);
  void PlaceEdit();
};

// Runs the drop-down list of a field: a modal popup owned by `hostWindow`
// with one row per item, the row equal to `text` selected. Returns the
// picked 1-based row, 0 when it closed without a pick.
int ComboDropDown(HWND hostWindow, const Gdiplus::RectF& field, const std::vector<std::string>& items,
                  const std::string& text, const std::function<void(HWND, DuiListView*)>& shown = {});

}  // namespace vb
