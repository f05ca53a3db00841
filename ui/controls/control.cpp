#include "ui/controls/control.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "ui/drawing.h"
#include "ui/host/host_window.h"

namespace vb {
namespace {

// Every created control; a pointer is only followed when its control is here.
std::unordered_set<DuiControl*>& LiveControls() {
  // Never freed, so a control destroyed while the process shuts down still finds the set.
  static auto* live = new std::unordered_set<DuiControl*>;
  return *live;
}

// The live control of each handle. Handles count up and are never given
// twice, so a message or timer meant for a destroyed control never reaches
// one created later at the same address. They are even and start above 32
// bits: handle + 1 (the transition timer) is never another control's
// handle, and neither collides with a host's own small timer identifiers.
std::unordered_map<ControlHandle, DuiControl*>& Handles() {
  static auto* handles = new std::unordered_map<ControlHandle, DuiControl*>;
  return *handles;
}

// The first handle is 2^32 + 2 and its timer identifier 2^32 + 3, so the type must be wider than
// 32 bits. The counter has no lock; controls have to be created on one thread.
ControlHandle NewHandle() {
  static ControlHandle next = ControlHandle(1) << 32;
  next += 2;
  return next;
}

// From 1 pixel upwards neighbouring float values lie further apart than this tolerance, so there
// it amounts to plain equality.
bool Same(float a, float b) { return std::fabs(a - b) <= 1e-7f; }

Gdiplus::RectF Intersection(const Gdiplus::RectF& a, const Gdiplus::RectF& b) {
  Gdiplus::RectF r;
  Gdiplus::RectF::Intersect(r, a, b);
  return r;
}

// Blends a control surface onto a DC at the layout point (x, y) at the
// opacity; the DC's clip region applies.
void BlendAt(HDC target, const DibSurface& source, float x, float y, int opacity, const DisplayScale& scale) {
  if (opacity <= 0 || source.Empty()) return;
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, BYTE(std::min(opacity, 255)), AC_SRC_ALPHA};
  GdiAlphaBlend(target, scale.Pixels(x), scale.Pixels(y), source.Width(), source.Height(), source.Dc(), 0, 0,
                source.Width(), source.Height(), blend);
}

}  // namespace

// By now the derived part is gone and events reach only the base OnEvent. A class that wants to
// see the destroyed event calls Destroy in its own destructor, which makes this call do nothing.
DuiControl::~DuiControl() { Destroy(); }

DuiControl* DuiControl::FromHandle(ControlHandle h) {
  auto it = Handles().find(h);
  return it == Handles().end() ? nullptr : it->second;
}

// The pointer is only looked up, never followed, so it may belong to a control that no longer
// exists.
bool DuiControl::IsLive(const DuiControl* control) {
  return control && LiveControls().count(const_cast<DuiControl*>(control)) > 0;
}

// The class's OnEvent runs first and its result is what the caller gets; a handler can't change
// it. At most one handler runs, the first that matches. An unknown or destroyed control gives 0.
LRESULT DuiControl::Deliver(DuiControl* c, int code, WPARAM wParam, LPARAM lParam) {
  if (!c || !LiveControls().count(c)) return 0;
  const LRESULT result = c->OnEvent(code, wParam, lParam);
  if (!LiveControls().count(c)) return result;  // the class destroyed it
  for (const auto& [handlerCode, routine] : c->handlers) {
    // A handler for 515 answers the second press of a double click, which
    // reaches controls as 513 with the double-click mark.
    const bool match = handlerCode == WM_LBUTTONDBLCLK ? (code == WM_LBUTTONDOWN && wParam == kDoubleClickMark)
                                                       : handlerCode == code;
    if (!match) continue;
    // The copy also keeps the routine alive when it destroys the control, which clears the handler
    // list; the break then leaves the loop without touching that list again.
    const EventRoutine call = routine;  // the routine may replace itself
    if (call) call(c->parent, c, code, wParam, lParam);
    break;
  }
  return result;
}

// Finds the host from a window or from a parent control, registers and links the control, then
// announces it. Without a host it returns 0 and changes nothing; a control that already exists
// just returns its handle.
ControlHandle DuiControl::Create(ControlParent p, const ControlCreateArgs& a) {
  if (handle) return handle;
  DuiHostWindow* h = nullptr;
  HWND w = nullptr;
  DuiControl* par = nullptr;
  if (p.window) {
    h = HostOf(p.window);
    w = p.window;
  } else if (p.control) {
    par = p.control;
    // The parent must be a live control of the host its window has now.
    if (par->Created() && par->host && HostOf(par->window) == par->host) {
      h = par->host;
      w = par->window;
    }
  }
  if (!h) return 0;

  window = w;
  host = h;
  handle = NewHandle();
  // Registration comes before the first event because Deliver ignores controls it doesn't know,
  // and host must be set before AppendTo, which uses the host's list when there is no parent.
  Handles().emplace(handle, this);
  LiveControls().insert(this);
  AppendTo(par);

  rect = a.rect;
  previousRect = a.rect;
  type = a.type;
  visible = a.visible.value_or(1);
  focusable = a.focusable.value_or(1);
  cursor = a.systemCursor ? LoadCursorW(nullptr, MAKEINTRESOURCEW(a.systemCursor)) : a.cursor;
  opacity = 255;
  disabled = 0;
  autoRedraw = 1;
  tooltip.clear();
  tag.clear();
  transitionInterval = a.transitionInterval;
  transitionFrames = a.transitionFrames;
  transitionKind = a.transitionKind;
  transitionCounter = 0;
  MakeSurface();

  // The created event comes before the paint so a class can load what its painting needs. If a
  // handler calls Destroy in between, Deliver drops the paint and the returned handle is 0.
  Deliver(this, kEventCreated);
  Deliver(this, kEventPaint);
  return handle;
}

void DuiControl::RemakeSurface() {
  if (!Created()) return;
  MakeSurface();
  Redraw();
}

DisplayScale DuiControl::Scale() const { return host ? host->scale : DisplayScale{}; }

void DuiControl::MakeSurface() {
  const bool none = type == kTypeNoSurface;
  const DisplayScale s = Scale();
  const int w = none ? 1 : s.SurfaceLength(rect.Width);
  const int h = none ? 1 : s.SurfaceLength(rect.Height);
  // Premultiplied like the back buffer, so compositing is a plain
  // AlphaBlend (GDI+ smoothing AntiAlias, text AntiAliasGridFit).
  surface = std::make_unique<DibSurface>();
  if (!surface->Create(w, h)) surface.reset();
  if (surface && !none) surface->ScaleGraphics(s.Factor());
  bitmap = surface ? surface->Bitmap() : nullptr;
  graphics = surface ? surface->Graphics() : nullptr;
}

// The end of the list is drawn last and so lies on top. The control must not be linked anywhere at
// this point. The references let the same code update a parent's list or the host's.
void DuiControl::AppendTo(DuiControl* newParent) {
  parent = newParent;
  DuiControl*& first = newParent ? newParent->firstChild : host->firstControl;
  DuiControl*& last = newParent ? newParent->lastChild : host->lastControl;
  previous = last;
  next = nullptr;
  if (last) last->next = this;
  last = this;
  if (!first) first = this;
}

// Takes the control out of the list its parent field names, so parent must not change before this
// call. It stays set afterwards, which lets ZOrder link the control back under the same parent.
void DuiControl::Unlink() {
  if (!host) return;
  DuiControl*& first = parent ? parent->firstChild : host->firstControl;
  DuiControl*& last = parent ? parent->lastChild : host->lastControl;
  if (previous) previous->next = next;
  if (next) next->previous = previous;
  if (first == this) first = next;
  if (last == this) last = previous;
  previous = next = nullptr;
}

// A null parent moves the control to the host's top level. Its rectangle is in host coordinates
// and stays put, but drawing order and clipping change, so the area is repainted before and after.
void DuiControl::SetParent(DuiControl* newParent) {
  if (!Created()) return;
  if (newParent && (!newParent->Created() || newParent->host != host || newParent == this)) return;
  RepaintArea();
  Unlink();
  AppendTo(newParent);
  RepaintArea();
}

void DuiControl::Destroy() {
  if (!Created()) return;
  // Hidden first, so the repaint requested next, which is handled later, no longer draws the
  // control.
  visible = 0;
  InvalidateSelf();
  // Children go while their parent and host are still in place, because their own Destroy unlinks
  // them through both.
  while (firstChild) {
    DuiControl* child = firstChild;
    child->Destroy();
    if (firstChild == child) child->Unlink();  // never loop on a child that stays
  }
  // This event has to come before the control leaves the live set, since Deliver would ignore it
  // afterwards. Likewise the timer and the handle table both need the handle, which is zeroed only
  // further down.
  Deliver(this, kEventDestroyed);
  KillTransitionTimer();
  if (host) host->ForgetControl(this);
  Unlink();
  LiveControls().erase(this);
  Handles().erase(handle);
  tooltip.clear();
  tag.clear();
  graphics = nullptr;
  bitmap = nullptr;
  surface.reset();
  snapshot.reset();
  handlers.clear();
  window = nullptr;
  handle = 0;
  parent = nullptr;
  host = nullptr;
  // The fields return to an empty state, so the same object can go through Create again.
  visible = disabled = focusable = autoRedraw = 0;
  cursor = nullptr;
  rect = previousRect = Gdiplus::RectF();
  type = 0;
  firstChild = lastChild = previous = next = nullptr;
  transitionCounter = transitionInterval = transitionFrames = transitionKind = 0;
  opacity = 0;
}

Gdiplus::RectF DuiControl::Rect(std::optional<Gdiplus::RectF> move) {
  if (move) Move({.x = move->X, .y = move->Y, .width = move->Width, .height = move->Height});
  return rect;
}

// Sent, not posted: the host has dealt with the message when this returns.
void DuiControl::RepaintArea() {
  if (!Created() || !IsWindow(window)) return;
  SendMessageW(window, kMsgInvalidate, 0, IssueMessageBlock(window, rect));
}

// Redraw renews the surface, but EndPaint asks for no window repaint while the control is hidden
// or automatic redraw is off. Those cases are covered here; a control just hidden needs it to
// vanish from the window.
void DuiControl::Repaint() {
  Redraw();
  if (!visible || !autoRedraw) RepaintArea();
}

int DuiControl::Visible(std::optional<int> value) {
  // Only a real change counts; 1 and 5 are the same visible state and cause no event.
  if (value && Created() && (*value != 0) != (visible != 0)) {
    visible = *value ? 1 : 0;
    Deliver(this, visible ? kEventShown : kEventHidden);
    Repaint();
  }
  return visible;
}

int DuiControl::Disabled(std::optional<int> value) {
  if (value && Created() && (*value != 0) != (disabled != 0)) {
    disabled = *value ? 1 : 0;
    if (host && host->focusedControl == this) {
      host->focusedControl = nullptr;
      PostEvent(kEventFocusLost);
    }
    // Posted, so the control handles it after this call has finished. It ends a hover look that
    // would otherwise stay, and follows a change in either direction.
    PostEvent(kEventMouseLeave);
    Repaint();
  }
  return disabled;
}

int DuiControl::Focusable(std::optional<int> value) {
  if (value) focusable = *value ? 1 : 0;
  return focusable;
}

int DuiControl::HasFocus() {
  const LRESULT answer = Deliver(this, kEventHasFocus);
  // A class that answers 1 or 0 decides for itself, for instance when a child holds the focus for
  // it. Another answer, such as -1, falls back to the host's focused control.
  if (answer == 1 || answer == 0) return int(answer);
  return host && host->focusedControl == this ? 1 : 0;
}

void DuiControl::Redraw() { Deliver(this, kEventPaint); }

void DuiControl::InvalidateSelf() {
  if (!Created() || !IsWindow(window)) return;
  if (host && host->paintingSuspended) {
    host->RepaintRect(rect, false);  // kept until painting resumes
    return;
  }
  const LPARAM key = IssueMessageBlock(window, rect);
  // If the message can't be queued nobody will collect the block, so it is redeemed here.
  if (!PostMessageW(window, kMsgInvalidate, 1, key)) RedeemRectBlock(key);
}

// Moving a parent from x = 10 to x = 30 takes a child at 15 to 35, and grandchildren along with
// it. No event is delivered and the surfaces stay as they are.
void DuiControl::ShiftDescendants(float dx, float dy) {
  for (DuiControl* c = firstChild; c; c = c->next) {
    c->rect.X += dx;
    c->rect.Y += dy;
    c->ShiftDescendants(dx, dy);
  }
}

// Fields left out keep their value, and a move to the same place does nothing. Only a new size
// makes a new surface, which is then resized and painted in that order so that a class can lay out
// its parts first. A plain move reuses the surface.
void DuiControl::Move(const MoveArgs& a) {
  if (!Created()) return;
  const Gdiplus::RectF n(a.x.value_or(rect.X), a.y.value_or(rect.Y), a.width.value_or(rect.Width),
                         a.height.value_or(rect.Height));
  if (Same(n.X, rect.X) && Same(n.Y, rect.Y) && Same(n.Width, rect.Width) && Same(n.Height, rect.Height)) return;
  // Kept so that the old place can be repainted as well as the new one.
  previousRect = rect;
  const bool resized = !Same(n.Width, rect.Width) || !Same(n.Height, rect.Height);
  const float dx = n.X - rect.X, dy = n.Y - rect.Y;
  rect = n;
  ShiftDescendants(dx, dy);
  if (resized && type != kTypeNoSurface) {
    MakeSurface();
    Deliver(this, kEventResized, WPARAM(std::lround(rect.Width)), LPARAM(std::lround(rect.Height)));
    Deliver(this, kEventPaint);
  }
  // The host repaints the old and the new place; while its painting is
  // suspended it keeps the request and repaints when painting resumes.
  const bool redraw = visible && a.redraw.value_or(true);
  // If one of the events above destroyed the control, window is null by now and no message is
  // sent.
  if (IsWindow(window)) SendMessageW(window, kMsgControlMoved, handle, redraw ? 1 : 0);
}

std::string DuiControl::Tooltip(std::optional<std::string> text, bool showNow) {
  if (text) {
    tooltip = std::move(*text);
    if (showNow) ShowTooltipText(tooltip);
  }
  return tooltip;
}

void DuiControl::ShowTooltipText(const std::string& text) {
  if (host) host->ShowTooltip(this, text);
}

// There is one handler per code, and setting another replaces it. An empty routine keeps its entry
// and switches the handler off, because Deliver tests it before the call.
void DuiControl::SetEventHandler(int code, EventRoutine routine) {
  for (auto& entry : handlers) {
    if (entry.first == code) {
      entry.second = std::move(routine);
      return;
    }
  }
  handlers.emplace_back(code, std::move(routine));
}

int DuiControl::Opacity(std::optional<int> value, std::optional<bool> redraw) {
  if (value) {
    opacity = std::clamp(*value, 0, 255);
    // The class hears of the new value before the repaint, so it can pass it on to controls inside
    // it first. Values are clamped: 300 becomes 255.
    Deliver(this, kEventOpacityChanged, 0, opacity);
    if (redraw.value_or(true)) Repaint();
  }
  return opacity;
}

int DuiControl::TransitionFrames(std::optional<int> frames, std::optional<int> interval) {
  if (frames) transitionFrames = *frames;
  if (interval) transitionInterval = *interval;
  return transitionFrames;
}

int DuiControl::TransitionInterval(std::optional<int> value) {
  if (value) transitionInterval = *value;
  return transitionInterval;
}

int DuiControl::TransitionKind(std::optional<int> value) {
  if (value) transitionKind = *value;
  return transitionKind;
}

// Goes through the host window, so the event runs on that window's thread and the caller waits for
// the answer. A control that was never created gives 0 through Deliver.
LRESULT DuiControl::SendEvent(int code, WPARAM wParam, LPARAM lParam) {
  if (!Created() || !IsWindow(window)) return Deliver(this, code, wParam, lParam);
  return SendMessageW(window, kMsgDeliverEvent, handle, IssueMessageBlock(window, EventBlock{code, wParam, lParam}));
}

// Returns at once. The message carries the handle, not a pointer, so an event that arrives after
// the control was destroyed finds nobody.
void DuiControl::PostEvent(int code, WPARAM wParam, LPARAM lParam) {
  if (!Created() || !IsWindow(window)) return;
  const LPARAM key = IssueMessageBlock(window, EventBlock{code, wParam, lParam});
  if (!PostMessageW(window, kMsgDeliverEvent, handle, key)) RedeemEventBlock(key);
}

// The value is either a ready cursor handle or a system cursor number, as isHandle says; number 0
// clears the cursor. System cursors loaded this way are shared and need no freeing.
HCURSOR DuiControl::Cursor(std::optional<uintptr_t> value, bool isHandle) {
  if (value) {
    cursor = isHandle ? reinterpret_cast<HCURSOR>(*value)
                      : (*value ? LoadCursorW(nullptr, MAKEINTRESOURCEW(*value)) : nullptr);
  }
  return cursor;
}

std::string DuiControl::Tag(std::optional<std::string> text) {
  if (text) tag = std::move(*text);
  return tag;
}

float DuiControl::Left(std::optional<float> v) {
  if (v && std::fabs(*v - rect.X) > 1e-7f) Move({.x = *v});
  return rect.X;
}
float DuiControl::Top(std::optional<float> v) {
  if (v && std::fabs(*v - rect.Y) > 1e-7f) Move({.y = *v});
  return rect.Y;
}
float DuiControl::Width(std::optional<float> v) {
  if (v && std::fabs(*v - rect.Width) > 1e-7f) Move({.width = *v});
  return rect.Width;
}
float DuiControl::Height(std::optional<float> v) {
  if (v && std::fabs(*v - rect.Height) > 1e-7f) Move({.height = *v});
  return rect.Height;
}

// Position 2 puts the control at the front of its list, where it is drawn first and lies below its
// siblings; other values, or none, put it on top.
void DuiControl::ZOrder(std::optional<int> position, std::optional<bool> redraw) {
  if (!Created()) return;
  Unlink();
  if (position == 2) {
    DuiControl*& first = parent ? parent->firstChild : host->firstControl;
    DuiControl*& last = parent ? parent->lastChild : host->lastControl;
    next = first;
    previous = nullptr;
    if (first) first->previous = this;
    first = this;
    // Unlink may have left the list empty, when the control was the only one; then it is the last
    // entry too.
    if (!last) last = this;
  } else {
    AppendTo(parent);
  }
  if (redraw.value_or(true)) RepaintArea();
}

void DuiControl::KillTransitionTimer() {
  if (window && handle) KillTimer(window, handle + 1);
}

void CALLBACK DuiControl::TransitionTimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  // The identifier is handle + 1. A tick still queued after the control was destroyed finds no
  // control and does nothing.
  if (DuiControl* c = FromHandle(id - 1)) c->TransitionTimer();
}

// The counter rises before the repaint, so the first tick shows frame 1. With 10 frames the tenth
// tick makes the counter 10, TransitionRunning turns false and that repaint shows the new look
// complete; only then is the snapshot dropped.
void DuiControl::TransitionTimer() {
  ++transitionCounter;
  if (host) host->RepaintRect(rect, true);
  if (transitionCounter >= transitionFrames) {
    KillTransitionTimer();
    snapshot.reset();
    transitionCounter = 0;
    Deliver(this, kEventTransitionFinished);
  }
}

// From the paint that starts it (frame 0, the old look) until the last
// frame; a paint that starts another one first shows the look it had.
bool DuiControl::TransitionRunning() const {
  return transitionInterval != 0 && transitionFrames != 0 && snapshot && transitionCounter < transitionFrames;
}

// Prepares the surface for drawing and, for a transition, saves what it shows now. The caller must
// finish with EndPaint, which starts the timer. Without a surface, graphics in the result is null
// and nothing has been prepared.
PaintContext DuiControl::BeginPaint(bool transition) {
  PaintContext ctx;
  ctx.window = window;
  ctx.graphics = graphics;
  ctx.rect = Gdiplus::RectF(0, 0, rect.Width, rect.Height);
  ctx.transition = transition;
  ctx.host = host;
  ctx.bitmap = bitmap;
  if (host) {
    ctx.windowDc = host->windowDc.get();
    ctx.backDc = host->backBuffer.Dc();
    ctx.backGraphics = host->backBuffer.Graphics();
  }
  if (!graphics) return ctx;
  if (transition && host && !host->paintingSuspended && transitionInterval && transitionFrames) {
    // Show the old look complete, then keep it for the transition.
    KillTransitionTimer();
    // A counter equal to the frame count makes TransitionRunning false, so the repaint shows the
    // surface without mixing.
    transitionCounter = transitionFrames;
    host->RepaintRect(rect, true);
    snapshot = std::make_unique<DibSurface>();
    if (snapshot->Create(surface->Width(), surface->Height())) {
      // GDI may still hold drawing calls back; they must reach the pixels before these are read
      // directly. Both surfaces have the same size at 4 bytes a pixel, so one copy does it.
      GdiFlush();
      std::memcpy(snapshot->Bits(), surface->Bits(), size_t(surface->Width()) * size_t(surface->Height()) * 4);
    } else {
      // Without a snapshot TransitionRunning stays false and the ticks simply show the new look.
      snapshot.reset();
    }
  }
  graphics->ResetClip();
  graphics->Clear(Gdiplus::Color(0, 0, 0, 0));
  BeforePaint(ctx);
  return ctx;
}

// AfterPaint runs in each case. Without a transition no repaint is requested here, so the caller
// has to see to it.
void DuiControl::EndPaint(PaintContext& ctx) {
  AfterPaint(ctx);
  if (!ctx.transition || !autoRedraw || !visible || !Created() || !IsWindow(window)) return;
  // With no interval or no frames the new look is shown at once.
  if (!transitionInterval || !transitionFrames) {
    SendMessageW(window, kMsgInvalidate, 0, IssueMessageBlock(window, rect));
    return;
  }
  transitionCounter = 0;
  Deliver(this, kEventTransitionStarted);
  // The event may have destroyed the control, and its handle is needed for the timer.
  if (Created()) SetTimer(window, handle + 1, UINT(transitionInterval), TransitionTimerProc);
}

void DuiControl::Composite(DuiHostWindow* host, DuiControl* first, const Gdiplus::RectF& clip) {
  if (!host || host->backBuffer.Empty()) return;
  HDC back = host->backBuffer.Dc();
  Gdiplus::Graphics* g = host->backBuffer.Graphics();
  GdiFlush();
  const DisplayScale& s = host->scale;
  for (DuiControl* c = first; c; c = c->next) {
    if (!c->visible || !c->surface || !RectsOverlap(c->rect, clip)) continue;
    const Gdiplus::RectF& r = c->rect;
    const RECT rr = host->PixelRect(r);
    if (c->disabled) {
      const bool halve = Deliver(c, kEventDisabledLook, 0, 1) == -1;
      if (c->surface) BlendAt(back, *c->surface, r.X, r.Y, halve ? c->opacity / 2 : c->opacity, s);
    } else if (!c->TransitionRunning()) {
      BlendAt(back, *c->surface, r.X, r.Y, c->opacity, s);
    } else {
      DibSurface& scratch = Kit().ScratchSurface;
      TransitionFrameRecord record{back, g, scratch.Dc(), scratch.Graphics(), c->surface.get(), c->snapshot.get(), r};
      const LRESULT drawn = Deliver(c, kEventDrawTransitionFrame, 0, reinterpret_cast<LPARAM>(&record));
      GdiFlush();
      if (drawn < 1 && c->snapshot && c->surface) {
        const int frames = std::max(1, c->transitionFrames);
        if (c->transitionKind == kCrossFade && !scratch.Empty()) {
          // Old look onto the back buffer, new look onto a copy of the same
          // area, then the copy over the back buffer at the frame's alpha.
          const RECT a = host->PixelRect(Intersection(r, clip));
          const int aw = a.right - a.left, ah = a.bottom - a.top;
          BitBlt(scratch.Dc(), a.left, a.top, aw, ah, back, a.left, a.top, SRCCOPY);
          BlendAt(back, *c->snapshot, r.X, r.Y, c->opacity, s);
          BlendAt(scratch.Dc(), *c->surface, r.X, r.Y, c->opacity, s);
          const BLENDFUNCTION blend{AC_SRC_OVER, 0, BYTE(c->opacity * c->transitionCounter / frames), 0};
          GdiAlphaBlend(back, a.left, a.top, aw, ah, scratch.Dc(), a.left, a.top, aw, ah, blend);
        } else {
          const bool vertical = c->transitionKind == kSlideDown || c->transitionKind == kSlideUp;
          const float step = std::floor((vertical ? r.Height : r.Width) / frames);
          const float offset = c->transitionCounter * step;
          float ox = 0, oy = 0, nx = 0, ny = 0;
          switch (c->transitionKind) {
            case kSlideDown: oy = offset; ny = offset - r.Height; break;
            case kSlideUp: oy = -offset; ny = r.Height - offset; break;
            case kSlideRight: ox = offset; nx = offset - r.Width; break;
            default: ox = -offset; nx = r.Width - offset; break;
          }
          SaveDC(back);
          IntersectClipRect(back, rr.left, rr.top, rr.right, rr.bottom);
          BlendAt(back, *c->snapshot, r.X + ox, r.Y + oy, c->opacity, s);
          BlendAt(back, *c->surface, r.X + nx, r.Y + ny, c->opacity, s);
          RestoreDC(back, -1);
        }
      }
    }
    if (c->firstChild) {
      // Children are clipped to their parent, in GDI and in GDI+.
      SaveDC(back);
      IntersectClipRect(back, rr.left, rr.top, rr.right, rr.bottom);
      Gdiplus::Region old;
      g->GetClip(&old);
      g->IntersectClip(r);
      Composite(host, c->firstChild, Intersection(clip, r));
      g->SetClip(&old);
      RestoreDC(back, -1);
    }
  }
  GdiFlush();
}

}  // namespace vb
