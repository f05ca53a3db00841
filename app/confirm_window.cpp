#include "app/confirm_window.h"

#include "assets/resource_ids.h"
#include "ui/drawing.h"
#include "ui/host/popup.h"
#include "ui/kit.h"

namespace vb {
namespace {

// The form of the window.
constexpr int kLeft = 50, kTop = 50, kWidth = 359, kHeight = 177;
// The skin colour: it replaces the picture's mean colour, so the buttons'
// faces are tinted almost black, as the rest of the kit tints its buttons
// with the skin.
constexpr Colour kSkinColour = RGB(1, 0, 0);

}  // namespace

ConfirmWindow::~ConfirmWindow() {
  onConfirmed_ = nullptr;
  onClosed_ = nullptr;
  if (IsOpen()) DestroyWindow(window_);
}

HWND ConfirmWindow::Open(HWND owner) {
  if (IsOpen()) {
    // A second close attempt of the main window: show the open one, do not
    // stack another.
    ShowWindow(window_, SW_SHOWNORMAL);
    SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(window_);
    return window_;
  }
  // No title bar shows the window's text; it holds the question so that
  // screen readers announce it when the window comes to the front.
  window_ = CreateKitWindow(owner, kConfirmQuestion, {.x = kLeft, .y = kTop, .width = kWidth, .height = kHeight,
                                        .style = WS_POPUP | WS_SYSMENU | WS_CLIPCHILDREN});
  if (!window_) return nullptr;
  closedNotified_ = false;
  const std::string_view skin = ResourceBytes(VB_IDR_CONFIRM_SKIN);
  host_.Attach(window_, {.skinPicture = std::string(skin), .skinColour = kSkinColour, .flags = kFlagClose,
                         .pictureLayout = 0, .frameStyle = 2, .resizable = 0, .draggable = 1, .softEdges = 0,
                         .blur = 0});
  host_.SetMessageFilter([this](HWND w, UINT m, WPARAM wp, LPARAM lp) { return Filter(w, m, wp, lp); });

  // The picture is drawn at (5, 5): its heading band spans window rows 5
  // to 32 and its badge is centred at (47, 73).
  heading_.Create(window_, {.x = 14, .y = 10, .width = 200, .height = 18, .text = kConfirmHeading,
                            .textColour = ToArgb(0xFFFFFF, 250), .fontStyle = Gdiplus::FontStyleBold,
                            .textEffect = kEffectHalo});
  question_.Create(window_, {.x = 78, .y = 58, .width = 265, .height = 32, .text = kConfirmQuestion,
                             .textColour = ToArgb(0x3A3A3A), .fontSize = 13});
  const Argb text = ToArgb(0x606060);
  ok_.Create(window_, {.x = 80, .y = 125, .width = 70, .height = 25, .caption = kConfirmOk, .textColour = text});
  ok_.SetEventHandler(kEventClicked, [this](DuiControl*, DuiControl*, int, WPARAM, LPARAM) {
    if (onConfirmed_) onConfirmed_();
  });
  cancel_.Create(window_,
                 {.x = 202, .y = 125, .width = 70, .height = 25, .caption = kConfirmCancel, .textColour = text});
  cancel_.SetEventHandler(kEventClicked, [this](DuiControl*, DuiControl*, int, WPARAM, LPARAM) { Close(); });

  SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  host_.ShowAnimated(kShowGrow);
  host_.SetCloseAnimation(kCloseSwell);
  if (IsOpen()) SetForegroundWindow(window_);
  return Window();
}

void ConfirmWindow::Close() {
  if (IsOpen()) PostMessageW(window_, WM_CLOSE, 0, 0);
}

void ConfirmWindow::NotifyClosed() {
  if (closedNotified_) return;
  closedNotified_ = true;
  if (onClosed_) onClosed_();
}

LRESULT ConfirmWindow::Filter(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        Close();
        return 0;
      }
      break;
    case WM_CLOSE:
      // The dimming goes as the window starts its close animation.
      NotifyClosed();
      break;
    case WM_DESTROY:
      NotifyClosed();
      if (window == window_) window_ = nullptr;
      break;
  }
  return -1;
}

}  // namespace vb
