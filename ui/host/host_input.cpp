// Input routing of DuiHostWindow: hit testing, hot and pressed controls,
// clicks and double clicks, keyboard focus, Tab, Enter and Space,
// accelerators, dragging and the resize border zones.
#include <windowsx.h>

#include <cwctype>

#include "ui/host/host_window.h"
#include "ui/controls/label.h"

namespace vb {
namespace {

bool EligibleForInput(const DuiControl* c) { return c->visible && !c->disabled; }

// Left and top edges belong to the rectangle, right and bottom do not: with X 10 and Width 20, x =
// 10 is inside and x = 30 is outside. Two controls that share an edge therefore never both claim
// the same point.
bool Contains(const Gdiplus::RectF& r, float x, float y) {
  return x >= r.X && y >= r.Y && x < r.X + r.Width && y < r.Y + r.Height;
}

// Siblings are tried from the last one back, so where two overlap the later one in the list wins.
// The same x and y are passed down, so rectangles at every depth must use the window's layout
// coordinates. A control that is hidden, disabled or missed by the point takes its whole subtree
// out of the search.
DuiControl* HitIn(DuiControl* last, float x, float y) {
  for (DuiControl* c = last; c; c = c->previous) {
    if (!EligibleForInput(c) || !Contains(c->rect, x, y)) continue;
    DuiControl* deeper = HitIn(c->lastChild, x, y);
    return deeper ? deeper : c;
  }
  return nullptr;
}

// An answer of -1 to the query means no; any other answer, or being focusable, makes the control
// pressable.
bool Pressable(DuiControl* c) {
  return DuiControl::Deliver(c, kEventMayPress) != -1 || c->focusable;
}

}  // namespace

// Returns a WMSZ_ edge code, or 0 for the interior. In a window of 400 by 300, (5, 5) gives
// WMSZ_TOPLEFT, (395, 150) gives WMSZ_RIGHT because 400 - 395 is below 10, and (200, 295) gives
// WMSZ_BOTTOM.
int ResizeZoneAt(int x, int y, int w, int h) {
  if (y <= 7) {
    if (x <= 9) return WMSZ_TOPLEFT;
    return w - x >= 10 ? WMSZ_TOP : WMSZ_TOPRIGHT;
  }
  if (h - y >= 10) {
    if (x <= 7) return WMSZ_LEFT;
    if (w - x < 10) return WMSZ_RIGHT;
    return 0;
  }
  if (x < 10) return WMSZ_BOTTOMLEFT;
  return w - x >= 10 ? WMSZ_BOTTOM : WMSZ_BOTTOMRIGHT;
}

DuiControl* DuiHostWindow::HitTest(float x, float y) const { return HitIn(lastControl, x, y); }

// A control that is not null must still be alive here, because its type is read for the callback;
// null is reported as type 0.
void DuiHostWindow::CallHost(const HostCallback& f, DuiControl* control, WPARAM wParam, LPARAM lParam) {
  if (f) f(window, control, wParam, lParam, control ? control->type : 0);
}

// The control receives the previously hot one in lParam. hotControl itself is left for the caller
// to set.
void DuiHostWindow::MouseEnter(DuiControl* control, WPARAM wParam, LPARAM lParam) {
  DuiControl* previousHot = hotControl;
  DuiControl::Deliver(control, kEventMouseEnter, wParam, reinterpret_cast<LPARAM>(previousHot));
  CallHost(onMouseEnter, control, wParam, lParam);
  if (DuiControl::IsLive(control)) ShowTooltip(control, control->tooltip);
}

// The size command is posted and waits until the queue is next read, while the caption press is
// sent and handled before this returns.
void DuiHostWindow::ToggleMaximise() {
  PostMessageW(window, WM_SYSCOMMAND, IsMaximised() ? SC_RESTORE : SC_MAXIMIZE, 0);
  SendMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

// Returns 1 when the border has used the message, and OnMouse then routes it no further.
int DuiHostWindow::OnResizeBorder(UINT message, LPARAM lParam) {
  if (!resizable || capture || (message != WM_MOUSEMOVE && message != WM_LBUTTONDOWN) || IsMaximised()) return 0;
  const int zone = ResizeZoneAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), width, height);
  if (!zone) return 0;
  // Indexed by the WMSZ_ codes 1 to 8; slot 0 stays empty because zone 0 has already returned.
  static const LPCWSTR kCursors[9] = {nullptr,     IDC_SIZEWE,   IDC_SIZEWE,   IDC_SIZENS,  IDC_SIZENWSE,
                                      IDC_SIZENESW, IDC_SIZENS,  IDC_SIZENESW, IDC_SIZENWSE};
  ::SetCursor(LoadCursorW(nullptr, kCursors[zone]));
  if (DuiControl* hot = hotControl) {
    hotControl = nullptr;
    DuiControl::Deliver(hot, kEventMouseLeave);
  }
  // The low bits of SC_SIZE carry the edge, so the right edge (2) is sent as SC_SIZE + 2.
  if (message == WM_LBUTTONDOWN) SendMessageW(window, WM_SYSCOMMAND, SC_SIZE + zone, lParam);
  return 1;
}

// While a press holds the capture every mouse message goes to the pressed
// control; the release ends the press with a click or a leave.
void DuiHostWindow::OnCapturedMouse(UINT message, WPARAM wParam, LPARAM lParam, float x, float y) {
  DuiControl* pressed = pressedControl;
  DuiControl::Deliver(pressed, int(message), reinterpret_cast<WPARAM>(pressed), lParam);
  if (message != WM_LBUTTONUP || !window) return;
  CallHost(onMouseUp, nullptr, wParam, lParam);
  ReleaseCapture();
  DuiControl* hit = HitTest(x, y);
  pressed = pressedControl;  // the handlers may have destroyed it
  // The press is over before the click is told: a click handler may run
  // a nested message loop (a collection run, a message box), and the mouse
  // input inside it must reach the controls under the pointer, not the
  // control that was pressed.
  capture = false;
  pressedControl = nullptr;
  hotControl = hit;
  // Only a release over the control that was pressed is a click; released elsewhere, that control
  // gets a leave and the one under the pointer an enter.
  if (pressed && hit == pressed) {
    DuiControl::Deliver(pressed, kEventClicked, reinterpret_cast<WPARAM>(pressed), lParam);
    if (DuiControl::IsLive(pressed)) CallHost(onClicked, pressed, wParam, lParam);
  } else {
    if (pressed && pressed->visible) {
      DuiControl::Deliver(pressed, kEventMouseLeave, 0, reinterpret_cast<LPARAM>(hit));
      CallHost(onMouseLeave, pressed, wParam, lParam);
    }
    if (DuiControl::IsLive(hit)) MouseEnter(hit, wParam, lParam);
  }
}

// A press (a double click when wParam is kDoubleClickMark) on `hit`, or on
// no control: the window takes the focus; a pressable control is pressed
// and may take the focus; elsewhere the press may maximise or drag.
void DuiHostWindow::OnLeftButtonDown(DuiControl* hit, WPARAM wParam, LPARAM lParam, float y) {
  const bool doubleClick = wParam == kDoubleClickMark;
  if (GetFocus() != window) SetFocus(window);
  if (hit && Pressable(hit)) {
    CallHost(onMouseDown, hit, wParam, lParam);
    capture = true;
    pressedControl = hit;
    if (hit->focusable && focusedControl != hit) {
      DuiControl* old = focusedControl;
      // The focus moves before either control is told, so both handlers already see the new
      // focusedControl; each event names the other control in lParam.
      focusedControl = hit;
      if (old) {
        DuiControl::Deliver(old, kEventFocusLost, 0, reinterpret_cast<LPARAM>(hit));
        CallHost(onFocusLost, old, wParam, lParam);
      }
      rememberedControl = nullptr;
      DuiControl::Deliver(hit, kEventFocusGained, 0, reinterpret_cast<LPARAM>(old));
      CallHost(onFocusGained, hit, wParam, lParam);
    }
    if (doubleClick) CallHost(onDoubleClicked, hit, wParam, lParam);
    // From here the window also gets mouse input from outside its area, so the release reaches
    // OnCapturedMouse, which gives the capture back.
    SetCapture(window);
  } else if (hit) {
    if (doubleClick && titleLabel && hit == static_cast<DuiControl*>(titleLabel.get()) && (flags & kFlagTitle) && (flags & kFlagMaximise)) {
      ToggleMaximise();
    }
  }
  if (hit && !capture && draggable) {
    SendMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, lParam);
  } else if (!hit) {
    // The top 30 layout pixels act as a caption: a double click at y = 29 toggles, one at y = 30
    // does nothing.
    if (doubleClick && y < 30 && (flags & kFlagMaximise)) ToggleMaximise();
    else if (!doubleClick && draggable) SendMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, lParam);
  }
}

void DuiHostWindow::OnMouse(UINT message, WPARAM wParam, LPARAM lParam) {
  lParam = LayoutPoint(lParam);  // controls and handlers see layout pixels
  // Mouse input is dropped while painting is suspended, for instance during a show or close
  // animation.
  if (paintingSuspended || OnResizeBorder(message, lParam)) return;
  const float x = float(GET_X_LPARAM(lParam)), y = float(GET_Y_LPARAM(lParam));

  if (capture) {
    OnCapturedMouse(message, wParam, lParam, x, y);
    return;
  }

  DuiControl* hit = HitTest(x, y);
  if (hotControl && hit != hotControl && hotControl->visible) {
    DuiControl* old = hotControl;
    DuiControl::Deliver(old, kEventMouseLeave, 0, reinterpret_cast<LPARAM>(hit));
    CallHost(onMouseLeave, old, wParam, lParam);
    if (!window) return;
  }
  // Handlers may destroy controls, so the hit is checked again after each round of calls before it
  // is used.
  hit = DuiControl::IsLive(hit) ? hit : nullptr;

  if (message == WM_LBUTTONDOWN) {
    OnLeftButtonDown(hit, wParam, lParam, y);
    if (!window) return;
  } else if (message == WM_RBUTTONDOWN) {
    CallHost(onRightDown, hit, wParam, lParam);
  } else if (message == WM_RBUTTONUP) {
    CallHost(onRightUp, hit, wParam, lParam);
  }

  hit = DuiControl::IsLive(hit) ? hit : nullptr;
  if (message == WM_MOUSEMOVE && hit && hit != hotControl) MouseEnter(hit, wParam, lParam);
  hit = DuiControl::IsLive(hit) ? hit : nullptr;
  // The control gets the raw message last, after any press, focus or enter handling it caused.
  if (hit) DuiControl::Deliver(hit, int(message), wParam, lParam);
  hotControl = DuiControl::IsLive(hit) ? hit : nullptr;
}

LRESULT DuiHostWindow::OnKeyDown(UINT message, WPARAM wParam, LPARAM lParam) {
  // The focused control has first claim on the key: any answer but -1 ends the handling, so Tab,
  // Enter and Space work only when it declines them.
  if (focusedControl && DuiControl::Deliver(focusedControl, int(message), wParam, lParam) != -1) return 0;
  if (!window) return 0;
  if (wParam == VK_TAB) {
    DuiControl* start = focusedControl ? focusedControl : firstControl;
    if (!start) return 0;
    while (start->parent) start = start->parent;
    // With top-level controls A, B, C and the focus in C, the search begins at A. The start is
    // tested last, and a child's focus counts as its top-level parent's.
    DuiControl* c = start == lastControl ? firstControl : start->next;
    // One round over the top-level controls, ending at the start.
    for (int guard = 0; c && guard < 100000; ++guard) {
      if (c->visible && c->focusable && !c->disabled && c->type != kTypeSystemButton) {
        if (c != focusedControl) SetFocusControl(c, true);
        return 0;
      }
      if (c == start) break;
      c = c == lastControl ? firstControl : c->next;
    }
    return 0;
  }
  if (wParam == VK_RETURN || wParam == VK_SPACE) {
    DuiControl* f = focusedControl;
    if (f && f->visible && !f->disabled) {
      DuiControl::Deliver(f, kEventClicked);
      if (DuiControl::IsLive(f)) CallHost(onClicked, f, 0, 0);
    }
  }
  return 0;
}

LRESULT DuiHostWindow::OnSysChar(UINT message, WPARAM wParam, LPARAM lParam) {
  if (focusedControl) DuiControl::Deliver(focusedControl, int(message), wParam, lParam);
  if (!window) return 0;
  const wint_t typed = std::towupper(wint_t(wParam));
  // The loop runs over a copy, as a click handler may change the list. The first usable match
  // wins, and upper and lower case count as equal.
  for (const auto& [control, character] : std::vector(accelerators)) {
    if (std::towupper(wint_t(character)) != typed) continue;
    if (!DuiControl::IsLive(control) || !control->visible || control->disabled) continue;
    DuiControl::Deliver(control, kEventClicked);
    if (DuiControl::IsLive(control)) CallHost(onClicked, control, wParam, lParam);
    return 1;
  }
  return 0;
}

void DuiHostWindow::SetFocusControl(DuiControl* control, bool remember) {
  if (!control || !DuiControl::IsLive(control) || control->host != this) return;
  if (control->disabled || !control->visible || !control->focusable || control->type == kTypeSystemButton ||
      control == focusedControl) {
    return;
  }
  DuiControl* old = focusedControl;
  focusedControl = control;
  rememberedControl = nullptr;
  if (old) old->SendEvent(kEventFocusLost, 0, reinterpret_cast<LPARAM>(control));
  // Set between the two events: the control losing the focus sees no remembered control, the one
  // gaining it sees itself.
  if (remember) rememberedControl = control;
  control->SendEvent(kEventFocusGained, 0, reinterpret_cast<LPARAM>(old));
}

// Each control has at most one entry: a second character replaces the first, and 0 removes it. The
// result is 1 in every case, also for a null control.
int DuiHostWindow::SetAccelerator(DuiControl* control, int character) {
  if (!control) return 1;
  auto it = std::find_if(accelerators.begin(), accelerators.end(), [control](const auto& e) { return e.first == control; });
  if (character == 0) {
    if (it != accelerators.end()) accelerators.erase(it);
  } else if (it != accelerators.end()) {
    it->second = character;
  } else {
    accelerators.emplace_back(control, character);
  }
  return 1;
}

}  // namespace vb
