#include "ui/controls/menu_item.h"

#include "assets/resource_ids.h"
#include "ui/controls/button.h"
#include "ui/controls/popup_menu.h"
#include "ui/controls/string_format.h"
#include "ui/drawing.h"
#include "ui/host/host_window.h"
#include "ui/image.h"

namespace vb {
namespace {

// The check mark of checked items, decoded once and kept.
Gdiplus::Bitmap* CheckPicture() {
  // release() gives up ownership, so nothing here deletes the bitmap and callers must not either.
  // A null result is kept as well; Paint then draws no mark.
  static Gdiplus::Bitmap* picture = LoadImageFromBytes(ResourceBytes(VB_IDR_MENU_CHECK)).release();
  return picture;
}

}  // namespace

int MenuItemHeight(const MenuItemRecord& item) {
  // Tested before the kind, so a hidden separator takes 0 rows, not 3.
  if (item.state == kItemHidden) return 0;
  return item.kind == kItemSeparator ? 3 : 22;
}

// Destroy is called while this class's part still exists; from the base destructor a virtual call
// would no longer reach the OnEvent below.
DuiMenuItem::~DuiMenuItem() { Destroy(); }

ControlHandle DuiMenuItem::Create(ControlParent parent, float x, float y, float width, float height,
                                  const MenuItemRecord& record, std::optional<int> visible) {
  if (Created()) return handle;
  // The record, picture and format are filled in before the base creates the control, because the
  // created event reads the kind and text and Paint reads all three.
  item = record;
  decodedPicture = LoadImageFromBytes(item.picture);
  format = MakeStringFormat({.flags = Gdiplus::StringFormatFlagsNoWrap, .alignment = Gdiplus::StringAlignmentNear,
                             .trimming = Gdiplus::StringTrimmingEllipsisCharacter,
                             .hotkeyPrefix = Gdiplus::HotkeyPrefixShow});
  const ControlHandle result = DuiControl::Create(
      parent, {.rect = Gdiplus::RectF(x, y, width, height), .type = kTypeMenuItem, .visible = visible.value_or(1),
               .focusable = 0});
  if (!result) format.reset();
  return result;
}

MenuItemRecord DuiMenuItem::Item(std::optional<MenuItemRecord> value) {
  if (value) {
    item = std::move(*value);
    decodedPicture = LoadImageFromBytes(item.picture);
    // The accelerator comes from the text, so a new record has to register it again.
    if (Created() && IsWindow(window)) SendMessageW(window, kMsgSetAccelerator, handle, AcceleratorOf(item.text));
    Paint();
  }
  return item;
}

LRESULT DuiMenuItem::OnEvent(int code, WPARAM, LPARAM) {
  switch (code) {
    case kEventCreated:
      // A separator registers 0 in place of a character from its text.
      SendMessageW(window, kMsgSetAccelerator, handle, item.kind == kItemSeparator ? 0 : AcceleratorOf(item.text));
      paintState = 0;
      break;
    case kEventDestroyed:
      if (IsWindow(window)) KillTimer(window, handle);
      format.reset();
      decodedPicture.reset();
      break;
    case kEventPaint: Paint(); break;
    case kEventMayPress: return 0;  // every item takes the press, so a click on a separator goes nowhere
    case kEventMouseEnter:
      Paint(1);
      // After a while here, an open branch elsewhere closes and this
      // item's submenu opens.
      if (item.kind != kItemSeparator) SetTimer(window, handle, kSubmenuDelay, nullptr);
      break;
    case kEventMouseLeave:
      // The hover delay and the recheck use the same timer identifier, so leaving the row cancels
      // whichever is pending.
      KillTimer(window, handle);
      Paint(0);
      break;
    case kEventTimer:
      // Window timers repeat, so this one is stopped to fire once. It must happen before
      // HandleSubmenu, which may start the recheck under the same identifier.
      KillTimer(window, handle);
      HandleSubmenu(false);
      break;
    case kEventClicked:
      if (item.kind == kItemSubmenu) {
        // HandleSubmenu opens a branch only for the hot control; setting it here lets a click pass
        // that test wherever the mouse is.
        if (host) host->hotControl = this;
        HandleSubmenu(true);
      } else {
        Choose();
      }
      break;
    default: break;
  }
  return -1;
}

bool DuiMenuItem::BranchOpen() const {
  if (!Created() || item.kind != kItemSubmenu) return false;
  // The active handle alone is not enough, as OpenSubmenu sets it before the popup exists; a live
  // submenu window is needed too.
  HWND sub = static_cast<HWND>(GetPropW(window, kMenuSubProperty));
  return sub && IsWindow(sub) && ControlHandle(GetPropW(window, kMenuActiveProperty)) == handle;
}

// Reached from the timer or a click. If another item's branch is open, a hover closes it after 500
// ms, waits 300 ms more and comes back here with no branch left, so the new one opens after about
// 800 ms. A click does both in one call.
void DuiMenuItem::HandleSubmenu(bool atOnce) {
  if (!Created()) return;
  HWND menu = window;
  HWND sub = static_cast<HWND>(GetPropW(menu, kMenuSubProperty));
  if (sub && IsWindow(sub)) {
    if (BranchOpen()) return;  // this item's own branch
    RECT area{};
    POINT mouse{};
    if (GetWindowRect(sub, &area) && GetCursorPos(&mouse) && PtInRect(&area, mouse)) return;  // on its way into it
    CloseSubmenuOf(menu);
    if (!atOnce) {
      SetTimer(menu, handle, kSubmenuRecheck, nullptr);
      return;
    }
  }
  // The mouse may have moved on during the wait, so only the item that is still hot opens. For a
  // command item OpenSubmenu returns at once; its hover only closes the other branch.
  if (host && host->hotControl == this) OpenSubmenu();
}

void DuiMenuItem::OpenSubmenu() {
  if (!Created() || item.kind != kItemSubmenu || !item.submenu || disabled) return;
  HWND menu = window;
  HWND open = static_cast<HWND>(GetPropW(menu, kMenuSubProperty));
  if (open && IsWindow(open)) return;
  // Set before the popup opens, so that BranchOpen is true as soon as the submenu window is
  // recorded.
  SetPropW(menu, kMenuActiveProperty, reinterpret_cast<HANDLE>(handle));
  const std::shared_ptr<DuiPopupMenu> submenu = item.submenu;  // kept while it opens
  const Gdiplus::RectF at = rect;
  submenu->PopupBeside(menu, at.Y, at.Height);
  // The item may be destroyed while the submenu opens, so its members are touched again only if it
  // is still live.
  if (DuiControl::IsLive(this)) Paint();
}

void CloseSubmenuOf(HWND menuWindow) {
  HWND sub = static_cast<HWND>(GetPropW(menuWindow, kMenuSubProperty));
  // Both properties are read before the window is destroyed and they are removed; the handle is
  // needed afterwards to find the opener.
  const ControlHandle active = ControlHandle(GetPropW(menuWindow, kMenuActiveProperty));
  // Activated first, so that Windows does not have to pick another window when the active submenu
  // is destroyed.
  SetForegroundWindow(menuWindow);
  if (sub && IsWindow(sub)) DestroyWindow(sub);  // its own submenus go with it
  RemovePropW(menuWindow, kMenuSubProperty);
  RemovePropW(menuWindow, kMenuActiveProperty);
  DuiControl* c = DuiControl::FromHandle(active);
  // The handle may no longer belong to a menu item, and the cast below is valid only for that
  // type.
  if (!c || c->type != kTypeMenuItem) return;
  auto* opener = static_cast<DuiMenuItem*>(c);
  if (opener->item.submenu) opener->item.submenu->Release();
  // Painted after the properties are gone, so BranchOpen is false and the row stays lit only if
  // the mouse is on it.
  opener->Paint();
}

void DuiMenuItem::Choose() {
  if (!Created() || item.kind != kItemCommand || disabled) return;
  HWND menuWindow = window;
  HWND root = static_cast<HWND>(GetPropW(menuWindow, kMenuRootProperty));
  // A menu window without the root property is itself the root.
  if (!root) root = menuWindow;
  const LPARAM eventControl = reinterpret_cast<LPARAM>(GetPropW(root, kMenuEventProperty));
  HWND owner = GetParent(root);
  // The record outlives this control: the routine may end the menu.
  const int sends = item.sendsCommand, command = item.command;
  const std::function<void()> routine = item.routine;
  // Every menu of the chain below the root goes out of sight with it.
  for (HWND m = menuWindow; m && m != root; m = GetWindow(m, GW_OWNER)) ShowWindow(m, SW_HIDE);
  // When the choice is made in the root menu, the loop above does nothing and this call hides it.
  ShowWindow(menuWindow, SW_HIDE);
  if (owner) SetForegroundWindow(owner);
  // Posted, not sent, so the root closes when messages are next handled, which may be inside the
  // command or routine below.
  PostMessageW(root, WM_CLOSE, 0, 0);
  // The command wins: a routine in the same record is not called when sendsCommand is set.
  if (sends) {
    if (owner) SendMessageW(owner, WM_COMMAND, WPARAM(command), eventControl);
  } else if (routine) {
    routine();
  }
}

void DuiMenuItem::Paint(std::optional<int> state) {
  if (!Created()) return;
  if (state) paintState = *state;
  PaintScope paint(*this, true);
  if (!paint) return;
  Gdiplus::Graphics& g = paint.Graphics();
  const float W = rect.Width, H = rect.Height;
  if (item.kind == kItemSeparator) {
    Gdiplus::Pen line(GdiColor(ToArgb(RGB(183, 195, 204))), 1);
    g.DrawLine(&line, 0.0f, 1.0f, W - 3, 1.0f);
    return;
  }
  const bool hot = paintState == 1 || BranchOpen();  // the open branch stays lit
  Argb textColour = item.textColour;
  if (hot) {
    const Argb back = item.highlightColour ? item.highlightColour : ToArgb(host ? host->skinColour : 0, 225);
    Gdiplus::SolidBrush fill(GdiColor(back));
    g.FillRectangle(&fill, Gdiplus::RectF(0, 0, W, H));
    const Argb border = (Argb((back >> 24) * 82 / 100) << 24) | (back & 0xFFFFFFu);
    OutlineRect(g, Gdiplus::RectF(0, 0, W, H), border);
    textColour = IsDarkArgb(back) ? ToArgb(0xFFFFFF) : ToArgb(0, 230);
  }
  const Gdiplus::Font* font = Kit().DefaultFont.get();
  if (font && !item.text.empty()) {
    const float fontHeight = font->GetHeight(&g);
    const float narrow = 30 + (item.kind == kItemSubmenu ? 12.0f : 0.0f);
    const Gdiplus::RectF textRect(30, float(int((H - fontHeight) / 2)) + 1, W - narrow, H);
    DrawCaption(g, textRect, item.text, font, textColour, format.get(), item.textEffect, item.effectColour);
  }
  if (item.kind == kItemSubmenu) {
    const Argb arrow = hot ? ToArgb(0xFFFFFF, 230) : ToArgb(0, 120);
    const Gdiplus::PointF tip(W - 5, H / 2 - 1);
    const Gdiplus::PointF corners[3] = {tip, {tip.X - 3, tip.Y - 3.5f}, {tip.X - 3, tip.Y + 3.5f}};
    Gdiplus::SolidBrush fill(GdiColor(arrow));
    g.FillPolygon(&fill, corners, 3);
    Gdiplus::Pen pen(GdiColor((Argb((arrow >> 24) * 80 / 100) << 24) | (arrow & 0xFFFFFFu)), 1);
    g.DrawPolygon(&pen, corners, 3);
  }
  Gdiplus::Bitmap* picture = item.state == kItemChecked ? CheckPicture() : decodedPicture.get();
  if (picture) {
    const Gdiplus::RectF box(2, 1, 20, 20);
    const float pw = float(ImageWidth(picture)), ph = float(ImageHeight(picture));
    g.SetClip(box);
    // The check mark comes at the display's scale; a program's own picture
    // is scaled.
    const ScaledArt art = picture == CheckPicture() ? ArtFor(picture, VB_IDR_MENU_CHECK, Scale()) : ScaledArt{picture};
    DrawArt(g, art,
            Gdiplus::RectF(float(int(box.X + (box.Width - pw) / 2)), float(int(box.Y + (box.Height - ph) / 2)), pw, ph),
            Gdiplus::RectF(0, 0, pw, ph));
    g.ResetClip();
  }
}

}  // namespace vb
