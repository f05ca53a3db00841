// The main window's layout: its first place on the screen, its size, and
// the place of every control on it in client pixels.
//
// One table, `kMainLayout`: MainWindow::Create places the controls from
// it, the end-to-end test clicks at its centres, and one check compares it
// with the window as built (the title-bar buttons are placed by the host,
// right to left; the table says where an 800-pixel window gets them).
// During a run the count label ends just before the bar, right-aligned,
// so every count up to "[99999/199998]" and the waiting texts fit (the bar
// starts 30 pixels later for it and still ends at 780), and the percentage
// is drawn over the middle of the bar.
#pragma once

#include <windows.h>

namespace vb {

// A rectangle of the window's client area.
struct LayoutPlace {
  float x = 0, y = 0, width = 0, height = 0;  // client pixels

  constexpr POINT Centre() const { return {LONG(x + width / 2), LONG(y + height / 2)}; }
};

struct MainWindowLayout {
  int left = 50, top = 50;       // screen pixels: where the window first opens
  int width = 800, height = 455;  // pixels

  LayoutPlace kindSelector{20, 406, 135, 24};
  LayoutPlace dataNumberSelector{160, 406, 42, 24};
  LayoutPlace runProgressBar{510, 407, 270, 20};
  LayoutPlace countLabel{362, 411, 144, 16};    // right-aligned against the bar
  LayoutPlace percentLabel{510, 407, 270, 20};  // centred over the bar
  LayoutPlace resultList{10, 30, 780, 360};
  LayoutPlace exportPathField{170, 408, 150, 20};  // never shown
  LayoutPlace startButton{220, 406, 60, 25};
  LayoutPlace exportButton{300, 406, 60, 25};
  LayoutPlace hintLabel{390, 395, 515, 28};
  LayoutPlace formatLabel{390, 415, 515, 28};

  // Placed by the host from the right edge.
  LayoutPlace closeButton{755, 7, 39, 19};
  LayoutPlace minimiseButton{727, 7, 28, 19};
  LayoutPlace skinButton{699, 7, 28, 19};
  LayoutPlace settingsButton{671, 7, 28, 19};
};

inline constexpr MainWindowLayout kMainLayout{};

// `place` (screen pixels, the top-left corner of a window of the size) moved
// as little as needed to bring the whole window onto the work area of the
// monitor nearest to it.
inline POINT PlaceWithinWorkArea(POINT place, int width, int height) {
  MONITORINFO info{.cbSize = sizeof(MONITORINFO)};
  const RECT want{place.x, place.y, place.x + width, place.y + height};
  if (!GetMonitorInfoW(MonitorFromRect(&want, MONITOR_DEFAULTTONEAREST), &info)) return place;
  const RECT& area = info.rcWork;
  auto within = [](LONG value, LONG low, LONG high) { return value > high ? (high < low ? low : high) : (value < low ? low : value); };
  return {within(place.x, area.left, area.right - width), within(place.y, area.top, area.bottom - height)};
}

}  // namespace vb
