// DuiHostWindow's show and close animations: the window's look drawn
// step by step through a surface of its own, faded, grown, shrunk, wiped or
// slid, and presented on the layered window.
#include <algorithm>
#include <cstring>

#include "ui/drawing.h"
#include "ui/host/host_window.h"

namespace vb {
namespace {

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

}  // namespace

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
