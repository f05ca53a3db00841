// Small helpers of the program's tests: the path of a program beside the
// test program, the visible top-level windows that pass a test, and the
// contrast of a text as a surface shows it.
#pragma once

#include <windows.h>

#include <functional>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/skin_colours.h"
#include "ui/controls/popup_menu.h"
#include "ui/surface.h"

namespace vb::test {

// The index (from 1) of the menu's item with this text; 0 when none has it.
inline int MenuItemIndex(DuiPopupMenu& menu, std::string_view text) {
  for (int i = 1; i <= int(menu.items.size()); ++i) {
    if (menu.ItemText(i) == text) return i;
  }
  return 0;
}

// "<folder of this test program>\<name>".
inline std::wstring SiblingPath(const wchar_t* name) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path = self;
  path.resize(path.find_last_of(L"\\/") + 1);
  return path + name;
}

// The visible top-level windows for which `wanted` holds, front to back.
inline std::vector<HWND> VisibleWindows(const std::function<bool(HWND)>& wanted) {
  struct Search {
    const std::function<bool(HWND)>* wanted;
    std::vector<HWND> found;
  } search{&wanted, {}};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        if (IsWindowVisible(w) && (*s->wanted)(w)) s->found.push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The visible top-level windows of a process.
inline std::vector<HWND> WindowsOfProcess(DWORD processId) {
  return VisibleWindows([processId](HWND w) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    return pid == processId;
  });
}

// The visible top-level windows owned by `owner`.
inline std::vector<HWND> WindowsOwnedBy(HWND owner) {
  return VisibleWindows([owner](HWND w) { return GetWindow(w, GW_OWNER) == owner; });
}

// The middle rows of a button, where its caption runs: its face is a
// gradient, so the caption is measured against the face beside it.
inline RECT CaptionBand(float x, float y, float width, float height) {
  return {LONG(x) + 3, LONG(y + height / 2) - 5, LONG(x + width) - 3, LONG(y + height / 2) + 5};
}

// The contrast of a text drawn in `area` of `surface` (seen over black, as
// on an empty screen): its lightest (`lightText`) or darkest pixel against
// the ground it is drawn on, the area's pixel of middle luminance (the
// text covers far less than half of it; the ground may be a gradient).
inline double DrawnTextContrast(const DibSurface& surface, RECT area, bool lightText) {
  std::vector<std::pair<double, Colour>> pixels;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const uint32_t p = surface.PremultipliedPixel(x, y);
      const Colour c = RGB((p >> 16) & 255, (p >> 8) & 255, p & 255);
      pixels.emplace_back(RelativeLuminance(c), c);
    }
  }
  if (pixels.empty()) return 0;
  std::sort(pixels.begin(), pixels.end());
  const Colour ground = pixels[pixels.size() / 2].second;
  const Colour text = lightText ? pixels.back().second : pixels.front().second;
  return ContrastRatio(text, ground);
}

}  // namespace vb::test
