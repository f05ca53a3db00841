// Routines shared by the kit's own popup windows (popup menus, combo-box
// drop-down lists, message boxes): creating a kit window centred on the
// work area, reading the work area, the modal message loop of a message box
// and the message filter each popup installs in its host to close itself on
// deactivation or Escape and to remove its window properties when it is
// destroyed. They keep no state: everything lives in the popup window's
// properties and its host.
#pragma once

#include <optional>
#include <string>

#include "ui/gdiplus.h"
#include "ui/host/host_window.h"

namespace vb {

// "Ex_Wnd_Flags": the kind of a kit popup window.
inline constexpr wchar_t kPopupKindProperty[] = L"Ex_Wnd_Flags";
enum PopupKind : int { kPopupMenu = 1, kPopupDropDown = 2, kPopupMessageBox = 3 };

// Work area: left, top, width and height in screen pixels.
struct WorkArea {
  int left = 0, top = 0, width = 0, height = 0;
};

struct KitWindowArgs {
  std::optional<int> x, y;          // missing: centred on the work area
  std::optional<int> width;         // default 380
  std::optional<int> height;        // default 250
  std::wstring className = L"Ex_DirectUI";
  std::optional<DWORD> style;       // default popup, system menu, min/max boxes, clip children
  DWORD exStyle = 0;
  bool show = false;
};

// Creates a kit popup window owned by `owner`; null on failure.
HWND CreateKitWindow(HWND owner, const std::string& title, const KitWindowArgs& args = {});
// Fills `area` with the desktop work area; leaves it as it was on failure.
void GetWorkArea(WorkArea& area);
// The window's position when centred on the work area (for missing x, y).
int CentredIn(int areaStart, int areaSize, int size);
// Runs messages until the window no longer exists; key and mouse input
// for other windows is dropped meanwhile. A quit message ends it too: the
// window is then destroyed and the quit message posted again with its code
// for the loop that waits for it.
void RunModalLoop(HWND window);
// The same for a popup menu or drop-down list, with no message dropped.
void RunPopupLoop(HWND popup);
// The message filter of kit popups; always answers -1 so the host's own
// handling follows.
FilterResult PopupPrefilter(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vb
