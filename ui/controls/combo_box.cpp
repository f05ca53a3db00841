#include "ui/controls/combo_box.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "assets/resource_ids.h"
#include "base/text.h"
#include "ui/controls/list_view.h"
#include "ui/controls/string_format.h"
#include "ui/drawing.h"
#include "ui/host/host_window.h"
#include "ui/image.h"

namespace vb {
namespace {

// The two shared skins, each two cells side by side: the field frame
// (normal, hot; 20 x 26) and the arrow (down, up; 15 x 12). Loaded by the
// first combo box and kept until the process ends.
struct ComboSkins {
  Gdiplus::Bitmap* frame = nullptr;       // as embedded (the drop-down's frame)
  Gdiplus::Bitmap* fieldFrame = nullptr;  // the same at opacity 244 (the closed field)
  Gdiplus::Bitmap* arrow = nullptr;
};

// The pointers are null until LoadSkins has succeeded, so drawing code tests them before use.
ComboSkins& Skins() {
  static ComboSkins skins;
  return skins;
}

// Calls after a successful load return at once. release() gives up ownership on purpose, because
// the pictures are shared and no single combo box may free them.
void LoadSkins() {
  ComboSkins& s = Skins();
  if (s.frame) return;
  s.frame = LoadImageFromBytes(ResourceBytes(VB_IDR_COMBO_FRAME)).release();
  s.arrow = LoadImageFromBytes(ResourceBytes(VB_IDR_COMBO_ARROW)).release();
  // Without the frame there is no size to build the field picture from; fieldFrame stays null and
  // DrawFrame then draws nothing.
  if (!s.frame) return;
  const int w = ImageWidth(s.frame), h = ImageHeight(s.frame);
  // The opacity is baked into a copy once, so painting a field needs no image attributes.
  s.fieldFrame = new Gdiplus::Bitmap(w, h, PixelFormat32bppARGB);
  Gdiplus::Graphics g(s.fieldFrame);
  g.Clear(Gdiplus::Color(0, 0, 0, 0));
  DrawImageRect(g, s.frame, Gdiplus::RectF(0, 0, float(w), float(h)), std::nullopt, OpacityAttributes(244).get());
}

// The second cell of each picture starts one cell width in: x = 20 for the frame, x = 15 for the
// arrow.
constexpr float kCellWidth = 20, kCellHeight = 26;
constexpr float kArrowWidth = 15, kArrowHeight = 12;

// Cell `cell` of the frame, nine-grid with the borders left 5, top 5,
// right 10, bottom 16, stretched into the rectangle.
void DrawFrame(Gdiplus::Graphics& g, Gdiplus::Bitmap* skin, int cell, const Gdiplus::RectF& into) {
  if (!skin) return;
  const float x = kCellWidth * float(cell);
  // For cell 1, x is 20 and the stretchable middle starts at (25, 5) and measures 5 x 5, since 20
  // - 5 - 10 = 5 and 26 - 5 - 16 = 5.
  DrawNineGrid(g, skin, Gdiplus::RectF(x, 0, kCellWidth, kCellHeight),
               Gdiplus::RectF(x + 5, 5, kCellWidth - 5 - 10, kCellHeight - 5 - 16), into);
}

// Clears to transparent first so that nothing of an earlier picture shows through the frame's
// translucent parts, then draws the hot cell over the whole popup.
void PaintDropDownBackground(HWND, Gdiplus::Graphics& g, int width, int height) {
  g.Clear(Gdiplus::Color(0, 0, 0, 0));
  DrawFrame(g, Skins().frame, 1, Gdiplus::RectF(0, 0, float(width), float(height)));
}

// Window-style bits a drop-down must not have.
constexpr LONG_PTR kDropDownStyleCut = 0x000804B0;

}  // namespace

// With 19-pixel rows, 6 items give 6 * 19 + 6 = 120, while 7 would give 139 and are cut to 130.
int DropDownHeight(int count, int rowHeight) { return count < 1 ? 130 : std::min(count * rowHeight + 6, 130); }

// The field's client position is added straight to the window's corner, so the host's client area
// has to start at that corner. Example: window top 100, field Y 50 and height 26 put the list at
// 176; at height 130 it would end at 306, so with a work area ending at 300 it opens at 100 + 50 -
// 130 = 20. A list ending exactly at the border stays below.
POINT DropDownPlace(const RECT& window, const Gdiplus::RectF& field, int height, const WorkArea& area) {
  const int x = window.left + int(field.X);
  int y = window.top + int(field.Y + field.Height);
  if (y + height > area.top + area.height) y = window.top + int(field.Y) - height;
  return {x, y};
}

int ComboDropDown(HWND hostWindow, const Gdiplus::RectF& field, const std::vector<std::string>& items,
                  const std::string& text, const std::function<void(HWND, DuiListView*)>& shown) {
  LoadSkins();
  const int count = int(items.size());
  int h = DropDownHeight(count);
  const int width = int(field.Width);
  RECT windowRect{};
  GetWindowRect(hostWindow, &windowRect);
  WorkArea area;
  GetWorkArea(area);
  // Screen positions are physical; the field and the list are in layout
  // pixels of the combo's window.
  const DisplayScale scale = ScaleOfWindow(hostWindow);
  const float f = scale.Factor();
  const Gdiplus::RectF screenField(field.X * f, field.Y * f, field.Width * f, field.Height * f);
  POINT at = DropDownPlace(windowRect, screenField, scale.Pixels(float(h)), area);
  HWND popup = CreateKitWindow(hostWindow, "Ex_DirectUI_Combox",
                               {.x = at.x, .y = at.y, .width = width, .height = h, .style = DWORD(WS_POPUP),
                                .exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW});
  if (!popup) return 0;
  int picked = 0;
  auto host = std::make_unique<DuiHostWindow>();
  host->Attach(popup, {.skinColour = kNoColour, .flags = 0, .windowAlpha = 111, .frameStyle = 1, .resizable = 0,
                       .draggable = 0, .softEdges = 0, .nineGridMargins = RECT{0, 0, 0, 0}});
  SetPropW(popup, kPopupKindProperty, reinterpret_cast<HANDLE>(intptr_t(kPopupDropDown)));
  host->SetMessageFilter(PopupPrefilter);
  host->SetBackgroundPainter(PaintDropDownBackground);
  host->SetSkin(std::nullopt, std::nullopt, -1);

  auto list = std::make_unique<DuiListView>();
  list->Create(popup, {.x = 1, .y = 1, .width = float(width - 2), .height = float(h - 2), .viewMode = kListReport,
                       .headerHidden = 1, .gridFlags = 0, .singleSelect = 1, .hotTextColour = ToArgb(0xFFFFFF),
                       .selectedTextColour = ToArgb(0xFFFFFF), .hotBackground = ToArgb(RGB(0, 96, 192), 190),
                       .selectedBackground = ToArgb(RGB(0, 96, 192), 190), .background = ToArgb(0xFFFFFF, 0),
                       .border = 0});
  // The list's own rows decide the height (the size above assumed the
  // usual 19 pixels).
  if (const int fitted = DropDownHeight(count, list->RowHeight()); fitted != h) {
    h = fitted;
    at = DropDownPlace(windowRect, screenField, scale.Pixels(float(h)), area);
    SetWindowPos(popup, nullptr, at.x, at.y, host->scale.Pixels(float(width)), host->scale.Pixels(float(h)),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    list->Move({.height = float(h - 2)});
  }
  list->HotTrack(1);
  list->InsertColumn(1, "", {.width = width - 10});
  for (const std::string& item : items) list->AddRow({.text = item, .redraw = false});
  list->OnRowClick([&picked, popup](DuiControl*, DuiListView*, int row, int, int) {
    picked = row;
    PostMessageW(popup, WM_CLOSE, 0, 0);
  });
  if (!text.empty()) {
    if (const int row = list->FindText(text, {}, true); row > 0) {
      list->SelectedRow(row);
      list->EnsureVisible(row);
    }
  }
  list->Flush();
  host->SetSkin(std::nullopt, std::nullopt, 0);

  SetWindowLongPtrW(popup, GWL_STYLE, GetWindowLongPtrW(popup, GWL_STYLE) & ~kDropDownStyleCut);
  ShowWindow(popup, SW_SHOWNORMAL);
  SetForegroundWindow(popup);
  host->SetFocusControl(list.get());
  if (shown) shown(popup, list.get());

  RunPopupLoop(popup);
  list.reset();
  host.reset();
  return picked;
}

// Destroy runs here while the object is still a DuiComboBox, so the destroyed event reaches this
// class's OnEvent. The base destructor's own call then finds nothing left to do.
DuiComboBox::~DuiComboBox() { Destroy(); }

// The members are filled before the base Create because that call already delivers the created and
// paint events, and Paint reads text, colour and format. A second call returns the existing handle
// and ignores its arguments.
ControlHandle DuiComboBox::Create(ControlParent parent, const ComboBoxCreateArgs& a) {
  if (Created()) return handle;
  items = a.items;
  values = a.values.value_or(std::vector<int>());
  // Three items with the values {7} end up with {7, 0, 0}; surplus values are cut off.
  values.resize(items.size(), 0);  // one value per item, always
  textColour = a.textColour.value_or(ToArgb(0, 210));
  currentIndex = a.currentIndex.value_or(1);
  editable = a.editable.value_or(0) ? 1 : 0;
  format = MakeStringFormat({.flags = Gdiplus::StringFormatFlagsLineLimit});
  text = IsValidIndex(currentIndex) ? items[size_t(currentIndex - 1)] : std::string();
  dropped = false;
  paintState = 0;
  const ControlHandle result =
      DuiControl::Create(parent, {.rect = Gdiplus::RectF(a.x, a.y, a.width, a.height), .type = kTypeComboBox,
                                  .visible = a.visible.value_or(1), .focusable = 1});
  if (!result) {
    format.reset();
    return 0;
  }
  if (editable) {
    // The edit box needs a live parent, so it is created last. It ends 22 pixels before the right
    // edge, just where Paint's arrow box begins; PlaceEdit has to use the same insets.
    edit.Create(this, {.x = a.x + 2, .y = a.y + 4, .width = a.width - 24, .height = a.height - 8, .text = text,
                       .textColour = textColour, .background = ToArgb(0, 0), .border = 0,
                       .visible = a.visible.value_or(1)});
    edit.SetChangedHandler([this](DuiControl*, DuiEditBox*) { SyncFromEdit(); });
    const EventRoutine ended = [this](DuiControl*, DuiControl*, int, WPARAM, LPARAM) { EditEnded(); };
    edit.SetEventHandler(kEventMouseLeave, ended);
    edit.SetEventHandler(kEventFocusLost, ended);
  }
  return result;
}

// Typing changes the combo text alone; the current index and the item list stay as they are.
void DuiComboBox::SyncFromEdit() { text = edit.Text(); }

void DuiComboBox::EditEnded() {
  if (!host || host->hotControl != this) Paint(0);
}

// Child rectangles are in host coordinates, not relative to the field, so the field's own position
// is added.
void DuiComboBox::PlaceEdit() {
  if (editable && edit.Created()) {
    edit.Move({.x = rect.X + 2, .y = rect.Y + 4, .width = rect.Width - 24, .height = rect.Height - 8});
  }
}

LRESULT DuiComboBox::OnEvent(int code, WPARAM wParam, LPARAM lParam) {
  switch (code) {
    case kEventCreated: LoadSkins(); break;
    case kEventDestroyed:
      items.clear();
      values.clear();
      text.clear();
      format.reset();
      break;
    case kEventPaint: Paint(0); break;
    case kEventMouseEnter: Paint(1); break;
    case kEventMouseLeave:
      if (editable && reinterpret_cast<DuiControl*>(lParam) == &edit) return 0;  // stay hot
      Paint(0);
      break;
    case kEventFocusGained:
      if (editable && edit.Created()) SendMessageW(window, kMsgSetFocusControl, 0, LPARAM(edit.Handle()));
      else Paint(1);
      break;
    case kEventFocusLost:
      Paint(editable && reinterpret_cast<DuiControl*>(lParam) == &edit ? 1 : 0);
      break;
    case WM_KEYDOWN:
      // Space, Enter and F4 open the list, as Alt+Down does; Up and Down
      // step the choice of the closed box.
      if (wParam == VK_SPACE || wParam == VK_RETURN || wParam == VK_F4) {
        DropDown();
        return 0;
      }
      if (wParam == VK_UP || wParam == VK_DOWN) {
        Step(wParam == VK_DOWN ? 1 : -1);
        return 0;
      }
      break;
    case WM_SYSKEYDOWN:
      if (wParam == VK_DOWN) {
        DropDown();
        return 0;
      }
      break;
    case WM_LBUTTONDOWN: DropDown(); break;
    case kEventResized: PlaceEdit(); break;
    case kEventDisabledLook:
      if (editable && edit.Created()) edit.disabled = lParam == 1 ? 1 : 0;
      break;
    case kEventHasFocus:
      if (editable && edit.Created() && host && host->focusedControl == &edit) return 1;
      break;
    case kEventOpacityChanged:
      if (editable && edit.Created()) edit.Opacity(opacity);
      break;
    default: break;
  }
  return -1;
}

void DuiComboBox::Step(int by) {
  if (dropped || !Created() || disabled) return;
  const int next = currentIndex + by;
  if (!IsValidIndex(next)) return;  // no wrap at either end
  const ControlHandle self = handle;
  CurrentIndex(next);
  if (onSelectionChanged) onSelectionChanged(next);
  if (DuiControl::FromHandle(self) != this) return;
  if (editable && edit.Created()) edit.Text(text);
}

// Each handler, and the popup's message loop, may destroy this control. Handles are never reused,
// so comparing FromHandle(self) with this shows whether the members may still be touched; self is
// a local copy for that reason.
void DuiComboBox::DropDown() {
  if (dropped || !Created()) return;
  const ControlHandle self = handle;
  dropped = true;
  Paint(1);
  if (onDropDown) onDropDown();
  if (DuiControl::FromHandle(self) != this) return;
  const int picked = ComboDropDown(window, rect, items, text, onShown);
  if (DuiControl::FromHandle(self) != this) return;  // destroyed while the list was open
  if (onCloseUp) onCloseUp();
  if (DuiControl::FromHandle(self) != this) return;
  // The index is checked again because a handler may have changed the items since the list was
  // filled.
  if (picked != 0 && IsValidIndex(picked)) {
    text = items[size_t(picked - 1)];
    currentIndex = picked;
    if (onSelectionChanged) onSelectionChanged(picked);
    if (DuiControl::FromHandle(self) != this) return;
    if (editable && edit.Created()) edit.Text(text);
  }
  // The flag falls only after the handlers have run, so a DropDown call from inside one of them
  // returns at once. The paint after it turns the arrow back.
  dropped = false;
  Paint(1);
}

void DuiComboBox::Paint(std::optional<int> state) {
  if (!Created()) return;
  int s = state.value_or(paintState);
  if (dropped) s = 1;
  PaintScope paint(*this, true);
  if (!paint) return;
  Gdiplus::Graphics& g = paint.Graphics();
  const float W = rect.Width, H = rect.Height;
  const ComboSkins& skins = Skins();
  DrawFrame(g, skins.fieldFrame, s == 1 ? 1 : 0, Gdiplus::RectF(0, 0, W, H));
  if (skins.arrow) {
    const Gdiplus::RectF box(W - 22, std::floor((H - 22) / 2), 19, 22);
    const Gdiplus::RectF at(box.X + std::floor((box.Width - kArrowWidth) / 2),
                            box.Y + std::floor((box.Height - kArrowHeight) / 2), kArrowWidth, kArrowHeight);
    DrawArt(g, ArtFor(skins.arrow, VB_IDR_COMBO_ARROW, Scale()), at,
            Gdiplus::RectF(dropped ? kArrowWidth : 0, 0, kArrowWidth, kArrowHeight));
  }
  if (!editable && !text.empty()) {
    if (const Gdiplus::Font* font = Kit().DefaultFont.get()) {
      const float f = font->GetHeight(&g);
      const std::wstring wide = ToWide(text);
      Gdiplus::SolidBrush brush(GdiColor(textColour));
      g.DrawString(wide.c_str(), int(wide.size()), font, Gdiplus::RectF(4, std::floor((H - f - 3) / 2) + 3, W - 24, H - 8),
                   format.get(), &brush);
    }
  }
  // The keyboard focus: a dashed dark line inside the light field, as on
  // a focused button, so it shows on any skin (the hot frame alone differs
  // too little from the normal one).
  if (!editable && !dropped && host && host->focusedControl == this) {
    OutlineRect(g, Gdiplus::RectF(3, 3, W - 26, H - 7), ToArgb(0, 190), Gdiplus::DashStyleDash);
  }
  paintState = s;
}

// An unchanged text returns early and saves a repaint. With an edit box the new text goes there
// and this surface needs no redraw.
void DuiComboBox::SetTextInternal(std::string value) {
  if (value == text) return;
  text = std::move(value);
  if (editable && edit.Created()) edit.Text(text);
  else Paint();
}

std::string DuiComboBox::Text(std::optional<std::string> value) {
  if (value) SetTextInternal(std::move(*value));
  return text;
}

// The index is stored even when the new item has the same text as the old one; only the repaint is
// skipped then.
int DuiComboBox::CurrentIndex(std::optional<int> index) {
  if (index && IsValidIndex(*index)) {
    currentIndex = *index;
    SetTextInternal(items[size_t(*index - 1)]);
  }
  return currentIndex;
}

int DuiComboBox::ItemValue(int index) const { return IsValidIndex(index) ? values[size_t(index - 1)] : 0; }

int DuiComboBox::SetItemValue(int index, int value) {
  if (!IsValidIndex(index)) return 0;
  values[size_t(index - 1)] = value;
  return 1;
}

std::string DuiComboBox::ItemText(int index) const {
  return IsValidIndex(index) ? items[size_t(index - 1)] : std::string();
}

int DuiComboBox::SetItemText(int index, std::string value) {
  if (!IsValidIndex(index)) return 0;
  // The text is copied here, not moved, because the next line may still need it.
  items[size_t(index - 1)] = value;
  if (index == currentIndex) SetTextInternal(std::move(value));
  return 1;
}

Argb DuiComboBox::TextColour(std::optional<Argb> value) {
  if (value) {
    textColour = *value;
    if (editable && edit.Created()) edit.TextColour(textColour);
    else Paint();
  }
  return textColour;
}

// Both lists grow together to keep them parallel; the shown text and the current index are left
// alone.
void DuiComboBox::AddItem(std::string value, int itemValue) {
  items.push_back(std::move(value));
  values.push_back(itemValue);
}

void DuiComboBox::InsertItem(int position, std::string value, int itemValue) {
  // Position count + 1 is allowed and appends.
  if (position < 1 || position > int(items.size()) + 1) return;
  items.insert(items.begin() + (position - 1), std::move(value));
  values.insert(values.begin() + (position - 1), itemValue);
}

int DuiComboBox::RemoveItem(int index) {
  if (!IsValidIndex(index)) return 0;
  items.erase(items.begin() + (index - 1));
  values.erase(values.begin() + (index - 1));
  if (index == currentIndex) {
    // Removing current item 3 makes item 2 current; removing current item 1 keeps index 1, which
    // now names the item that followed.
    currentIndex = std::max(1, currentIndex - 1);
    // With no item left there is nothing to show.
    SetTextInternal(IsValidIndex(currentIndex) ? items[size_t(currentIndex - 1)] : std::string());
  }
  return 1;
}

std::string DuiComboBox::ClearItems() {
  items.clear();
  values.clear();
  text.clear();
  return text;
}

int DuiComboBox::EditInputMode(std::optional<int> mode) {
  if (!editable || !edit.Created()) return 0;
  return edit.InputMode(mode);
}

// After this the combo text no longer follows typing unless the new routine calls SyncFromEdit
// itself. A combo box that isn't editable ignores the call.
void DuiComboBox::SetEditChangedHandler(EditChangedHandler routine) {
  if (editable) edit.SetChangedHandler(std::move(routine));
}

}  // namespace vb
