// DuiTrayIcon: one icon of the program in the notification area.
//
// Add puts the icon of a window into the notification area through
// Shell_NotifyIconW, by default with identifier 1 and the callback message
// 2258: the shell sends that message to the window with the mouse message
// (WM_RBUTTONUP, ...) in lParam whenever the user acts on the icon. A
// window may show several icons, each with its own identifier and callback
// message. Modify changes tip and icon, Remove takes the icon away. While
// added, the icon watches its window (a comctl32 window subclass, which
// stacks on top of the host's own subclass): it adds itself again when the
// shell announces a new taskbar ("TaskbarCreated", e.g. after Explorer
// restarted), calls the optional mouse callback before the window sees its
// callback message, and leaves the notification area when the window is
// destroyed. Not a control; the
// icon handle is not owned.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ui/display_scale.h"
#include "ui/gdi_handles.h"
#include "ui/gdiplus.h"

#include <shellapi.h>  // after windows.h

namespace vb {

inline constexpr UINT kTrayCallbackMessage = 2258;
inline constexpr UINT kTrayIconId = 1;
// Characters of a tip the shell keeps (the record's 128 with the end).
inline constexpr size_t kTrayTipLength = 127;

struct TrayIconChange {
  std::optional<HICON> icon;     // not owned; null: the window's small icon
  std::optional<std::string> tip;  // UTF-8
};

// The tip as the record holds it: UTF-16, cut to 127 units (never inside
// a surrogate pair).
std::wstring TrayTip(const std::string& utf8);
// The icon a window shows as small icon (WM_GETICON, then its class's).
HICON SmallIconOf(HWND window);
// An icon resource of the program at the notification area's size for the
// scale (16 layout pixels); null when it is missing.
UniqueIcon IconForScale(int resourceId, const DisplayScale& scale);
// "TaskbarCreated": the registered message the shell sends to every
// top-level window when it makes the notification area anew.
UINT TaskbarCreatedMessage();

class DuiTrayIcon {
 public:
  DuiTrayIcon() = default;
  ~DuiTrayIcon();
  DuiTrayIcon(const DuiTrayIcon&) = delete;
  DuiTrayIcon& operator=(const DuiTrayIcon&) = delete;

  // Adds the icon for the window (an icon added before is removed first).
  // Returns what the shell answered; the icon stays wanted either way, so a
  // taskbar that appears later gets it.
  bool Add(HWND window, HICON icon = nullptr, const std::string& tip = {}, UINT id = kTrayIconId,
           UINT callbackMessage = kTrayCallbackMessage);
  bool Modify(const TrayIconChange& change);
  bool Remove();
  bool Wanted() const { return wanted_; }
  // Runs with the mouse message for every callback message of the icon.
  void SetMouseCallback(std::function<void(UINT mouseMessage)> routine) { mouseCallback_ = std::move(routine); }

  NOTIFYICONDATAW record{};  // what the shell is given

 private:
  static LRESULT CALLBACK WatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                    DWORD_PTR self);
  void StopWatching();

  bool wanted_ = false;    // Add called, Remove not yet
  bool watching_ = false;  // the window subclass is installed
  std::function<void(UINT)> mouseCallback_;
};

}  // namespace vb
