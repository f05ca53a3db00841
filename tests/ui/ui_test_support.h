// Shared helpers of the UI kit tests: the kit is started once for the whole
// test program, windows are made with the kit's own class, and messages
// are pumped for a while so posted events and timers run.
#pragma once

#include <string>

#include "ui/gdiplus.h"
#include "ui/kit.h"

namespace vb::test {

// A hidden top-level window of the kit class at (100, 100).
HWND MakeWindow(int width, int height, DWORD style = WS_POPUP | WS_MINIMIZEBOX, const wchar_t* title = L"Vellbrook");

// Runs the thread's messages for `ms` milliseconds (at least one pass).
void Pump(int ms = 0);

// Runs messages until `done` holds or `ms` milliseconds pass.
template <class F>
bool PumpUntil(F done, int ms = 2000) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (int(GetTickCount() - start) > ms) return false;
    Pump(5);
  }
  return true;
}

// The pixel of a GDI+ bitmap as 0xAARRGGBB (unpremultiplied).
Argb PixelOf(Gdiplus::Bitmap* bitmap, int x, int y);

// Packs (x, y) as a mouse message lParam.
inline LPARAM Point(int x, int y) { return MAKELPARAM(x, y); }

}  // namespace vb::test
