#include "ui/controls/popup_menu.h"

#include <algorithm>

#include "base/text.h"
#include "ui/drawing.h"
#include "ui/gdi_handles.h"
#include "ui/host/host_window.h"

namespace vb {
namespace {

// Turns a 1-based index into a pointer, null when it is out of range: with three items, 3 gives
// items[2], while 0 and 4 give null. The pointer holds only until the vector next changes.
MenuItemRecord* At(std::vector<MenuItemRecord>& items, int index) {
  return index >= 1 && index <= int(items.size()) ? &items[size_t(index - 1)] : nullptr;
}

// Window-style bits a menu popup must not have (system menu, and the
// frame and scroll bits a kit window may have been created with).
constexpr LONG_PTR kMenuStyleCut = 0x000804B0;

// The items of a menu window that can be lit: visible, enabled, not
// separators, in list order.
std::vector<DuiMenuItem*> LightableItems(DuiHostWindow& host) {
  std::vector<DuiMenuItem*> out;
  for (DuiControl* c = host.firstControl; c; c = c->next) {
    if (c->type != kTypeMenuItem || !c->visible || c->disabled) continue;
    auto* item = static_cast<DuiMenuItem*>(c);
    if (item->item.kind != kItemSeparator) out.push_back(item);
  }
  return out;
}

// hotControl may be a control of another type, so the type is tested before the cast; such a
// control counts as nothing lit.
DuiMenuItem* LitItem(DuiHostWindow& host) {
  DuiControl* c = host.hotControl;
  return c && c->type == kTypeMenuItem ? static_cast<DuiMenuItem*>(c) : nullptr;
}

// Lights the next (step 1) or previous (-1) item, round the ends.
void LightNext(DuiHostWindow& host, int step) {
  const std::vector<DuiMenuItem*> items = LightableItems(host);
  if (items.empty()) return;
  DuiMenuItem* lit = LitItem(host);
  const auto at = std::find(items.begin(), items.end(), lit);
  const int n = int(items.size());
  // With nothing lit, Down starts at the first item and Up at the last. The second "+ n" and "% n"
  // are there because % keeps the sign: with 4 items, going up from 0 gives (-1 + 4) % 4 = 3.
  const int next = at == items.end() ? (step > 0 ? 0 : n - 1) : ((int(at - items.begin()) + step) % n + n) % n;
  if (lit) lit->Paint(0);
  host.hotControl = items[size_t(next)];
  items[size_t(next)]->Paint(1);
}

// The keys of an open menu (after PopupPrefilter has turned them into
// accelerators and taken Escape).
void MenuKey(HWND window, WPARAM key) {
  DuiHostWindow* host = HostOf(window);
  if (!host) return;
  DuiMenuItem* lit = LitItem(*host);
  switch (key) {
    case VK_DOWN:
    case VK_UP: LightNext(*host, key == VK_DOWN ? 1 : -1); break;
    case VK_RIGHT:
    case VK_RETURN:
      if (lit && lit->item.kind == kItemSubmenu) {
        lit->OpenSubmenu();
        // Open leaves the submenu's window in this property of the owner. Lighting its first item
        // lets the keys go on there; a null property means there is nothing to light.
        HWND sub = static_cast<HWND>(GetPropW(window, kMenuSubProperty));
        if (DuiHostWindow* subHost = sub ? HostOf(sub) : nullptr) LightNext(*subHost, 1);
      } else if (lit && key == VK_RETURN) {
        lit->Choose();
      }
      break;
    case VK_LEFT:
      // Posted, not sent, so the window is not destroyed while its own key message is still being
      // handled. A first menu is not owned by a menu window, so Left leaves it open.
      if (IsMenuWindow(GetWindow(window, GW_OWNER))) PostMessageW(window, WM_CLOSE, 0, 0);
      break;
    default: break;
  }
}

// The message filter of menu popups: PopupPrefilter's rules, the menu keys,
// and for a submenu the way back to the menu it opened from.
FilterResult MenuFilter(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND owner = GetWindow(window, GW_OWNER);
  if (message == WM_DESTROY && owner && GetPropW(owner, kMenuSubProperty) == window) {
    // The branch is closed: its item is no longer the open one. Back from
    // the keyboard (nothing lit in the menu), it is the lit item again.
    RemovePropW(owner, kMenuSubProperty);
    const ControlHandle active = ControlHandle(RemovePropW(owner, kMenuActiveProperty));
    if (DuiControl* c = DuiControl::FromHandle(active); c && c->type == kTypeMenuItem) {
      if (DuiHostWindow* ownerHost = HostOf(owner); ownerHost && !ownerHost->hotControl) {
        ownerHost->hotControl = c;
        static_cast<DuiMenuItem*>(c)->Paint(1);
      } else {
        static_cast<DuiMenuItem*>(c)->Paint();
      }
    }
  }
  if (message == WM_CLOSE && IsMenuWindow(owner) && GetForegroundWindow() == window) {
    SetForegroundWindow(owner);  // the keys go back to the menu it opened from
  }
  PopupPrefilter(window, message, wParam, lParam);
  if (message == WM_KEYDOWN && IsWindow(window)) MenuKey(window, wParam);
  return kNotHandled;
}

}  // namespace

bool IsMenuWindow(HWND window) {
  return window && IsWindow(window) &&
         reinterpret_cast<intptr_t>(GetPropW(window, kPopupKindProperty)) == kPopupMenu;
}

// The 16 is 8 pixels above and 8 below the items. Three commands and a separator give 16 + 66 + 3
// = 85. Open places the controls with the same MenuItemHeight, so the two must stay in step.
int MenuHeight(const std::vector<MenuItemRecord>& items) {
  int h = 16;
  for (const MenuItemRecord& item : items) h += MenuItemHeight(item);
  return h;
}

// Up to 5 pixels may hang over the right edge before the menu flips. In a work area 1000 wide and
// 768 high at the origin, a 200 x 100 menu at (900, 700) goes to (700, 605).
POINT MenuPlaceAtPoint(int x, int y, int w, int h, const WorkArea& area) {
  if (x + w - 5 > area.left + area.width) x -= w;
  if (y + h > area.top + area.height) y = y - h + 5;
  return {x, y};
}

POINT MenuPlaceBeside(const RECT& owner, float controlY, float controlHeight, int w, int h, const WorkArea& area,
                      bool* left) {
  // The menu overlaps the owner by 10 pixels on either side. With an owner from 800 to 1000, a
  // menu 200 wide and a work area ending at 1024, x = 990 does not fit, so x becomes 800 - 200 +
  // 10 = 610.
  int x = owner.right - 10;
  int y = owner.top + int(controlY) - 7;
  *left = false;
  if (x + w - 5 > area.left + area.width) {
    x = owner.left - w + 10;
    *left = true;
  }
  // Moved up, the menu ends 7 pixels below the control's bottom. For an owner top of 500 and a
  // control at 100, 22 high, a menu 200 high starts at 429 and ends at 629.
  if (y + h > area.top + area.height) y = owner.top + int(controlY + controlHeight) - h + 7;
  return {x, y};
}

DuiPopupMenu::~DuiPopupMenu() { Release(); }

// A set width wins and nothing is measured. Otherwise a widest text of 80 pixels in a menu with a
// submenu item gives 80 + 50 + 15 = 145. Hidden items are measured too, and a text that cannot be
// measured is passed over.
int DuiPopupMenu::PopupWidth() const {
  if (width > 0) return width;
  WindowDc screen(nullptr);
  int widest = 0;
  bool submenu = false;
  for (const MenuItemRecord& item : items) {
    if (item.kind == kItemSubmenu) submenu = true;
    if (item.kind == kItemSeparator || item.text.empty()) continue;
    SIZE size{};
    if (GetTextExtentPoint32W(screen.get(), item.text.c_str(), int(item.text.size()), &size)) {
      widest = std::max(widest, int(size.cx));
    }
  }
  return widest + 50 + (submenu ? 15 : 0);
}

void DuiPopupMenu::Popup(HWND owner, std::optional<int> x, std::optional<int> y) {
  if (popupWindow && IsWindow(popupWindow)) return;  // already up
  Release();
  POINT at{x.value_or(0), y.value_or(0)};
  if (at.x == 0 && at.y == 0) GetCursorPos(&at);
  WorkArea area;
  GetWorkArea(area);
  // Screen positions are physical; the menu's size is in layout pixels.
  const DisplayScale scale = ScaleOfWindow(owner);
  const POINT p = MenuPlaceAtPoint(at.x, at.y, scale.Pixels(float(PopupWidth())),
                                   scale.Pixels(float(MenuHeight(items))), area);
  DuiControl* under = nullptr;
  if (DuiHostWindow* ownerHost = HostOf(owner)) {
    POINT mouse{};
    GetCursorPos(&mouse);
    ScreenToClient(owner, &mouse);
    under = ownerHost->HitTest(ownerHost->scale.Layout(float(mouse.x)), ownerHost->scale.Layout(float(mouse.y)));
  }
  Run(owner, {.x = p.x, .y = p.y, .atPoint = true}, under);
}

void DuiPopupMenu::PopupBesideFocus(HWND owner) {
  DuiHostWindow* ownerHost = HostOf(owner);
  DuiControl* focused = ownerHost ? ownerHost->focusedControl : nullptr;
  if (!focused) return;
  PopupBeside(owner, focused->rect.Y, focused->rect.Height);
}

void DuiPopupMenu::PopupBeside(HWND owner, float controlY, float controlHeight) {
  if (popupWindow && IsWindow(popupWindow)) return;  // already up
  Release();  // what a closed submenu left
  RECT ownerRect{};
  GetWindowRect(owner, &ownerRect);
  WorkArea area;
  GetWorkArea(area);
  bool left = false;
  const DisplayScale scale = ScaleOfWindow(owner);
  const float f = scale.Factor();
  const POINT p = MenuPlaceBeside(ownerRect, controlY * f, controlHeight * f, scale.Pixels(float(PopupWidth())),
                                  scale.Pixels(float(MenuHeight(items))), area, &left);
  Run(owner, {.x = p.x, .y = p.y, .atPoint = false, .left = left}, nullptr);
}

// Submenus go first, then the window, then the controls and host. The window must be destroyed
// while host_ and controls_ still exist, because its closing messages pass through them. The
// releasing_ flag ends the recursion when a chain of submenus leads back to this menu.
void DuiPopupMenu::Release() {
  if (releasing_) return;
  releasing_ = true;
  for (MenuItemRecord& item : items) {
    if (item.submenu) item.submenu->Release();
  }
  if (popupWindow && IsWindow(popupWindow)) DestroyWindow(popupWindow);
  controls_.clear();  // the host destroyed them with the window
  host_.reset();
  popupWindow = nullptr;
  releasing_ = false;
}

bool DuiPopupMenu::Open(HWND owner, const Placement& place, DuiControl* eventControl) {
  const int w = PopupWidth(), h = MenuHeight(items);
  HWND popup = CreateKitWindow(owner, "Ex_DirectUI_Menu",
                               {.x = place.x, .y = place.y, .width = w, .height = h, .style = DWORD(WS_POPUP),
                                .exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW});
  if (!popup) return false;
  // Stored at once, so that Release finds the window however the rest of Open ends.
  popupWindow = popup;
  SetPropW(popup, kPopupKindProperty, reinterpret_cast<HANDLE>(intptr_t(kPopupMenu)));
  if (place.atPoint) {
    SetPropW(popup, kMenuRootProperty, popup);
    if (owner) {
      // The control travels as its handle, which a destroyed one never matches.
      const ControlHandle target = eventControl ? eventControl->Handle() : 0;
      SetPropW(popup, kMenuEventProperty, reinterpret_cast<HANDLE>(target));
      // Sent, not posted, so the owner has handled it before the popup is shown.
      if (target) SendMessageW(owner, kMsgSetFocusControl, 0, LPARAM(target));
    }
  } else {
    // Beside a menu window the whole menu tree closes on a choice; beside
    // any other window the popup closes itself.
    HWND root = static_cast<HWND>(GetPropW(owner, kMenuRootProperty));
    SetPropW(popup, kMenuRootProperty, root ? root : popup);
    SetPropW(owner, kMenuSubProperty, popup);
  }
  SetPropW(popup, kMenuStripProperty, reinterpret_cast<HANDLE>(uintptr_t(stripColour)));

  Colour skin = FromArgb(stripColour);
  if (!stripColour) {
    DuiHostWindow* ownerHost = HostOf(owner);
    skin = ownerHost ? ownerHost->skinColour : 0;
  }
  host_ = std::make_unique<DuiHostWindow>();
  DuiHostWindow* host = host_.get();
  host->Attach(popup, {.skinColour = skin, .flags = 0, .windowAlpha = 240, .frameStyle = 1, .resizable = 0,
                       .draggable = 0, .softEdges = 0});
  host->SetMessageFilter(MenuFilter);
  host->SetBackgroundPainter(painter ? painter : PaintMenuBackground);
  if (!place.atPoint) host->SetCloseAnimation(place.left ? kCloseSlideLeft : kCloseSlideRight);
  // Done after CreateKitWindow and Attach, so bits that either of them set are cleared as well.
  SetWindowLongPtrW(popup, GWL_STYLE, GetWindowLongPtrW(popup, GWL_STYLE) & ~kMenuStyleCut);

  // Painting stays off while the items are added, so the popup is not drawn once per item.
  host->SuspendPainting();
  float y = 8;
  for (const MenuItemRecord& item : items) {
    // A hidden record gets no control, so positions in controls_ need not match those in items.
    if (item.state == kItemHidden) continue;
    auto control = std::make_unique<DuiMenuItem>();
    if (item.kind == kItemSeparator) {
      // The separator starts at 33, just right of the strip that PaintMenuBackground draws from 8
      // to 32.
      control->Create(popup, 33, y, float(w - 40), 3, item);
    } else {
      control->Create(popup, 8, y, float(w - 16), 22, item);
      if (item.state == kItemDisabled) control->Disabled(1);
    }
    y += float(MenuItemHeight(item));
    controls_.push_back(std::move(control));
  }
  host->ResumePainting();
  host->SetSkin(std::nullopt, std::nullopt, 0);  // the look, with the painter and the items

  // The callback may close the popup or release the menu, which frees host. That is why the window
  // is tested again before each later use.
  if (onPopup) onPopup(popup, place.atPoint ? 1 : 0);
  if (IsWindow(popup)) {
    if (place.atPoint) host->ShowAnimated(kShowAtOnce);
    else host->ShowAnimated(place.left ? kShowWipeFromRight : kShowWipeFromLeft, {.duration = 100});
  }
  if (IsWindow(popup)) SetForegroundWindow(popup);
  return IsWindow(popup) != FALSE;
}

void DuiPopupMenu::Run(HWND owner, const Placement& place, DuiControl* eventControl) {
  // A submenu leaves Run without Release, since its window must stay up after the call. What it
  // holds is freed by its next PopupBeside or by the Release of the menu above it.
  if (!Open(owner, place, eventControl)) {
    Release();
    return;
  }
  // A submenu is served by the loop of the menu it opened from.
  if (IsMenuWindow(owner)) return;
  RunPopupLoop(popupWindow);
  Release();
}

void DuiPopupMenu::AddItem(std::string_view text, const MenuItemArgs& a) {
  MenuItemRecord item;
  item.text = ToWide(text);
  item.picture = a.picture.value_or(std::string());
  item.state = a.state.value_or(kItemNormal);
  item.kind = a.kind.value_or(kItemCommand);
  item.sendsCommand = a.sendsCommand.value_or(0);
  item.routine = a.routine;
  item.command = a.command.value_or(0);
  item.textColour = a.textColour.value_or(ToArgb(0, 210));
  item.textEffect = a.textEffect.value_or(0);
  item.effectColour = a.effectColour.value_or(0);
  // Without a colour of its own the item takes the strip colour of this moment. If that is still
  // 0, a later SetStripColour fills it in.
  item.highlightColour = a.highlightColour.value_or(stripColour);
  item.submenu = a.submenu;
  items.push_back(std::move(item));
}

int DuiPopupMenu::RemoveItem(int index) {
  if (!IsValidIndex(index)) return 0;
  // Later items move down by one: after item 2 is removed, the former item 3 answers to index 2.
  items.erase(items.begin() + (index - 1));
  return 1;
}

void DuiPopupMenu::Clear() { items.clear(); }

int DuiPopupMenu::ItemState(int index, std::optional<int> value) {
  MenuItemRecord* item = At(items, index);
  if (!item) return 0;
  if (value) item->state = *value;
  return item->state;
}

std::string DuiPopupMenu::ItemText(int index, std::optional<std::string> text) {
  if (!IsValidIndex(index)) return {};
  // The record holds wide text only, so the narrow form converts on the way in and again on the
  // way out.
  return ToAnsi(ItemTextWide(index, text ? std::optional<std::wstring>(ToWide(*text)) : std::nullopt));
}

std::wstring DuiPopupMenu::ItemTextWide(int index, std::optional<std::wstring> text) {
  MenuItemRecord* item = At(items, index);
  if (!item) return {};
  if (text) item->text = std::move(*text);
  return item->text;
}

std::string DuiPopupMenu::ItemPicture(int index, std::optional<std::string> bytes) {
  MenuItemRecord* item = At(items, index);
  if (!item) return {};
  if (bytes) item->picture = std::move(*bytes);
  return item->picture;
}

// Highlights already set are kept: after a red strip and then a blue one, items that took red stay
// red. A colour of 0 changes the strip but no highlight.
void DuiPopupMenu::SetStripColour(Argb colour) {
  stripColour = colour;
  if (!colour) return;
  for (MenuItemRecord& item : items) {
    if (!item.highlightColour) item.highlightColour = colour;
  }
}

void PaintMenuBackground(HWND window, Gdiplus::Graphics& g, int width, int height) {
  // Full transparency first, so the margin outside the face and its shadow shows what lies behind
  // the window.
  g.Clear(Gdiplus::Color(0, 0, 0, 0));
  const float W = float(width), H = float(height);
  FillRounded(g, Gdiplus::RectF(6, 6, W - 12, H - 12), 4, ToArgb(0xFFFFFF, 234));
  static constexpr struct {
    float arcs;
    int alpha;
  } kShadow[4] = {{4, 125}, {7, 35}, {10, 15}, {13, 5}};
  // Each ring lies one pixel further out and is fainter than the last. At a width of 200 the
  // outermost starts at 3 and is 194 wide, inside the 6-pixel margin left around the face.
  for (int i = 0; i < 4; ++i) {
    const float out = float(i);
    OutlineRounded(g, Gdiplus::RectF(6 - out, 6 - out, W - 12 + 2 * out, H - 12 + 2 * out), kShadow[i].arcs,
                   ToArgb(0, kShadow[i].alpha));
  }
  const Argb strip = Argb(reinterpret_cast<uintptr_t>(GetPropW(window, kMenuStripProperty)));
  Colour colour = FromArgb(strip);
  if (!strip) {
    // For a popup GetParent returns the owner window, so the owner's skin colour comes first and
    // the popup's own host is the fallback.
    DuiHostWindow* owner = HostOf(GetParent(window));
    if (!owner) owner = HostOf(window);
    colour = owner ? owner->skinColour : 0;
  }
  const Gdiplus::RectF stripRect(8, 8, 24, H - 16);
  FillRounded(g, stripRect, 3, ToArgb(colour, 102));
  OutlineRounded(g, stripRect, 3, ToArgb(colour, 51));
}

DuiPopupMenu& EditMenu() {
  static auto* menu = new DuiPopupMenu;  // lives until the process ends
  return *menu;
}

void FillEditMenu(DuiPopupMenu& menu) {
  // Clearing first lets the menu be filled again without doubling its entries.
  menu.Clear();
  for (const EditMenuEntry& entry : kEditMenuEntries) {
    if (!entry.text) menu.AddItem("", {.kind = kItemSeparator});
    else menu.AddItem(entry.text, {.sendsCommand = 1, .command = entry.command});
  }
}

}  // namespace vb
