// DuiHostWindow's show and close animations: the window's look drawn
// step by step through a surface of its own, faded, grown, shrunk, wiped or
// slid, and presented on the layered window.
//
// An animation runs from the host's animation timer: the call that starts
// it draws the first step and returns, each later step comes with a
// WM_TIMER of the window's own message loop, and the last one ends it (a
// shown window gets its full look and the caller's onShown; a closing
// window is hidden and its WM_CLOSE goes on to the window's own procedure).
// No message is pumped inside the host, so its window procedure never runs
// inside itself while an animation plays. Each step is due at its time
// counted from the first, so the drawing cost does not add up; a step never
// comes sooner than the system's timer allows (about 10 ms).
#include <algorithm>
#include <cstring>

#include "ui/drawing.h"
#include "ui/host/host_window.h"

namespace vb {

namespace {

// Milliseconds from step `step` to the next one.
int StepDelay(bool closing, int kind, int duration, int step) {
  if (!closing) return kind == 7 ? 11 - step : duration / 10;
  switch (kind) {
    case 1: return 10;
    case 2: return std::max(10, 16 - step);
    case 7: return std::max(1, 13 - step);
    default: return 8;  // the slides
  }
}

bool IsLayeredNow(HWND window) { return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0; }

void SetLayered(HWND window, bool layered) {
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
  SetWindowLongPtrW(window, GWL_EXSTYLE, layered ? style | WS_EX_LAYERED : style & ~LONG_PTR(WS_EX_LAYERED));
}

// Show step: the look faded in, grown from the centre or wiped in.
void DrawShowStep(const DibSurface& source, DibSurface& frame, int kind, int step) {
  const int width = source.Width(), height = source.Height();  // of the pictures, not of the window
  frame.Clear();
  Gdiplus::Graphics& g = *frame.Graphics();
  const int alpha = (step - 1) * 25;
  if (kind == 7) {
    const int dx = (10 - step) * int(width * 0.1 / 10), dy = (10 - step) * int(height * 0.1 / 10);
    auto attributes = OpacityAttributes(alpha);
    g.DrawImage(source.Bitmap(), Gdiplus::RectF(float(dx), float(dy), float(width - 2 * dx), float(height - 2 * dy)),
                0, 0, float(width), float(height), Gdiplus::UnitPixel, attributes.get());
  } else if (kind >= 3 && kind <= 6) {
    // A wipe from one edge with a soft edge of up to 100 lines.
    const bool horizontal = kind <= 4;
    const bool fromStart = kind == 3 || kind == 5;
    const int extent = horizontal ? width : height;
    const int reached = extent * step / 10;
    const int soft = std::min(100, reached);
    for (int line = reached - soft; line < reached; ++line) {
      const int distance = reached - 1 - line;  // from the moving edge
      const int lineAlpha = 255 * (distance + 1) / (soft + 1);
      const int pos = fromStart ? line : extent - 1 - line;
      const BLENDFUNCTION blend{AC_SRC_OVER, 0, BYTE(lineAlpha), AC_SRC_ALPHA};
      if (horizontal) GdiAlphaBlend(frame.Dc(), pos, 0, 1, height, source.Dc(), pos, 0, 1, height, blend);
      else GdiAlphaBlend(frame.Dc(), 0, pos, width, 1, source.Dc(), 0, pos, width, 1, blend);
    }
    // The settled part in one go.
    const int settled = reached - soft;
    if (settled > 0) {
      const int from = fromStart ? 0 : extent - settled;
      if (horizontal) BitBlt(frame.Dc(), from, 0, settled, height, source.Dc(), from, 0, SRCCOPY);
      else BitBlt(frame.Dc(), 0, from, width, settled, source.Dc(), 0, from, SRCCOPY);
    }
  } else {
    GdiFlush();
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, BYTE(alpha), AC_SRC_ALPHA};
    GdiAlphaBlend(frame.Dc(), 0, 0, width, height, source.Dc(), 0, 0, width, height, blend);
  }
}

// Close step: the look faded out, grown then shrunk, shrunk towards the
// centre or slid away.
void DrawCloseStep(const DibSurface& look, DibSurface& frame, int kind, int step) {
  const int width = look.Width(), height = look.Height();
  const float w = float(width), h = float(height);
  frame.Clear();
  Gdiplus::Graphics& g = *frame.Graphics();
  g.SetInterpolationMode(Gdiplus::InterpolationModeBilinear);
  int alpha = 255 - 17 * step;
  Gdiplus::RectF dest(0, 0, w, h);
  if (kind == 1) {
  } else if (kind == 2) {
    alpha = 255 - 12 * step;
    const float grow = step <= 3 ? 0.75f * step : float(8 - step);
    dest = Gdiplus::RectF(-grow, -grow, w + 2 * grow, h + 2 * grow);
  } else if (kind == 7) {
    const float dx = float((step - 1) * int(width * 0.1 / 15)), dy = float((step - 1) * int(height * 0.1 / 15));
    dest = Gdiplus::RectF(dx, dy, w - 2 * dx, h - 2 * dy);
  } else if (kind == 3 || kind == 4) {
    dest = Gdiplus::RectF((kind == 3 ? -1.0f : 1.0f) * float(step) * w / 15, 0, w, h);
  } else {
    dest = Gdiplus::RectF(0, (kind == 5 ? -1.0f : 1.0f) * float(step) * h / 15, w, h);
  }
  auto attributes = OpacityAttributes(std::max(0, alpha));
  g.DrawImage(look.Bitmap(), dest, 0, 0, w, h, Gdiplus::UnitPixel, attributes.get());
}

}  // namespace

void DuiHostWindow::ShowAnimated(int kind, const ShowAnimationArgs& args) {
  if (!window) return;
  StopAnimation();
  auto a = std::make_unique<Animation>();
  a->kind = kind;
  a->steps = 10;
  a->duration = args.duration.value_or(200);
  a->onShown = args.onShown;
  // The animation draws from its own copy: the back buffer is replaced
  // when the window is resized meanwhile.
  if (kind == 0 || backBuffer.Empty() || !a->look.Create(pixelWidth, pixelHeight) ||
      !a->frame.Create(pixelWidth, pixelHeight)) {
    ShowWindow(window, SW_SHOWNORMAL);
    if (args.onShown) args.onShown();
    return;
  }
  StartAnimation(std::move(a));
}

bool DuiHostWindow::StartCloseAnimation(WPARAM wParam, LPARAM lParam) {
  if (closeAnimation == 0 || !window || backBuffer.Empty() || !IsWindowVisible(window)) return false;
  // A show still running ends first: the close starts from the full look.
  if (animation && !animation->closing) FinishAnimation();
  if (!window) return true;
  auto a = std::make_unique<Animation>();
  a->closing = true;
  a->kind = closeAnimation;
  a->steps = closeAnimation == 2 ? 20 : 15;
  a->closeWParam = wParam;
  a->closeLParam = lParam;
  if (!a->look.Create(pixelWidth, pixelHeight) || !a->frame.Create(pixelWidth, pixelHeight)) return false;
  StartAnimation(std::move(a));
  return true;
}

void DuiHostWindow::StartAnimation(std::unique_ptr<Animation> a) {
  GdiFlush();
  std::memcpy(a->look.Bits(), backBuffer.Bits(), size_t(pixelWidth) * size_t(pixelHeight) * 4);
  if (!IsLayeredNow(window)) {
    SetLayered(window, true);
    a->madeLayered = true;
  }
  SuspendPainting();
  animation = std::move(a);
  animationFrames = 0;
  animation->start = GetTickCount64();
  AnimationStep();
}

void DuiHostWindow::AnimationStep() {
  if (!animation || !window) return;
  KillTimer(window, kAnimationTimerId);
  Animation& a = *animation;
  if (a.interrupted || a.step >= a.steps) {
    FinishAnimation();
    return;
  }
  ++a.step;
  if (a.closing) DrawCloseStep(a.look, a.frame, a.kind, a.step);
  else DrawShowStep(a.look, a.frame, a.kind, a.step);
  PresentSurface(a.frame, 255);
  ++animationFrames;
  if (!a.closing && a.step == 1) {
    ShowWindow(window, SW_SHOWNORMAL);
    if (!window || !animation) return;  // the window went while it was shown
  }
  a.due += StepDelay(a.closing, a.kind, a.duration, a.step);
  const LONGLONG late = LONGLONG(GetTickCount64() - a.start) - a.due;
  SetTimer(window, kAnimationTimerId, UINT(std::max<LONGLONG>(0, -late)), nullptr);
}

void DuiHostWindow::InterruptAnimation() {
  if (!animation || animation->interrupted) return;
  // The pictures have the old size: nothing more is drawn from them, and
  // painting goes on at once; the animation ends at its next tick.
  animation->interrupted = true;
  ResumePainting();
  SetTimer(window, kAnimationTimerId, 0, nullptr);
}

void DuiHostWindow::StopAnimation() {
  if (!animation) return;
  if (!animation->closing) {
    FinishAnimation();
    return;
  }
  // A close given up: the window keeps its look and stays.
  std::unique_ptr<Animation> a = std::move(animation);
  KillTimer(window, kAnimationTimerId);
  if (a->madeLayered) SetLayered(window, false);
  if (!a->interrupted) ResumePainting();
  Present();
}

void DuiHostWindow::FinishAnimation() {
  if (!animation) return;
  std::unique_ptr<Animation> a = std::move(animation);
  KillTimer(window, kAnimationTimerId);
  if (!a->closing) {
    if (!IsWindowVisible(window)) ShowWindow(window, SW_SHOWNORMAL);
    if (!window) return;
    if (!a->interrupted) ResumePainting();  // else the resize resumed it
    Present();
    if (a->madeLayered) SetLayered(window, false);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    if (a->onShown) a->onShown();
    return;
  }
  if (!a->interrupted) {
    a->frame.Clear();
    PresentSurface(a->frame, 255);  // nothing left to see
    ResumePainting();
  }
  ShowWindow(window, SW_HIDE);
  if (!window) return;
  // A window shown again later must not keep the animation's last,
  // transparent image.
  if (a->madeLayered) SetLayered(window, false);
  else Present();
  PassOn(WM_CLOSE, a->closeWParam, a->closeLParam);
}

}  // namespace vb
