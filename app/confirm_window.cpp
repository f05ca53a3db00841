#include "app/confirm_window.h"

#include "app/main_window_layout.h"
#include "assets/resource_ids.h"
#include "base/text.h"
#include "ui/display_scale.h"
#include "ui/drawing.h"
#include "ui/host/popup.h"
#include "ui/kit.h"

namespace vb {
namespace {

constexpr int kWidth = kConfirmWidth, kHeight = kConfirmHeight;
// The captions: dark on the light faces, also on the darker face of a
// button focused by Tab.
constexpr Colour kCaption = 0x202020;

// Centred over the owner's window and kept on its work area, at the size
// the window takes on the owner's display.
POINT CentredOver(HWND owner) {
  RECT r{};
  if (!owner || !GetWindowRect(owner, &r) || IsIconic(owner)) {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
  }
  const DisplayScale scale = owner ? ScaleOfWindow(owner) : SystemScale();
  const int w = scale.Pixels(float(kWidth)), h = scale.Pixels(float(kHeight));
  const POINT centred{r.left + (r.right - r.left - w) / 2, r.top + (r.bottom - r.top - h) / 2};
  return PlaceWithinWorkArea(centred, w, h);
}
// The skin colour: it replaces the picture's mean colour, so the buttons'
// faces are tinted almost black, as the rest of the kit tints its buttons
// with the skin.
constexpr Colour kSkinColour = RGB(1, 0, 0);

}  // namespace

ConfirmWindow::~ConfirmWindow() {
  onConfirmed_ = nullptr;
  onClosed_ = nullptr;
  onGone_ = nullptr;
  if (IsOpen()) DestroyWindow(window_);
}

std::string QuestionLines(std::string_view question) {
  std::string text(question);
  const size_t stop = text.find("。");
  if (stop != std::string::npos && stop + 3 < text.size()) text.insert(stop + 3, 1, '\n');
  return text;
}

HWND ConfirmWindow::Open(HWND owner, std::string_view question) {
  if (IsOpen()) {
    SetQuestion(question);
    // A second close attempt of the main window: show the open one, do not
    // stack another.
    BringToFront();
    return window_;
  }
  // No title bar shows the window's text; it holds the question so that
  // screen readers announce it when the window comes to the front.
  const POINT place = CentredOver(owner);
  window_ = CreateKitWindow(owner, std::string(question), {.x = place.x, .y = place.y, .width = kWidth, .height = kHeight,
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
  // Beside the badge, centred on its middle; a long question takes two lines.
  question_.Create(window_, {.x = 78, .y = 50, .width = 265, .height = 46, .text = QuestionLines(question),
                             .textColour = ToArgb(0x3A3A3A), .wordWrap = 1, .fontSize = 13});
  const Argb text = ToArgb(kCaption);
  const RECT ok = kConfirmOkPlace, cancel = kConfirmCancelPlace;
  ok_.Create(window_, {.x = float(ok.left), .y = float(ok.top), .width = float(ok.right - ok.left),
                       .height = float(ok.bottom - ok.top), .caption = kConfirmOk, .textColour = text});
  ok_.SetEventHandler(kEventClicked, [this](DuiControl*, DuiControl*, int, WPARAM, LPARAM) {
    if (onConfirmed_) onConfirmed_();
  });
  cancel_.Create(window_, {.x = float(cancel.left), .y = float(cancel.top), .width = float(cancel.right - cancel.left),
                           .height = float(cancel.bottom - cancel.top), .caption = kConfirmCancel, .textColour = text});
  cancel_.SetEventHandler(kEventClicked, [this](DuiControl*, DuiControl*, int, WPARAM, LPARAM) { Close(); });

  // Enter keeps the program; the mark shows where the focus is.
  host_.SetFocusControl(&cancel_, true);

  SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  host_.ShowAnimated(kShowGrow);
  host_.SetCloseAnimation(kCloseSwell);
  if (IsOpen()) SetForegroundWindow(window_);
  return Window();
}

void ConfirmWindow::BringToFront() {
  if (!IsOpen()) return;
  ShowWindow(window_, SW_SHOWNORMAL);
  SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(window_);
}

void ConfirmWindow::Close() {
  if (IsOpen()) PostMessageW(window_, WM_CLOSE, 0, 0);
}

void ConfirmWindow::Destroy() {
  if (IsOpen()) DestroyWindow(window_);
}

void ConfirmWindow::SetQuestion(std::string_view question) {
  if (!IsOpen()) return;
  question_.Text(QuestionLines(question));
  SetWindowTextW(window_, ToWide(question).c_str());
}

void ConfirmWindow::NotifyClosed() {
  if (closedNotified_) return;
  closedNotified_ = true;
  if (onClosed_) onClosed_();
}

FilterResult ConfirmWindow::Filter(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        Close();
        return Handled(0);
      }
      break;
    case WM_CHAR:
      // The letters of 是(&Y) and 否(&N), without Alt.
      if (closedNotified_) break;
      if (wParam == 'y' || wParam == 'Y') {
        if (onConfirmed_) onConfirmed_();
        return Handled(0);
      }
      if (wParam == 'n' || wParam == 'N') {
        Close();
        return Handled(0);
      }
      break;
    case WM_CLOSE:
      // The dimming goes as the window starts its close animation.
      NotifyClosed();
      break;
    case WM_DESTROY:
      NotifyClosed();
      if (window == window_) {
        window_ = nullptr;
        if (onGone_) onGone_();
      }
      break;
  }
  return kNotHandled;
}

}  // namespace vb
