#include "ui/display_scale.h"

namespace vb {

namespace {

using DpiForWindowFn = UINT(WINAPI*)(HWND);

// GetDpiForWindow where user32 has it (looked up once).
DpiForWindowFn DpiForWindow() {
  static const DpiForWindowFn f = reinterpret_cast<DpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  return f;
}

int Sane(int dpi) { return dpi >= 48 && dpi <= 960 ? dpi : 96; }

}  // namespace

DisplayScale SystemScale() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return DisplayScale{.dpi = Sane(dpi)};
}

DisplayScale ScaleOfWindow(HWND window) {
  if (window && DpiForWindow()) {
    if (const UINT dpi = DpiForWindow()(window)) return DisplayScale{.dpi = Sane(int(dpi))};
  }
  return SystemScale();
}

}  // namespace vb
