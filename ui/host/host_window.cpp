#include "ui/host/host_window.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <variant>

#include "base/text.h"
#include "ui/controls/label.h"
#include "ui/controls/picture_box.h"
#include "ui/controls/system_button.h"
#include "ui/drawing.h"
#include "ui/image.h"

namespace vb {
namespace {

// The variant remembers which kind of payload was issued, which lets Redeem refuse a key used with
// the wrong message.
struct MessageBlock {
  HWND window = nullptr;  // not owned: where the message went
  std::variant<EventBlock, Gdiplus::RectF> payload;
};

// The map is allocated on first use and never deleted, so it stays usable while static objects are
// destroyed at exit. It has no lock: issuing and redeeming must not overlap on different threads.
std::unordered_map<LPARAM, MessageBlock>& MessageBlocks() {
  static auto* blocks = new std::unordered_map<LPARAM, MessageBlock>;
  return *blocks;
}

// The counter is raised before use, so the first key is 0x4B01 and later keys count up from there.
LPARAM Issue(HWND window, std::variant<EventBlock, Gdiplus::RectF> payload) {
  static LPARAM next = 0x4B00;  // never 0, never a small number another sender would use
  const LPARAM key = ++next;
  MessageBlocks().emplace(key, MessageBlock{window, std::move(payload)});
  return key;
}

// Gives a payload out once. An unknown key or one of the other type yields nullopt, and in the
// second case the block stays in the table for its proper reader.
template <class T>
std::optional<T> Redeem(LPARAM key) {
  auto it = MessageBlocks().find(key);
  if (it == MessageBlocks().end() || !std::holds_alternative<T>(it->second.payload)) return std::nullopt;
  // Copied out before the erase, which destroys the stored payload.
  const T value = std::get<T>(it->second.payload);
  MessageBlocks().erase(it);
  return value;
}

// The messages carrying them die with the window.
void FreeMessageBlocks(HWND window) {
  std::erase_if(MessageBlocks(), [window](const auto& entry) { return entry.second.window == window; });
}

// The procedure a host replaced, kept on the window for as long as the
// host's procedure may still be called after detaching.
constexpr wchar_t kPreviousProcProperty[] = L"Ex_DirectUI_Proc";

}  // namespace

LPARAM IssueMessageBlock(HWND window, const EventBlock& block) { return Issue(window, block); }
LPARAM IssueMessageBlock(HWND window, const Gdiplus::RectF& rect) { return Issue(window, rect); }
std::optional<EventBlock> RedeemEventBlock(LPARAM key) { return Redeem<EventBlock>(key); }
std::optional<Gdiplus::RectF> RedeemRectBlock(LPARAM key) { return Redeem<Gdiplus::RectF>(key); }
size_t PendingMessageBlocks() { return MessageBlocks().size(); }

DuiHostWindow::DuiHostWindow() = default;

// A host deleted before its window must detach first, or the window property would keep pointing
// at a dead object. After WM_DESTROY the window member is already null and nothing is left to do.
DuiHostWindow::~DuiHostWindow() {
  if (window && IsWindow(window)) OnDestroy(window);
}

bool DuiHostWindow::IsMaximised() const { return window && IsZoomed(window); }

bool DuiHostWindow::Attach(HWND w, const AttachArgs& a) {
  if (!w || !IsWindow(w) || window || HostOf(w)) return false;
  window = w;
  LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE) | WS_POPUP;
  int f = a.flags.value_or(0);
  if (!a.flags || *a.flags != 0) style |= WS_SYSMENU;
  if (!a.flags || (f & kFlagDefaultSet)) {
    f |= kFlagIcon | kFlagTitle | kFlagClose;
    if (style & WS_MAXIMIZEBOX) f |= kFlagMaximise;
    if (style & WS_MINIMIZEBOX) f |= kFlagMinimise;
  }
  flags = f | kFlagShadow;
  windowAlpha = std::clamp(a.windowAlpha.value_or(-1), -1, 255);
  pictureLayout = a.pictureLayout.value_or(0);
  frameStyle = a.frameStyle.value_or(7);
  draggable = a.draggable.value_or(1);
  softEdges = a.softEdges.value_or(1);
  blur = a.blur ? (*a.blur != 0 && Layered()) : Kit().OsMajorVersion == 6;
  resizable = a.resizable.value_or((style & WS_THICKFRAME) ? 1 : 0);
  nineGrid = a.nineGridMargins.value_or(RECT{});
  skinSourceWindow = a.skinSourceWindow;
  hostCursor = Kit().DefaultCursor ? Kit().DefaultCursor : LoadCursorW(nullptr, IDC_ARROW);
  SetPropW(w, kHostProperty, this);

  style &= ~LONG_PTR(WS_THICKFRAME | WS_DLGFRAME | WS_BORDER | WS_CHILD);
  if (!(flags & kFlagMinimise)) style &= ~LONG_PTR(WS_MINIMIZEBOX);
  if (!(flags & kFlagMaximise)) style &= ~LONG_PTR(WS_MAXIMIZEBOX);
  SetWindowLongPtrW(w, GWL_STYLE, style);

  // The window was made in layout pixels; on a scaled display it takes
  // its physical size (before the subclass, so no resize is routed).
  RECT wr{};
  GetWindowRect(w, &wr);
  scale = ScaleOfWindow(w);
  width = wr.right - wr.left;
  height = wr.bottom - wr.top;
  pixelWidth = scale.Pixels(float(width));
  pixelHeight = scale.Pixels(float(height));
  if (!scale.Identity()) {
    SetWindowPos(w, nullptr, 0, 0, pixelWidth, pixelHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  windowDc = WindowDc(w);
  CreateBuffers();
  if (Layered()) SetWindowLongPtrW(w, GWL_EXSTYLE, GetWindowLongPtrW(w, GWL_EXSTYLE) | WS_EX_LAYERED);

  repaintQueue.clear();
  previousProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HostProc)));
  SetPropW(w, kPreviousProcProperty, reinterpret_cast<HANDLE>(previousProc));

  SuspendPainting();
  BuildTitleBar();
  deferredRepaints.clear();  // the skin painting below composites everything
  ResumePainting();
  SetSkin(a.skinPicture, a.skinColour.value_or(kNoColour), -1);
  CreateTooltip();
  if (resizable) SetWindowLongPtrW(w, GWL_STYLE, GetWindowLongPtrW(w, GWL_STYLE) | WS_THICKFRAME);
  // Let the frame change take effect: the client area becomes the window.
  SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  if (Layered()) Present();
  else InvalidateRect(w, nullptr, FALSE);
  return true;
}

void DuiHostWindow::CreateBuffers() {
  backBuffer.Create(pixelWidth, pixelHeight);
  backBuffer.ScaleGraphics(scale.Factor());
  backgroundBuffer.Create(pixelWidth, pixelHeight);
  backgroundBuffer.ScaleGraphics(scale.Factor());
  EnsureScratchSurface(pixelWidth, pixelHeight);
}

RECT DuiHostWindow::PixelRect(const Gdiplus::RectF& r) const {
  const float f = scale.Factor();
  return ToRect(Gdiplus::RectF(r.X * f, r.Y * f, r.Width * f, r.Height * f));
}

void DuiHostWindow::SetDeviceClip(Gdiplus::Graphics& g, HRGN region) const {
  // A clip is kept in device pixels, taken through the transform in force
  // when it is set.
  g.ResetTransform();
  {
    Gdiplus::Region clip(region);
    g.SetClip(&clip);
  }
  if (!scale.Identity()) g.ScaleTransform(scale.Factor(), scale.Factor());
}

UniqueRegion DuiHostWindow::LayoutRegion(int left, int top, int right, int bottom, int ellipse) const {
  if (ellipse <= 0) {
    return UniqueRegion(CreateRectRgn(scale.Pixels(float(left)), scale.Pixels(float(top)),
                                      scale.Pixels(float(right)) - 1, scale.Pixels(float(bottom)) - 1));
  }
  const int e = scale.Pixels(float(ellipse));
  return UniqueRegion(CreateRoundRectRgn(scale.Pixels(float(left)), scale.Pixels(float(top)),
                                         scale.Pixels(float(right)), scale.Pixels(float(bottom)), e, e));
}

LPARAM DuiHostWindow::LayoutPoint(LPARAM physical) const {
  if (scale.Identity()) return physical;
  // The layout pixel under the middle of the physical one.
  const float f = scale.Factor();
  const int x = int(std::floor((float(GET_X_LPARAM(physical)) + 0.5f) / f));
  const int y = int(std::floor((float(GET_Y_LPARAM(physical)) + 0.5f) / f));
  return MAKELPARAM(WORD(SHORT(x)), WORD(SHORT(y)));
}

void DuiHostWindow::OnDpiChanged(WPARAM wParam, LPARAM lParam) {
  const DisplayScale now{.dpi = int(HIWORD(wParam))};
  const auto* suggested = reinterpret_cast<const RECT*>(lParam);
  if (now == scale || now.dpi <= 0) return;
  EndFade();
  InterruptAnimation();
  scale = now;
  // Every control surface first, so the resize below paints them all at
  // the new scale; a window never shows two scales at once.
  SuspendPainting();
  RescaleControls(firstControl);
  ResumePainting();
  if (suggested) {
    SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The same physical size (or no suggestion) still needs the new buffers.
  RECT wr{};
  GetWindowRect(window, &wr);
  if (pixelWidth == wr.right - wr.left && pixelHeight == wr.bottom - wr.top) {
    backBuffer.Reset();
    OnSize(window, SIZE_RESTORED, 0);
  }
}

void DuiHostWindow::RescaleControls(DuiControl* first) {
  for (DuiControl* c = first; c; c = c->next) {
    c->RemakeSurface();
    RescaleControls(c->firstChild);
  }
}

void DuiHostWindow::BuildTitleBar() {
  if (flags & kFlagIcon) {
    // The icon is sought in order of preference: the window's own small icon, the class's small
    // icon, then the class's large one.
    HICON icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0));
    if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICONSM));
    if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON));
    iconControl = std::make_unique<DuiPictureBox>();
    iconControl->CreateFromIcon(window, {.x = 11, .y = 11, .width = 16, .height = 16, .icon = icon});
    iconControl->Focusable(0);
  }
  if (flags & kFlagTitle) {
    const int length = GetWindowTextLengthW(window);
    // One extra character makes room for the terminator that GetWindowTextW writes; the resize
    // below cuts it off again.
    std::wstring text(size_t(length) + 1, L'\0');
    GetWindowTextW(window, text.data(), length + 1);
    text.resize(size_t(length));
    titleLabel = std::make_unique<DuiLabel>();
    titleLabel->Create(window, {.x = 0, .y = 9, .width = float(std::max(1, width - 11)), .height = 18,
                                .text = ToAnsi(text), .textColour = ToArgb(0xFFFFFF, 250),
                                .trimming = int(Gdiplus::StringTrimmingEllipsisCharacter),
                                .textEffect = kEffectHalo});
  }
  // These positions are provisional, since LayoutTitleBar moves the buttons and the title at the
  // end. What lasts is the order of the list, which runs from the right edge inwards, starting
  // with the close button.
  float x = float(width - 12);
  for (int kind : {kFlagClose, kFlagMaximise, kFlagMinimise, kFlagButton32, kFlagSkinButton, kFlagButton128,
                   kFlagSettings}) {
    if (!(flags & kind)) continue;
    const float w = kind == kFlagClose ? 39.0f : 28.0f;
    x -= w;
    auto button = std::make_unique<DuiSystemButton>();
    button->Create(window, kind, x, 7);
    titleButtons.push_back(std::move(button));
  }
  LayoutTitleBar();
}

// Places buttons from right to left in 28 pixel steps and gives the title what remains. For a
// width of 400 with close, maximise and minimise, x starts at 383 and the buttons land at 355, 327
// and 299; with an icon the title then starts at 28 and is 271 wide.
void DuiHostWindow::LayoutTitleBar() {
  if (!flags || !window) return;
  float x = float(width - 5 - ((flags & kFlagClose) ? 12 : 0));
  for (auto& b : titleButtons) {
    x -= 28;
    b->Move({.x = x, .y = 7});
  }
  if ((flags & kFlagTitle) && titleLabel) {
    // The width is held at 1 or more, as a narrow window can push the last button left of the
    // title's start.
    const float left = (flags & kFlagIcon) ? 28.0f : 11.0f;
    titleLabel->Move({.x = left, .y = 10, .width = std::max(1.0f, x - left), .height = 20});
  }
}

void DuiHostWindow::CreateTooltip() {
  tooltipWindow.reset(CreateWindowExW(0, TOOLTIPS_CLASSW, L"", WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0, 0, 0,
                                      window, nullptr, GetModuleHandleW(nullptr), nullptr));
  if (!tooltipWindow) return;
  SetWindowPos(tooltipWindow.get(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Setting a maximum width also makes the tooltip honour line breaks in its text.
  SendMessageW(tooltipWindow.get(), TTM_SETMAXTIPWIDTH, 0, 1024);
}

void DuiHostWindow::ShowTooltip(DuiControl* control, const std::string& text) {
  if (!tooltipWindow || !control) return;
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.uFlags = TTF_SUBCLASS;
  tool.hwnd = window;
  tool.uId = 0;
  if (tooltipAdded) SendMessageW(tooltipWindow.get(), TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  tooltipAdded = false;
  if (text.empty()) return;
  std::wstring wide = ToWide(text);
  tool.rect = PixelRect(control->rect);  // the tooltip control works in physical client pixels
  tool.lpszText = wide.data();
  tooltipAdded = SendMessageW(tooltipWindow.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != 0;
  SendMessageW(tooltipWindow.get(), TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(tooltipWindow.get(), TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// Drops the host's raw pointers to a control so none is left dangling. The capture flag goes with
// pressedControl, because WM_ACTIVATE delivers to that control whenever the flag is set.
void DuiHostWindow::ForgetControl(DuiControl* c) {
  if (pressedControl == c) {
    pressedControl = nullptr;
    capture = false;
  }
  if (focusedControl == c) focusedControl = nullptr;
  if (hotControl == c) hotControl = nullptr;
  if (rememberedControl == c) rememberedControl = nullptr;
  std::erase_if(accelerators, [c](const auto& entry) { return entry.first == c; });
}

// Detaches the host and returns it to a state in which Attach works again. A second call, or one
// for another window, does nothing.
void DuiHostWindow::OnDestroy(HWND w) {
  if (!window || w != window) return;
  SuspendPainting();
  // Subclassing unwinds in the order it happened: the tooltip's tool
  // subclassed the window after us and goes first; then our procedure is
  // taken out when it is the window's current one. Otherwise a later
  // subclass still calls it, and it forwards to the kept previous one.
  tooltipWindow.reset();
  tooltipAdded = false;
  if (previousProc && GetWindowLongPtrW(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(HostProc)) {
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc));
    RemovePropW(window, kPreviousProcProperty);
  }
  repaintQueue.clear();
  // The head is read afresh each round because destroying a control changes the list. A control
  // still at the head after Destroy is unlinked here, otherwise the loop would never end.
  while (DuiControl* c = firstControl) {
    c->Destroy();
    if (firstControl == c) c->Unlink();
  }
  // KillTimer succeeds only if the timer existed, so its result tells whether a fade was running.
  if (KillTimer(window, kFadeTimerId)) fadeSnapshot.reset();
  if (frameTimer) KillTimer(window, kFrameTimerId);
  frameTimer = false;
  if (animation) KillTimer(window, kAnimationTimerId);
  animation.reset();
  framePainters.clear();
  frameCallbackWanted = false;
  pendingPresent.reset();
  frameRegion.reset();
  skinPicture.reset();
  borrowedSkin = nullptr;
  if (capture || GetCapture() == window) ReleaseCapture();
  firstControl = lastControl = nullptr;
  focusedControl = rememberedControl = hotControl = pressedControl = nullptr;
  capture = false;
  mouseTracking = false;
  backBuffer.Reset();
  backgroundBuffer.Reset();
  windowDc.reset();
  accelerators.clear();
  titleButtons.clear();
  iconControl.reset();
  titleLabel.reset();
  deferredRepaints.clear();
  // From here on HostProc finds no host for this window and forwards to the kept procedure
  // instead.
  RemovePropW(window, kHostProperty);
  FreeMessageBlocks(window);
  window = nullptr;
  previousProc = nullptr;
  // Clears the suspension made at the top along with any others still open, so a later attachment
  // starts with painting enabled.
  paintingSuspended = 0;
}

// The entry point Windows calls. It has no object of its own, so the window property supplies the
// host.
LRESULT CALLBACK DuiHostWindow::HostProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* host = static_cast<DuiHostWindow*>(GetPropW(w, kHostProperty));
  if (!host || host->window != w) {
    // Detached while a later subclass still calls us: forward.
    const auto previous = reinterpret_cast<WNDPROC>(GetPropW(w, kPreviousProcProperty));
    // WM_NCDESTROY is the last message a window gets, so the property goes now; the procedure was
    // read from it beforehand and can still be called.
    if (message == WM_NCDESTROY) RemovePropW(w, kPreviousProcProperty);
    return previous ? CallWindowProcW(previous, w, message, wParam, lParam) : DefWindowProcW(w, message, wParam, lParam);
  }
  return host->WindowProc(message, wParam, lParam);
}

LRESULT DuiHostWindow::PassOn(UINT message, WPARAM wParam, LPARAM lParam) {
  // The repaint queue drains on this thread; a message arriving during a
  // drain goes on at once instead of waiting for it.
  if (!previousProc) return DefWindowProcW(window, message, wParam, lParam);
  // CallWindowProcW is required here, since the stored value may be a special handle that cannot
  // be called directly.
  return CallWindowProcW(previousProc, window, message, wParam, lParam);
}

LRESULT DuiHostWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (messageFilter) {
    const FilterResult filtered = messageFilter(window, message, wParam, lParam);
    if (filtered.didHandle) return filtered.result;
    if (!window) return 0;  // the filter detached the host
  }
  if (const std::optional<LRESULT> r = OnWindowMessage(message, wParam, lParam)) return *r;
  if (const std::optional<LRESULT> r = OnFrameMessage(message, wParam, lParam)) return *r;
  if (const std::optional<LRESULT> r = OnMouseMessage(message, wParam, lParam)) return *r;
  if (const std::optional<LRESULT> r = OnKeyMessage(message, wParam, lParam)) return *r;
  if (const std::optional<LRESULT> r = OnKitMessage(message, wParam, lParam)) return *r;
  if (!window) return 0;
  return PassOn(message, wParam, lParam);
}

// Activation: a press held over it gets the focus back. Deactivation: the
// hot control is left and a held press lets go.
void DuiHostWindow::OnActivate(WPARAM wParam) {
  if (LOWORD(wParam) != WA_INACTIVE) {
    if (pressedControl) DuiControl::Deliver(pressedControl, kEventFocusGained);
    return;
  }
  if (DuiControl* hot = hotControl) {
    hotControl = nullptr;  // the next mouse move enters it again
    DuiControl::Deliver(hot, kEventMouseLeave);
  }
  if (capture) {
    DuiControl::Deliver(pressedControl, kEventFocusLost);
    ReleaseCapture();
    capture = false;
  }
}

// WM_PAINT: the invalid part comes from the back buffer.
void DuiHostWindow::PaintFromBackBuffer() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(window, &ps);
  if (!backBuffer.Empty()) {
    GdiFlush();
    BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left, ps.rcPaint.bottom - ps.rcPaint.top,
           backBuffer.Dc(), ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
  }
  ::EndPaint(window, &ps);
}

// The window's own messages: lifetime, size, activation, title, painting
// and closing. An answer ends the message here; none passes it on to the
// window's own procedure.
std::optional<LRESULT> DuiHostWindow::OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY: {
      HWND w = window;
      WNDPROC previous = previousProc;
      OnDestroy(w);
      return previous ? CallWindowProcW(previous, w, message, wParam, lParam) : DefWindowProcW(w, message, wParam, lParam);
    }
    case WM_SIZE:
      OnSize(window, wParam, lParam);
      return std::nullopt;
    case WM_ACTIVATE:
      OnActivate(wParam);
      return std::nullopt;
    case WM_SETTEXT: {
      const LRESULT r = PassOn(message, wParam, lParam);
      if ((flags & kFlagTitle) && r == 1 && titleLabel && lParam) {
        titleLabel->Text(ToAnsi(reinterpret_cast<const wchar_t*>(lParam)));
      }
      return r;
    }
    case WM_ERASEBKGND:
      return 1;  // the back buffer covers the whole client area: no flash of the class brush
    case WM_PAINT:
      PaintFromBackBuffer();
      return std::nullopt;
    case WM_PRINTCLIENT:
      // PrintWindow (the blur mask's capture) gets what the window shows.
      if (!backBuffer.Empty() && wParam) {
        GdiFlush();
        BitBlt(reinterpret_cast<HDC>(wParam), 0, 0, pixelWidth, pixelHeight, backBuffer.Dc(), 0, 0, SRCCOPY);
        return 0;
      }
      return std::nullopt;
    case WM_CLOSE:
      // The close animation runs from the timer and passes the close on at
      // its end; a close asked for while it runs is that same close.
      if (animation && animation->closing) return 0;
      if (StartCloseAnimation(wParam, lParam)) return 0;
      ShowWindow(window, SW_HIDE);
      if (!window) return 0;
      if (closeAnimation != 0 && Layered()) Present();
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// The frame's messages: cursor, non-client activation and size, the
// window's minimum and maximum size, its style. An answer ends the message
// here; none passes it on.
std::optional<LRESULT> DuiHostWindow::OnFrameMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wParam) == window) {
        ::SetCursor(hotControl && hotControl->cursor ? hotControl->cursor : hostCursor);
        return 1;
      }
      return std::nullopt;
    case WM_NCACTIVATE:
      return 1;
    case WM_GETMINMAXINFO:
      return OnGetMinMaxInfo(lParam);
    case WM_STYLECHANGED:
      if (wParam == WPARAM(GWL_STYLE)) {
        const auto* change = reinterpret_cast<const STYLESTRUCT*>(lParam);
        if (change->styleNew & (WS_DLGFRAME | WS_BORDER)) {
          SetWindowLongPtrW(window, GWL_STYLE, change->styleNew & ~DWORD(WS_DLGFRAME | WS_BORDER));
        }
      }
      return std::nullopt;
    case WM_DPICHANGED:
      OnDpiChanged(wParam, lParam);
      return 0;
    case WM_NCCALCSIZE:
      // Leaving the proposed rectangle as it is makes the client area the
      // whole window.
      if (wParam == TRUE) return 0;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// Mouse messages (the routing of host_input.cpp). An answer ends the
// message here; none passes it on.
std::optional<LRESULT> DuiHostWindow::OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE:
      if (!mouseTracking) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window, 0};
        TrackMouseEvent(&track);
        mouseTracking = true;
      }
      OnMouse(message, wParam, lParam);
      return std::nullopt;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      OnMouse(message, wParam, lParam);
      if (!window) return 0;
      return std::nullopt;
    case WM_LBUTTONDBLCLK:
      SendMessageW(window, WM_LBUTTONDOWN, kDoubleClickMark, lParam);
      return 0;
    case WM_MOUSELEAVE:
      mouseTracking = false;
      if (GetCapture() == window) ReleaseCapture();
      if (DuiControl* hot = hotControl) {
        DuiControl::Deliver(hot, kEventMouseLeave);
        CallHost(onMouseLeave, hot, 0, 0);
        hotControl = nullptr;
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// Keyboard, command, wheel and timer messages: the focused control gets
// them (Tab, Enter, Space and accelerators first go through the host), the
// timers step the frame, the animation or the control they belong to.
std::optional<LRESULT> DuiHostWindow::OnKeyMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
      OnKeyDown(message, wParam, lParam);
      if (!window) return 0;
      return std::nullopt;
    case WM_SYSCHAR:
      if (OnSysChar(message, wParam, lParam)) return 0;
      return std::nullopt;
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_IME_COMPOSITION:
    case WM_COMMAND:
    case WM_MOUSEWHEEL:
      if (focusedControl) DuiControl::Deliver(focusedControl, int(message), wParam, lParam);
      if (!window) return 0;
      return std::nullopt;
    case WM_TIMER:
      if (wParam == kFrameTimerId) {
        FlushFrame();
        return 0;
      }
      if (wParam == kAnimationTimerId) {
        AnimationStep();
        return 0;
      }
      if (DuiControl* c = DuiControl::FromHandle(ControlHandle(wParam))) {
        DuiControl::Deliver(c, kEventTimer, wParam, lParam);
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// The kit's own messages from controls and popups. An answer ends the
// message here; none passes it on to the window's own procedure.
std::optional<LRESULT> DuiHostWindow::OnKitMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kMsgSetFocusControl:
      SetFocusControl(DuiControl::FromHandle(ControlHandle(lParam)));
      return 0;
    case kMsgSetAccelerator:
      return SetAccelerator(DuiControl::FromHandle(ControlHandle(wParam)), int(lParam));
    case kMsgPresent:
      Present();
      return 0;
    case kMsgInvalidate: {
      // The key is redeemed before anything else, and a message without a matching block is
      // answered and dropped.
      const std::optional<Gdiplus::RectF> r = RedeemRectBlock(lParam);
      if (!r) return 0;
      const int mode = int(wParam);
      Invalidate(*r, mode);
      if (mode == 1) return 0;
      return std::nullopt;  // queued: the window's own procedure sees it too
    }
    case kMsgControlMoved: {
      DuiControl* c = DuiControl::FromHandle(ControlHandle(wParam));
      if (!c) return 1;
      DuiControl::Deliver(c, kEventMoved);
      // The handle is looked up a second time because the moved event may have destroyed the
      // control, after which c must not be used.
      if (lParam != 1 || !DuiControl::FromHandle(ControlHandle(wParam))) return 1;
      if (paintingSuspended) {
        // Painting resumes on this thread; the areas are repainted then.
        deferredRepaints.push_back(c->previousRect);
        deferredRepaints.push_back(c->rect);
        return 0;
      }
      // Both the uncovered and the newly covered area need painting. A layered host leaves the
      // presenting to the single call below: a 50 by 20 control moved from x 10 to x 30 is
      // presented as one area from 10 to 80, not twice. Other hosts blit each part as it is
      // repainted.
      RepaintRect(c->previousRect, !Layered());
      RepaintRect(c->rect, !Layered());
      if (Layered()) {
        Gdiplus::RectF both;
        Gdiplus::RectF::Union(both, c->previousRect, c->rect);
        Present(both);
      }
      return 1;
    }
    case kMsgDeliverEvent: {
      // Redeemed before the control is looked up, so the block is freed even when the control no
      // longer exists.
      const std::optional<EventBlock> e = RedeemEventBlock(lParam);
      if (!e) return 0;
      return DuiControl::Deliver(DuiControl::FromHandle(ControlHandle(wParam)), e->code, e->wParam, e->lParam);
    }
    default:
      return std::nullopt;
  }
}

LRESULT DuiHostWindow::OnGetMinMaxInfo(LPARAM lParam) {
  auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  RECT work{};
  POINT origin{0, 0};
  if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
    work = monitor.rcWork;
    origin = {monitor.rcMonitor.left, monitor.rcMonitor.top};
  } else {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  }
  info->ptMaxSize = {work.right - work.left + 14, work.bottom - work.top + 14};
  info->ptMaxPosition = {work.left - origin.x - 7, work.top - origin.y - 7};
  // The system keeps a maximised window within the tracking limit.
  info->ptMaxTrackSize.x = std::max(info->ptMaxTrackSize.x, info->ptMaxSize.x);
  info->ptMaxTrackSize.y = std::max(info->ptMaxTrackSize.y, info->ptMaxSize.y);
  if (flags) {
    const int buttons = int(titleButtons.size());
    info->ptMinTrackSize = {scale.Pixels(float(buttons * 28 + ((flags & kFlagClose) ? 11 : 0) + 35 + 1)),
                            scale.Pixels(38)};
  } else {
    info->ptMinTrackSize = {scale.Pixels(21), scale.Pixels(20)};
  }
  return 0;
}

void DuiHostWindow::OnSize(HWND w, WPARAM sizeType, LPARAM lParam) {
  if (sizeType == SIZE_MINIMIZED) return;
  RECT wr{};
  GetWindowRect(w, &wr);
  const int newWidth = wr.right - wr.left, newHeight = wr.bottom - wr.top;
  if (newWidth <= 0 || newHeight <= 0) return;
  if (newWidth != pixelWidth || newHeight != pixelHeight || backBuffer.Empty()) {
    // Fades and animations hold pictures of the old size: they end here.
    EndFade();
    InterruptAnimation();
    pixelWidth = newWidth;
    pixelHeight = newHeight;
    width = scale.LayoutPixels(newWidth);
    height = scale.LayoutPixels(newHeight);
    CreateBuffers();
    if (onResized) onResized(window, width, height);
    if (!window) return;
  }
  SetSkin(std::nullopt, std::nullopt, 0);
  if (!Layered()) InvalidateRect(window, nullptr, FALSE);
}

// Without a value this only reads; either way it returns the setting now in force.
int DuiHostWindow::Draggable(std::optional<int> value) {
  if (value) draggable = *value;
  return draggable;
}

// Stores the style without repainting, so the window keeps its look until the skin is next
// painted.
int DuiHostWindow::FrameStyle(std::optional<int> value) {
  if (value) frameStyle = *value;
  return frameStyle;
}

void DuiHostWindow::SetShadowColour(Colour colour) { shadowColour = colour; }

// The value is either a cursor handle or the number of a system cursor such as IDC_ARROW. It takes
// effect at the next WM_SETCURSOR, and only where the control under the mouse has no cursor of its
// own.
void DuiHostWindow::SetCursor(uintptr_t value, bool isHandle) {
  hostCursor = isHandle ? reinterpret_cast<HCURSOR>(value) : LoadCursorW(nullptr, MAKEINTRESOURCEW(value));
}

}  // namespace vb
