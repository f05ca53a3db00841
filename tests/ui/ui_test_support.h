// Shared helpers of the UI kit tests: the kit is started once for the whole
// test program, windows are made with the kit's own class, and messages
// are pumped for a while so posted events and timers run.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/gdiplus.h"
#include "ui/controls/control.h"
#include "ui/host/host_window.h"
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

// The bitmap encoded as a PNG file (with its signature).
std::string PngBytes(Gdiplus::Bitmap& bitmap);

// Each channel of `actual` within `tolerance` of `expected`.
::testing::AssertionResult ArgbNear(Argb actual, Argb expected, int tolerance = 2);

// Packs (x, y) as a mouse message lParam.
inline LPARAM Point(int x, int y) { return MAKELPARAM(x, y); }

// One event as a control saw it.
struct SeenEvent {
  int code;
  WPARAM wParam;
  LPARAM lParam;
};

// A plain control that records every event its class receives and answers
// `mayPress` to event 10250 (-1: not pressable unless focusable).
class RecordingControl : public DuiControl {
 public:
  ~RecordingControl() override { Destroy(); }
  LRESULT OnEvent(int code, WPARAM wParam, LPARAM lParam) override {
    seen.push_back({code, wParam, lParam});
    if (code == kEventMayPress) return mayPress;
    if (code == kEventPaint) {
      if (PaintScope paint(*this, true); paint) paint.Graphics().Clear(Gdiplus::Color(fill));
    }
    return -1;
  }
  ControlHandle Make(ControlParent parent, float x, float y, float w, float h, int focusable = 1) {
    return Create(parent, {.rect = Gdiplus::RectF(x, y, w, h), .type = 77, .focusable = focusable});
  }
  // The codes seen, without paint and the questions (has focus, may press,
  // disabled look).
  std::vector<int> Codes() const;
  int Count(int code) const;

  std::vector<SeenEvent> seen;
  LRESULT mayPress = -1;
  Gdiplus::ARGB fill = 0xFF336699;  // painted over the whole bitmap
};

// A hidden window with an attached host; the message filter swallows the
// system move and size requests (recording them) so no modal loop starts.
struct HostFixture {
  explicit HostFixture(int width = 400, int height = 300, AttachArgs args = {.flags = 0, .draggable = 0},
                       DWORD style = WS_POPUP | WS_MINIMIZEBOX);
  ~HostFixture();
  // Sends a mouse message with client coordinates.
  void Mouse(UINT message, int x, int y, WPARAM wParam = 0);
  // Move, press and release at one point.
  void Click(int x, int y);

  HWND window = nullptr;
  DuiHostWindow host;
  std::vector<std::pair<UINT, WPARAM>> swallowed;  // WM_NCLBUTTONDOWN / WM_SYSCOMMAND seen
};

}  // namespace vb::test
