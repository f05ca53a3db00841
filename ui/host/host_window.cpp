#include "ui/host/host_window.h"

#include <commctrl.h>
#include <dwmapi.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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

constexpr UINT_PTR kFadeTimerId = 1;   // control timers use their handles, never 1 or 2
constexpr UINT_PTR kFrameTimerId = 2;  // presents the last frame of a burst of repaints

int64_t PerformanceTicks() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

double TicksPerMillisecond() {
  static const double perMs = [] {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return f.QuadPart > 0 ? double(f.QuadPart) / 1000.0 : 1.0;
  }();
  return perMs;
}

// The mean of the red, green and blue bytes over the picture's pixels.
Colour MeanColour(Gdiplus::Bitmap* picture) {
  const int w = ImageWidth(picture), h = ImageHeight(picture);
  if (w <= 0 || h <= 0) return 0;
  Gdiplus::BitmapData data{};
  Gdiplus::Rect all(0, 0, w, h);
  if (picture->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok) return 0;
  uint64_t r = 0, g = 0, b = 0;
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(data.Scan0) + y * data.Stride);
    for (int x = 0; x < w; ++x) {
      r += (row[x] >> 16) & 255;
      g += (row[x] >> 8) & 255;
      b += row[x] & 255;
    }
  }
  picture->UnlockBits(&data);
  const uint64_t n = uint64_t(w) * uint64_t(h);
  return Colour(r / n) | Colour(g / n) << 8 | Colour(b / n) << 16;
}

// Scales every premultiplied pixel by alpha / 255.
void ScaleAlpha(DibSurface& s, int alpha) {
  if (alpha >= 255 || !s.Bits()) return;
  GdiFlush();
  auto* p = reinterpret_cast<BYTE*>(s.Bits());
  const size_t n = size_t(s.Width()) * size_t(s.Height()) * 4;
  for (size_t i = 0; i < n; ++i) p[i] = BYTE((p[i] * alpha + 127) / 255);
}

void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(int(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

UniqueRegion RoundRectRegion(int left, int top, int right, int bottom, int ellipse) {
  return UniqueRegion(ellipse > 0 ? CreateRoundRectRgn(left, top, right, bottom, ellipse, ellipse)
                                  : CreateRectRgn(left, top, right - 1, bottom - 1));
}

struct MessageBlock {
  HWND window = nullptr;  // not owned: where the message went
  std::variant<EventBlock, Gdiplus::RectF> payload;
};

std::unordered_map<LPARAM, MessageBlock>& MessageBlocks() {
  static auto* blocks = new std::unordered_map<LPARAM, MessageBlock>;
  return *blocks;
}

LPARAM Issue(HWND window, std::variant<EventBlock, Gdiplus::RectF> payload) {
  static LPARAM next = 0x4B00;  // never 0, never a small number another sender would use
  const LPARAM key = ++next;
  MessageBlocks().emplace(key, MessageBlock{window, std::move(payload)});
  return key;
}

template <class T>
std::optional<T> Redeem(LPARAM key) {
  auto it = MessageBlocks().find(key);
  if (it == MessageBlocks().end() || !std::holds_alternative<T>(it->second.payload)) return std::nullopt;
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

  RECT wr{};
  GetWindowRect(w, &wr);
  width = wr.right - wr.left;
  height = wr.bottom - wr.top;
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
  backBuffer.Create(width, height);
  backgroundBuffer.Create(width, height);
  EnsureScratchSurface(width, height);
}

void DuiHostWindow::BuildTitleBar() {
  if (flags & kFlagIcon) {
    HICON icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0));
    if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICONSM));
    if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON));
    iconControl = std::make_unique<DuiPictureBox>();
    iconControl->CreateFromIcon(window, {.x = 11, .y = 11, .width = 16, .height = 16, .icon = icon});
    iconControl->Focusable(0);
  }
  if (flags & kFlagTitle) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(size_t(length) + 1, L'\0');
    GetWindowTextW(window, text.data(), length + 1);
    text.resize(size_t(length));
    titleLabel = std::make_unique<DuiLabel>();
    titleLabel->Create(window, {.x = 0, .y = 9, .width = float(std::max(1, width - 11)), .height = 18,
                                .text = ToAnsi(text), .textColour = ToArgb(0xFFFFFF, 250),
                                .trimming = int(Gdiplus::StringTrimmingEllipsisCharacter),
                                .textEffect = kEffectHalo});
  }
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

void DuiHostWindow::LayoutTitleBar() {
  if (!flags || !window) return;
  float x = float(width - 5 - ((flags & kFlagClose) ? 12 : 0));
  for (auto& b : titleButtons) {
    x -= 28;
    b->Move({.x = x, .y = 7});
  }
  if ((flags & kFlagTitle) && titleLabel) {
    const float left = (flags & kFlagIcon) ? 28.0f : 11.0f;
    titleLabel->Move({.x = left, .y = 10, .width = std::max(1.0f, x - left), .height = 20});
  }
}

void DuiHostWindow::CreateTooltip() {
  tooltipWindow.reset(CreateWindowExW(0, TOOLTIPS_CLASSW, L"", WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0, 0, 0,
                                      window, nullptr, GetModuleHandleW(nullptr), nullptr));
  if (!tooltipWindow) return;
  SetWindowPos(tooltipWindow.get(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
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
  tool.rect = ToRect(control->rect);
  tool.lpszText = wide.data();
  tooltipAdded = SendMessageW(tooltipWindow.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != 0;
  SendMessageW(tooltipWindow.get(), TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(tooltipWindow.get(), TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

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
  while (DuiControl* c = firstControl) {
    c->Destroy();
    if (firstControl == c) c->Unlink();
  }
  if (KillTimer(window, kFadeTimerId)) fadeSnapshot.reset();
  if (frameTimer) KillTimer(window, kFrameTimerId);
  frameTimer = false;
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
  RemovePropW(window, kHostProperty);
  FreeMessageBlocks(window);
  window = nullptr;
  previousProc = nullptr;
  paintingSuspended = 0;
}

LRESULT CALLBACK DuiHostWindow::HostProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* host = static_cast<DuiHostWindow*>(GetPropW(w, kHostProperty));
  if (!host || host->window != w) {
    // Detached while a later subclass still calls us: forward.
    const auto previous = reinterpret_cast<WNDPROC>(GetPropW(w, kPreviousProcProperty));
    if (message == WM_NCDESTROY) RemovePropW(w, kPreviousProcProperty);
    return previous ? CallWindowProcW(previous, w, message, wParam, lParam) : DefWindowProcW(w, message, wParam, lParam);
  }
  return host->WindowProc(message, wParam, lParam);
}

LRESULT DuiHostWindow::PassOn(UINT message, WPARAM wParam, LPARAM lParam) {
  // The repaint queue drains on this thread; a message arriving during a
  // drain goes on at once instead of waiting for it.
  if (!previousProc) return DefWindowProcW(window, message, wParam, lParam);
  return CallWindowProcW(previousProc, window, message, wParam, lParam);
}

LRESULT DuiHostWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (messageFilter) {
    const LRESULT r = messageFilter(window, message, wParam, lParam);
    if (r != -1) return r;
    if (!window) return 0;  // the filter detached the host
  }
  switch (message) {
    case WM_DESTROY: {
      HWND w = window;
      WNDPROC previous = previousProc;
      OnDestroy(w);
      return previous ? CallWindowProcW(previous, w, message, wParam, lParam) : DefWindowProcW(w, message, wParam, lParam);
    }
    case WM_SIZE:
      OnSize(window, wParam, lParam);
      break;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) {
        if (pressedControl) DuiControl::Deliver(pressedControl, kEventFocusGained);
      } else {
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
      break;
    case WM_SETTEXT: {
      const LRESULT r = PassOn(message, wParam, lParam);
      if ((flags & kFlagTitle) && r == 1 && titleLabel && lParam) {
        titleLabel->Text(ToAnsi(reinterpret_cast<const wchar_t*>(lParam)));
      }
      return r;
    }
    case WM_ERASEBKGND:
      return 1;  // the back buffer covers the whole client area: no flash of the class brush
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(window, &ps);
      if (!backBuffer.Empty()) {
        GdiFlush();
        BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
               ps.rcPaint.bottom - ps.rcPaint.top, backBuffer.Dc(), ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
      }
      ::EndPaint(window, &ps);
      break;
    }
    case WM_PRINTCLIENT:
      // PrintWindow (the blur mask's capture) gets what the window shows.
      if (!backBuffer.Empty() && wParam) {
        GdiFlush();
        BitBlt(reinterpret_cast<HDC>(wParam), 0, 0, width, height, backBuffer.Dc(), 0, 0, SRCCOPY);
        return 0;
      }
      break;
    case WM_CLOSE: {
      // The close animation pumps messages: a close asked for again while
      // it runs (a posted WM_CLOSE, Escape) does nothing more than the
      // first, which goes on to the window's own close.
      if (closing) return 0;
      const bool wasLayered = (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
      closing = true;
      RunCloseAnimation();
      closing = false;
      if (!window) return 0;  // destroyed while it animated
      ShowWindow(window, SW_HIDE);
      // A window shown again later must not keep the animation's last,
      // transparent image.
      if (closeAnimation != 0) {
        if (!wasLayered) SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) & ~WS_EX_LAYERED);
        else Present();
      }
      break;
    }
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wParam) == window) {
        ::SetCursor(hotControl && hotControl->cursor ? hotControl->cursor : hostCursor);
        return 1;
      }
      break;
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
      break;
    case WM_NCCALCSIZE:
      // Leaving the proposed rectangle as it is makes the client area the
      // whole window.
      if (wParam == TRUE) return 0;
      break;
    case WM_MOUSEMOVE:
      if (!mouseTracking) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window, 0};
        TrackMouseEvent(&track);
        mouseTracking = true;
      }
      OnMouse(message, wParam, lParam);
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      OnMouse(message, wParam, lParam);
      if (!window) return 0;
      break;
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
      break;
    case WM_KEYDOWN:
      OnKeyDown(message, wParam, lParam);
      if (!window) return 0;
      break;
    case WM_SYSCHAR:
      if (OnSysChar(message, wParam, lParam)) return 0;
      break;
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_IME_COMPOSITION:
    case WM_COMMAND:
    case WM_MOUSEWHEEL:
      if (focusedControl) DuiControl::Deliver(focusedControl, int(message), wParam, lParam);
      if (!window) return 0;
      break;
    case WM_TIMER:
      if (wParam == kFrameTimerId) {
        FlushFrame();
        return 0;
      }
      if (DuiControl* c = DuiControl::FromHandle(ControlHandle(wParam))) {
        DuiControl::Deliver(c, kEventTimer, wParam, lParam);
      }
      break;
    case kMsgSetFocusControl:
      SetFocusControl(DuiControl::FromHandle(ControlHandle(lParam)));
      return 0;
    case kMsgSetAccelerator:
      return SetAccelerator(DuiControl::FromHandle(ControlHandle(wParam)), int(lParam));
    case kMsgPresent:
      Present();
      return 0;
    case kMsgInvalidate: {
      const std::optional<Gdiplus::RectF> r = RedeemRectBlock(lParam);
      if (!r) return 0;
      const int mode = int(wParam);
      Invalidate(*r, mode);
      if (mode == 1) return 0;
      break;
    }
    case kMsgControlMoved: {
      DuiControl* c = DuiControl::FromHandle(ControlHandle(wParam));
      if (!c) return 1;
      DuiControl::Deliver(c, kEventMoved);
      if (lParam != 1 || !DuiControl::FromHandle(ControlHandle(wParam))) return 1;
      if (paintingSuspended) {
        // Painting resumes on this thread; the areas are repainted then.
        deferredRepaints.push_back(c->previousRect);
        deferredRepaints.push_back(c->rect);
        return 0;
      }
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
      const std::optional<EventBlock> e = RedeemEventBlock(lParam);
      if (!e) return 0;
      return DuiControl::Deliver(DuiControl::FromHandle(ControlHandle(wParam)), e->code, e->wParam, e->lParam);
    }
    default:
      break;
  }
  if (!window) return 0;
  return PassOn(message, wParam, lParam);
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
    info->ptMinTrackSize = {buttons * 28 + ((flags & kFlagClose) ? 11 : 0) + 35 + 1, 38};
  } else {
    info->ptMinTrackSize = {21, 20};
  }
  return 0;
}

void DuiHostWindow::OnSize(HWND w, WPARAM sizeType, LPARAM lParam) {
  if (sizeType == SIZE_MINIMIZED) return;
  RECT wr{};
  GetWindowRect(w, &wr);
  const int newWidth = wr.right - wr.left, newHeight = wr.bottom - wr.top;
  if (newWidth <= 0 || newHeight <= 0) return;
  if (newWidth != width || newHeight != height || backBuffer.Empty()) {
    // Fades and animations hold pictures of the old size: they end here.
    EndFade();
    if (animating && !animationInterrupted) {
      animationInterrupted = true;
      ResumePainting();
    }
    width = newWidth;
    height = newHeight;
    CreateBuffers();
    if (onResized) onResized(window, width, height);
    if (!window) return;
  }
  SetSkin(std::nullopt, std::nullopt, 0);
  if (!Layered()) InvalidateRect(window, nullptr, FALSE);
}

int DuiHostWindow::Draggable(std::optional<int> value) {
  if (value) draggable = *value;
  return draggable;
}

int DuiHostWindow::FrameStyle(std::optional<int> value) {
  if (value) frameStyle = *value;
  return frameStyle;
}

void DuiHostWindow::SetShadowColour(Colour colour) { shadowColour = colour; }

void DuiHostWindow::SetCursor(uintptr_t value, bool isHandle) {
  hostCursor = isHandle ? reinterpret_cast<HCURSOR>(value) : LoadCursorW(nullptr, MAKEINTRESOURCEW(value));
}

// --- painting --------------------------------------------------------------

void DuiHostWindow::ResumePainting() {
  if (paintingSuspended > 0) --paintingSuspended;
  if (paintingSuspended || deferredRepaints.empty()) return;
  std::vector<Gdiplus::RectF> rects = std::move(deferredRepaints);
  deferredRepaints.clear();
  for (const auto& r : rects) RepaintRect(r, !Layered());
  if (Layered()) Present();
}

void DuiHostWindow::RepaintRect(const Gdiplus::RectF& rect, bool present) {
  if (!window || backBuffer.Empty()) return;
  if (paintingSuspended) {
    deferredRepaints.push_back(rect);
    return;
  }
  RECT r = ToRect(rect);
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, width);
  r.bottom = std::min<LONG>(r.bottom, height);
  if (r.right <= r.left || r.bottom <= r.top) return;
  const Gdiplus::RectF area(float(r.left), float(r.top), float(r.right - r.left), float(r.bottom - r.top));
  HDC back = backBuffer.Dc();
  GdiFlush();
  SelectClipRgn(back, nullptr);
  BitBlt(back, r.left, r.top, r.right - r.left, r.bottom - r.top, backgroundBuffer.Dc(), r.left, r.top, SRCCOPY);
  GdiFlush();
  // Controls are clipped to the frame region and the rectangle, in GDI
  // (compositing) and in GDI+ (classes drawing transition frames).
  UniqueRegion clip(CreateRectRgn(r.left, r.top, r.right, r.bottom));
  if (frameRegion) CombineRgn(clip.get(), clip.get(), frameRegion.get(), RGN_AND);
  SelectClipRgn(back, clip.get());
  Gdiplus::Graphics* g = backBuffer.Graphics();
  {
    Gdiplus::Region region(clip.get());
    g->SetClip(&region);
  }
  DuiControl::Composite(this, firstControl, area);
  g->ResetClip();
  SelectClipRgn(back, nullptr);
  if (present) Present(area);
}

void DuiHostWindow::Present(std::optional<Gdiplus::RectF> rect) {
  if (!window || paintingSuspended || backBuffer.Empty()) return;
  GdiFlush();
  if (Layered()) {
    // What waits for the frame goes along.
    if (pendingPresent && rect) Gdiplus::RectF::Union(*rect, *rect, *pendingPresent);
    pendingPresent.reset();
    ++presentCount;
    // The whole surface is handed over; only the dirty part is copied.
    PresentSurface(backBuffer, 255, rect);
    // The next frame is due a frame's time after this one has been shown,
    // so a burst of changes leaves the window thread that time for work.
    lastFrameTick = PerformanceTicks();
    return;
  }
  if (!windowDc.get()) return;
  const RECT r = rect ? ToRect(*rect) : RECT{0, 0, width, height};
  BitBlt(windowDc.get(), r.left, r.top, r.right - r.left, r.bottom - r.top, backBuffer.Dc(), r.left, r.top, SRCCOPY);
}

void DuiHostWindow::PresentSurface(const DibSurface& surface, int alpha, std::optional<Gdiplus::RectF> dirty) {
  GdiFlush();
  SIZE size{surface.Width(), surface.Height()};  // never more than the surface holds
  POINT source{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, BYTE(std::clamp(alpha, 0, 255)), AC_SRC_ALPHA};
  RECT dirtyRect{};
  UPDATELAYEREDWINDOWINFO info{};
  info.cbSize = sizeof(info);
  info.psize = &size;
  info.hdcSrc = surface.Dc();
  info.pptSrc = &source;
  info.pblend = &blend;
  info.dwFlags = ULW_ALPHA;
  if (dirty) {
    dirtyRect = ToRect(*dirty);
    info.prcDirty = &dirtyRect;
  }
  if (!UpdateLayeredWindowIndirect(window, &info) && dirty) {
    info.prcDirty = nullptr;  // a system that refuses the dirty part gets the whole window
    UpdateLayeredWindowIndirect(window, &info);
  }
}

void DuiHostWindow::Invalidate(const Gdiplus::RectF& rect, int mode) {
  if (!window) return;
  if (mode == 1) {
    RepaintRect(rect, true);
    return;
  }
  if (mode == 2) repaintQueue.push_front(rect);
  else repaintQueue.push_back(rect);
  if (!queueBusy) DrainQueue();
}

void DuiHostWindow::DrainQueue() {
  queueBusy = true;
  bool painted = false;
  Gdiplus::RectF dirty;
  while (!repaintQueue.empty() && window) {
    const Gdiplus::RectF r = repaintQueue.front();
    repaintQueue.pop_front();
    RepaintRect(r, !Layered());
    if (!painted) dirty = r;
    else Gdiplus::RectF::Union(dirty, dirty, r);
    painted = true;
  }
  queueBusy = false;
  // One presentation for a layered window, of the part that changed, when
  // the frame is due.
  if (painted && window && Layered() && !paintingSuspended) {
    if (pendingPresent) Gdiplus::RectF::Union(dirty, dirty, *pendingPresent);
    pendingPresent = dirty;
    ScheduleFrame();
  }
}

double DuiHostWindow::MillisecondsSinceFrame() const {
  return double(PerformanceTicks() - lastFrameTick) / TicksPerMillisecond();
}

void DuiHostWindow::RequestFramePaint(DuiControl* control) {
  if (!window || !control || control->host != this) return;
  const ControlHandle h = control->Handle();
  if (std::find(framePainters.begin(), framePainters.end(), h) == framePainters.end()) framePainters.push_back(h);
  ScheduleFrame();
}

void DuiHostWindow::RequestFrameCallback() {
  if (!window) return;
  frameCallbackWanted = true;
  ScheduleFrame();
}

double DuiHostWindow::FrameInterval() const {
  if (frameShare >= 1.0 || frameShare <= 0.0) return kFrameInterval;
  return std::clamp(lastFrameCost * (1.0 / frameShare - 1.0), kFrameInterval, kLongestFrameInterval);
}

void DuiHostWindow::ScheduleFrame() {
  if (!window || inFrame) return;
  const double since = MillisecondsSinceFrame(), interval = FrameInterval();
  if (since >= interval || since < 0) {
    FlushFrame();
    return;
  }
  if (!frameTimer) {
    frameTimer = SetTimer(window, kFrameTimerId, UINT(std::ceil(interval - since)), nullptr) != 0;
  }
}

void DuiHostWindow::FlushFrame() {
  if (!window) return;
  if (frameTimer) KillTimer(window, kFrameTimerId);
  frameTimer = false;
  if (paintingSuspended) {
    // Resuming repaints and presents; the frame paints wait for the next
    // frame.
    if (!framePainters.empty() || frameCallbackWanted) {
      frameTimer = SetTimer(window, kFrameTimerId, UINT(kFrameInterval), nullptr) != 0;
    }
    return;
  }
  const int64_t start = PerformanceTicks();
  inFrame = true;
  if (frameCallbackWanted) {
    frameCallbackWanted = false;
    if (onFrame) {
      const std::function<void()> call = onFrame;  // the callback may replace itself
      call();
    }
    if (!window) {
      inFrame = false;
      return;
    }
  }
  const std::vector<ControlHandle> painters = std::move(framePainters);
  framePainters.clear();
  for (ControlHandle h : painters) {
    DuiControl* c = DuiControl::FromHandle(h);
    if (c && c->host == this) c->FramePaint();
    if (!window) {
      inFrame = false;
      return;
    }
  }
  inFrame = false;
  if (pendingPresent && Layered()) Present(*pendingPresent);
  else pendingPresent.reset();
  // The next frame is due counted from here, also when this one had
  // nothing to present.
  lastFrameTick = PerformanceTicks();
  lastFrameCost = double(lastFrameTick - start) / TicksPerMillisecond();
}

void DuiHostWindow::SetSkin(std::optional<std::string> picture, std::optional<Colour> colour, int mode,
                            bool notifyControls) {
  if (!window || backBuffer.Empty()) return;
  SuspendPainting();
  DuiHostWindow* source = (skinSourceWindow && IsWindow(skinSourceWindow)) ? HostOf(skinSourceWindow) : nullptr;
  if (source && source != this) {
    borrowedSkin = source->SkinPicture();
    skinColour = source->skinColour;
  } else {
    borrowedSkin = nullptr;
    if (picture) {
      skinPicture = LoadImageFromBytes(*picture);
      if (skinPicture) skinColour = MeanColour(skinPicture.get());
    }
    if (colour && *colour != kNoColour) skinColour = *colour & 0xFFFFFFu;
  }

  if (mode == 1 && Layered()) {
    fadeSnapshot = std::make_unique<DibSurface>();
    if (fadeSnapshot->Create(width, height)) {
      GdiFlush();
      std::memcpy(fadeSnapshot->Bits(), backBuffer.Bits(), size_t(width) * size_t(height) * 4);
    }
  }

  backBuffer.Clear();
  Gdiplus::Graphics& g = *backBuffer.Graphics();
  g.ResetClip();
  const Gdiplus::RectF inner(5, 5, float(width - 10), float(height - 10));
  Gdiplus::Bitmap* pic = SkinPicture();
  const bool square = frameStyle == 0;
  if (frameStyle == 1) {
    if (pic) {
      const bool noGrid = !nineGrid.left && !nineGrid.top && !nineGrid.right && !nineGrid.bottom;
      const float pw = float(ImageWidth(pic)), ph = float(ImageHeight(pic));
      if (noGrid) {
        DrawImageRect(g, pic, Gdiplus::RectF(0, 0, pw, ph));
      } else {
        DrawNineGrid(g, pic, Gdiplus::RectF(0, 0, pw, ph),
                     Gdiplus::RectF(float(nineGrid.left), float(nineGrid.top), pw - nineGrid.left - nineGrid.right,
                                    ph - nineGrid.top - nineGrid.bottom),
                     Gdiplus::RectF(0, 0, float(width), float(height)));
      }
    }
  } else {
    {
      const UniqueRegion clipRegion = RoundRectRegion(6, 6, width - 5, height - 5, square ? 0 : 4);
      Gdiplus::Region clip(clipRegion.get());
      g.SetClip(&clip);
    }
    const Gdiplus::RectF all(0, 0, float(width), float(height));
    if (pic) {
      Gdiplus::SolidBrush fill(GdiColor(ToArgb(skinColour, 255)));
      g.FillRectangle(&fill, all);
      const float pw = float(ImageWidth(pic)), ph = float(ImageHeight(pic));
      if (pictureLayout == 1) DrawImageRect(g, pic, inner);
      else if (pictureLayout == 2)
        DrawImageRect(g, pic, Gdiplus::RectF(inner.X + (inner.Width - pw) / 2, inner.Y + (inner.Height - ph) / 2, pw, ph));
      else DrawImageRect(g, pic, Gdiplus::RectF(5, 5, pw, ph));
      if (Layered()) ScaleAlpha(backBuffer, windowAlpha);
    } else {
      Gdiplus::SolidBrush fill(GdiColor(ToArgb(skinColour, Layered() ? windowAlpha : 255)));
      g.FillRectangle(&fill, all);
    }
  }

  if (onPaintBackground) onPaintBackground(window, g, width, height);

  if (frameStyle != 1) {
    OutlineRounded(g, Gdiplus::RectF(6, 6, float(width - 12), float(height - 12)), square ? 0 : 7,
                   ToArgb(0x606060, 204));
    OutlineRounded(g, Gdiplus::RectF(7, 7, float(width - 14), float(height - 14)), square ? 0 : 6,
                   ToArgb(0xFFFFFF, 102));
  }
  g.ResetClip();

  if (!Layered()) {
    const int inset = IsMaximised() ? 5 : 6;
    UniqueRegion region = RoundRectRegion(inset, inset, width - inset + 1, height - inset + 1, square ? 0 : 5);
    if (SetWindowRgn(window, region.get(), TRUE)) region.release();  // the system owns it now
  } else if (frameStyle != 1 && (flags & kFlagShadow)) {
    static constexpr int kRoundArcs[4] = {10, 12, 15, 18};
    static constexpr int kSquareArcs[4] = {1, 4, 7, 11};
    static constexpr int kAlphas[4] = {45, 25, 10, 5};
    const Colour shadow = shadowColour == kNoColour ? 0 : shadowColour;
    Gdiplus::RectF ring = inner;
    for (int i = 0; i < 4; ++i) {
      OutlineRounded(g, ring, float(square ? kSquareArcs[i] : kRoundArcs[i]), ToArgb(shadow, kAlphas[i]));
      ring = Gdiplus::RectF(ring.X - 1, ring.Y - 1, ring.Width + 2, ring.Height + 2);
    }
  }

  GdiFlush();
  // The skin without controls; a buffer lost or of another size is made again.
  if ((backgroundBuffer.Width() == width && backgroundBuffer.Height() == height) ||
      backgroundBuffer.Create(width, height)) {
    std::memcpy(backgroundBuffer.Bits(), backBuffer.Bits(), size_t(width) * size_t(height) * 4);
  }

  frameRegion.reset();
  if (frameStyle != 1) {
    frameRegion = RoundRectRegion(7, 7, width - 6, height - 6, square ? 0 : 3);
    Gdiplus::Region clip(frameRegion.get());
    g.SetClip(&clip);
  }

  repaintQueue.clear();
  LayoutTitleBar();
  if (notifyControls) {
    for (DuiControl* c = firstControl; c; c = c->next) {
      if (c->visible) DuiControl::Deliver(c, kEventSkinRepainted);
    }
  }
  deferredRepaints.clear();
  SelectClipRgn(backBuffer.Dc(), frameRegion.get());  // null: no clip
  DuiControl::Composite(this, firstControl, Gdiplus::RectF(0, 0, float(width), float(height)));
  SelectClipRgn(backBuffer.Dc(), nullptr);
  g.ResetClip();
  ResumePainting();

  if (blur && Layered() && frameStyle != 1 && Kit().OsMajorVersion == 6) {
    BOOL composition = FALSE;
    if (SUCCEEDED(DwmIsCompositionEnabled(&composition)) && composition) {
      const UniqueRegion region(CreateRoundRectRgn(6, 6, width - 5, height - 5, 6, 6));
      DWM_BLURBEHIND behind{};
      behind.dwFlags = DWM_BB_ENABLE | DWM_BB_BLURREGION;
      behind.fEnable = TRUE;
      behind.hRgnBlur = region.get();
      DwmEnableBlurBehindWindow(window, &behind);
    }
  }

  if (mode == 0) {
    Present();
  } else if (mode == 1 && fadeSnapshot && !fadeSnapshot->Empty()) {
    SuspendPainting();
    fadeAlpha = 0;
    SetTimer(window, kFadeTimerId, 50, FadeTimerProc);
  } else if (mode == 1) {
    fadeSnapshot.reset();
    Present();
  }
}

void CALLBACK DuiHostWindow::FadeTimerProc(HWND w, UINT, UINT_PTR, DWORD) {
  if (DuiHostWindow* host = HostOf(w)) host->FadeInStep();
  else KillTimer(w, kFadeTimerId);
}

void DuiHostWindow::EndFade() {
  if (!fadeSnapshot) return;
  if (window) KillTimer(window, kFadeTimerId);
  fadeSnapshot.reset();
  ResumePainting();
}

void DuiHostWindow::FadeInStep() {
  if (!fadeSnapshot) {
    KillTimer(window, kFadeTimerId);
    return;
  }
  fadeAlpha = std::min(255, fadeAlpha + 51);
  if (fadeSnapshot->Width() != width || fadeSnapshot->Height() != height) fadeAlpha = 255;  // never read past it
  if (fadeAlpha < 255) {
    DibSurface frame;
    if (frame.Create(width, height)) {
      GdiFlush();
      std::memcpy(frame.Bits(), fadeSnapshot->Bits(), size_t(width) * size_t(height) * 4);
      const BLENDFUNCTION blend{AC_SRC_OVER, 0, BYTE(fadeAlpha), 0};
      GdiAlphaBlend(frame.Dc(), 0, 0, width, height, backBuffer.Dc(), 0, 0, width, height, blend);
      PresentSurface(frame, 255);
    }
    return;
  }
  EndFade();
  Present();
}

// --- animations ------------------------------------------------------------

void DuiHostWindow::ShowAnimated(int kind, std::optional<int> duration) {
  if (!window) return;
  const int total = duration.value_or(200);
  if (kind == 0 || backBuffer.Empty()) {
    ShowWindow(window, SW_SHOWNORMAL);
    return;
  }
  // The animation draws from its own copy: the back buffer is replaced
  // when the window is resized meanwhile.
  DibSurface lookCopy, frame;
  if (!lookCopy.Create(width, height) || !frame.Create(width, height)) {
    ShowWindow(window, SW_SHOWNORMAL);
    return;
  }
  GdiFlush();
  std::memcpy(lookCopy.Bits(), backBuffer.Bits(), size_t(width) * size_t(height) * 4);
  const bool wasLayered = (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
  if (!wasLayered) {
    SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_LAYERED);
  }
  const DibSurface& source = lookCopy;
  Gdiplus::Bitmap* look = lookCopy.Bitmap();
  const int width = lookCopy.Width(), height = lookCopy.Height();  // of the pictures, not of the window
  SuspendPainting();
  animating = true;
  animationInterrupted = false;
  for (int step = 1; step <= 10 && window && !animationInterrupted; ++step) {
    frame.Clear();
    Gdiplus::Graphics& g = *frame.Graphics();
    const int alpha = (step - 1) * 25;
    int sleep = total / 10;
    if (kind == 7) {
      const int dx = (10 - step) * int(width * 0.1 / 10), dy = (10 - step) * int(height * 0.1 / 10);
      auto attributes = OpacityAttributes(alpha);
      g.DrawImage(look, Gdiplus::RectF(float(dx), float(dy), float(width - 2 * dx), float(height - 2 * dy)), 0, 0,
                  float(width), float(height), Gdiplus::UnitPixel, attributes.get());
      sleep = 11 - step;
    } else if (kind >= 3 && kind <= 6) {
      // A wipe from one edge with a soft edge of up to 100 lines.
      const bool horizontal = kind <= 4;
      const int extent = horizontal ? width : height;
      const int reached = extent * step / 10;
      const int soft = std::min(100, reached);
      for (int line = 0; line < reached; ++line) {
        const int distance = reached - 1 - line;  // from the moving edge
        const int a = distance >= soft ? 255 : 255 * (distance + 1) / (soft + 1);
        const int pos = (kind == 3 || kind == 5) ? line : extent - 1 - line;
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, BYTE(a), AC_SRC_ALPHA};
        if (distance >= soft) {
          // The settled part is copied in one go below.
          continue;
        }
        if (horizontal)
          GdiAlphaBlend(frame.Dc(), pos, 0, 1, height, source.Dc(), pos, 0, 1, height, blend);
        else
          GdiAlphaBlend(frame.Dc(), 0, pos, width, 1, source.Dc(), 0, pos, width, 1, blend);
      }
      const int settled = reached - soft;
      if (settled > 0) {
        const int from = (kind == 3 || kind == 5) ? 0 : extent - settled;
        if (horizontal) BitBlt(frame.Dc(), from, 0, settled, height, source.Dc(), from, 0, SRCCOPY);
        else BitBlt(frame.Dc(), 0, from, width, settled, source.Dc(), 0, from, SRCCOPY);
      }
    } else {
      GdiFlush();
      const BLENDFUNCTION blend{AC_SRC_OVER, 0, BYTE(alpha), AC_SRC_ALPHA};
      GdiAlphaBlend(frame.Dc(), 0, 0, width, height, source.Dc(), 0, 0, width, height, blend);
    }
    PresentSurface(frame, 255);
    if (step == 1) ShowWindow(window, SW_SHOWNORMAL);
    Sleep(DWORD(std::max(0, sleep)));
    PumpMessages();
  }
  animating = false;
  if (!window) return;
  if (!IsWindowVisible(window)) ShowWindow(window, SW_SHOWNORMAL);
  if (!animationInterrupted) ResumePainting();  // else the resize resumed it
  animationInterrupted = false;
  Present();
  if (!wasLayered) {
    SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) & ~WS_EX_LAYERED);
  }
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

void DuiHostWindow::RunCloseAnimation() {
  if (closeAnimation == 0 || !window || backBuffer.Empty() || !IsWindowVisible(window)) return;
  DibSurface look;
  if (!look.Create(width, height)) return;
  GdiFlush();
  std::memcpy(look.Bits(), backBuffer.Bits(), size_t(width) * size_t(height) * 4);
  if (!(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED)) {
    SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_LAYERED);
  }
  DibSurface frame;
  if (!frame.Create(width, height)) return;
  SuspendPainting();
  animating = true;
  animationInterrupted = false;
  const float w = float(width), h = float(height);
  const int kind = closeAnimation;
  const int steps = kind == 2 ? 20 : 15;
  for (int step = 1; step <= steps && window && !animationInterrupted; ++step) {
    frame.Clear();
    Gdiplus::Graphics& g = *frame.Graphics();
    g.SetInterpolationMode(Gdiplus::InterpolationModeBilinear);
    int alpha = 255 - 17 * step;
    int sleep = 10;
    Gdiplus::RectF dest(0, 0, w, h);
    if (kind == 1) {
    } else if (kind == 2) {
      alpha = 255 - 12 * step;
      const float grow = step <= 3 ? 0.75f * step : float(8 - step);
      dest = Gdiplus::RectF(-grow, -grow, w + 2 * grow, h + 2 * grow);
      sleep = std::max(10, 16 - step);
    } else if (kind == 7) {
      const float dx = float((step - 1) * int(width * 0.1 / 15)), dy = float((step - 1) * int(height * 0.1 / 15));
      dest = Gdiplus::RectF(dx, dy, w - 2 * dx, h - 2 * dy);
      sleep = std::max(1, 13 - step);
    } else if (kind == 3 || kind == 4) {
      const float shift = (kind == 3 ? -1.0f : 1.0f) * step * w / 15;
      dest = Gdiplus::RectF(shift, 0, w, h);
      sleep = 8;
    } else {
      const float shift = (kind == 5 ? -1.0f : 1.0f) * step * h / 15;
      dest = Gdiplus::RectF(0, shift, w, h);
      sleep = 8;
    }
    auto attributes = OpacityAttributes(std::max(0, alpha));
    g.DrawImage(look.Bitmap(), dest, 0, 0, w, h, Gdiplus::UnitPixel, attributes.get());
    PresentSurface(frame, 255);
    Sleep(DWORD(sleep));
    PumpMessages();
  }
  animating = false;
  if (!window) return;
  if (animationInterrupted) {
    animationInterrupted = false;  // the resize resumed painting
    return;
  }
  frame.Clear();
  PresentSurface(frame, 255);
  ResumePainting();
}

}  // namespace vb
