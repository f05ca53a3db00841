#include "ui/controls/tray_icon.h"

#include <commctrl.h>

#include <cwchar>

#include "base/text.h"

namespace vb {

UINT TaskbarCreatedMessage() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

std::wstring TrayTip(const std::string& utf8) {
  std::wstring tip = ToWide(utf8);
  if (tip.size() > kTrayTipLength) {
    size_t cut = kTrayTipLength;
    // With 130 units and a high surrogate at index 126, the cut moves from 127 to 126, dropping
    // the half pair.
    if (IS_HIGH_SURROGATE(tip[cut - 1])) --cut;  // keep pairs whole
    tip.resize(cut);
  }
  return tip;
}

HICON SmallIconOf(HWND window) {
  auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0));
  if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICONSM));
  if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON));
  return icon;
}

UniqueIcon IconForScale(int resourceId, const DisplayScale& scale) {
  // 16 layout pixels: 20, 24 or 32 physical ones at 125, 150 and 200 %;
  // the icon file's nearest image is scaled for other sizes.
  const int side = scale.Pixels(16);
  return UniqueIcon(static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resourceId), IMAGE_ICON, side, side, LR_DEFAULTCOLOR)));
}

DuiTrayIcon::~DuiTrayIcon() { Remove(); }

bool DuiTrayIcon::Add(HWND window, HICON icon, const std::string& tip, UINT id, UINT callbackMessage) {
  // Must come before the record is overwritten, as removal needs the old window and identifier.
  if (wanted_) Remove();
  if (!IsWindow(window)) return false;
  record = NOTIFYICONDATAW{};
  record.cbSize = sizeof(record);
  record.hWnd = window;
  record.uID = id;
  record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  record.uCallbackMessage = callbackMessage;
  record.hIcon = icon ? icon : SmallIconOf(window);
  const std::wstring text = TrayTip(tip);
  // TrayTip returns at most 127 units, so with the terminator the copy fits the 128 of szTip.
  wmemcpy(record.szTip, text.c_str(), text.size() + 1);
  wanted_ = true;
  TaskbarCreatedMessage();
  // The identifier also tells subclasses apart, so icons on one window need different ones. The
  // object's address is stored here, so the destructor has to end the watch.
  watching_ = SetWindowSubclass(window, WatchProc, id, reinterpret_cast<DWORD_PTR>(this)) != FALSE;
  return Shell_NotifyIconW(NIM_ADD, &record) != FALSE;
}

bool DuiTrayIcon::Modify(const TrayIconChange& change) {
  if (!wanted_) return false;
  if (change.icon) record.hIcon = *change.icon ? *change.icon : SmallIconOf(record.hWnd);
  if (change.tip) {
    const std::wstring text = TrayTip(*change.tip);
    wmemcpy(record.szTip, text.c_str(), text.size() + 1);
  }
  // uFlags still holds all three bits from Add, so icon and tip are both sent. A change the shell
  // refuses stays in the record and is used at the next re-add.
  return Shell_NotifyIconW(NIM_MODIFY, &record) != FALSE;
}

bool DuiTrayIcon::Remove() {
  if (!wanted_) return false;
  // Cleared first, so a later Remove, such as the destructor's after WM_DESTROY, returns false
  // without calling the shell.
  wanted_ = false;
  StopWatching();
  return Shell_NotifyIconW(NIM_DELETE, &record) != FALSE;
}

void DuiTrayIcon::StopWatching() {
  if (watching_) RemoveWindowSubclass(record.hWnd, WatchProc, record.uID);
  watching_ = false;
}

LRESULT CALLBACK DuiTrayIcon::WatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                        DWORD_PTR self) {
  auto* tray = reinterpret_cast<DuiTrayIcon*>(self);
  if (message == TaskbarCreatedMessage() && tray->wanted_) {
    Shell_NotifyIconW(NIM_ADD, &tray->record);
  } else if (message == tray->record.uCallbackMessage && wParam == tray->record.uID && tray->mouseCallback_) {
    const std::function<void(UINT)> call = tray->mouseCallback_;  // the routine may replace itself
    call(UINT(lParam));
  } else if (message == WM_DESTROY) {
    // The window is going: its icon leaves the notification area with it
    // (and the watch ends now, before the host takes its own subclass off).
    tray->Remove();
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace vb
