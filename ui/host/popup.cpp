#include "ui/host/popup.h"

#include <vector>

#include "base/text.h"
#include "ui/host/host_window.h"
#include "ui/kit.h"

namespace vb {

// Leaves equal margins: a size of 380 in an area from 0 to 1920 starts at 770. A size larger than
// the area gives a negative margin, so the window overhangs both ends.
int CentredIn(int areaStart, int areaSize, int size) { return areaStart + (areaSize - size) / 2; }

void GetWorkArea(WorkArea& area) {
  RECT r{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) return;
  area = {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

HWND CreateKitWindow(HWND owner, const std::string& title, const KitWindowArgs& a) {
  const int width = a.width.value_or(380), height = a.height.value_or(250);
  WorkArea area;
  // The area is needed when either coordinate is missing; a coordinate that was given is used as
  // it is.
  if (!a.x || !a.y) GetWorkArea(area);
  const int x = a.x ? *a.x : CentredIn(area.left, area.width, width);
  const int y = a.y ? *a.y : CentredIn(area.top, area.height, height);
  const DWORD style = a.style.value_or(WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN);
  const std::wstring text = ToWide(title);
  HWND window = CreateWindowExW(a.exStyle, a.className.c_str(), text.c_str(), style, x, y, width, height, owner,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window) return nullptr;
  // Keep the icons it has, from the window or else its class.
  auto icon = [window](WPARAM which, int classIndex) {
    HICON h = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, which, 0));
    if (!h) h = reinterpret_cast<HICON>(GetClassLongPtrW(window, classIndex));
    return h;
  };
  HICON small = icon(ICON_SMALL, GCLP_HICONSM), big = icon(ICON_BIG, GCLP_HICON);
  SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  if (a.show) {
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
  }
  return window;
}

namespace {

bool IsInput(UINT message) {
  const bool key = message >= 0x00FF && message <= 0x0107;
  const bool mouse = message >= 0x0200 && message <= 0x020D;
  return key || mouse;
}

// Runs the thread's messages while the window exists. A quit message ends
// the loop: the window is destroyed and the quit posted again with its
// code, so the loop of the program that waits for it ends too. Input for
// other windows that comes while the window plays its close animation is
// the user's next step, not a step into the box: it is kept and posted
// again, in order, once the window is gone.
void RunLoopOf(HWND window, bool dropOthersInput) {
  MSG msg;
  std::vector<MSG> afterClose;
  auto passOnKept = [&afterClose] {
    for (const MSG& kept : afterClose) {
      if (IsWindow(kept.hwnd)) PostMessageW(kept.hwnd, kept.message, kept.wParam, kept.lParam);
    }
  };
  while (IsWindow(window)) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) {
      if (got == 0) PostQuitMessage(int(msg.wParam));
      DestroyWindow(window);
      return;
    }
    if (dropOthersInput && msg.hwnd != window && IsInput(msg.message)) {
      const DuiHostWindow* host = HostOf(window);
      if (msg.hwnd && host && host->ClosingAnimated()) afterClose.push_back(msg);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  passOnKept();
}

}  // namespace

void RunModalLoop(HWND window) { RunLoopOf(window, true); }

void RunPopupLoop(HWND popup) { RunLoopOf(popup, false); }

FilterResult PopupPrefilter(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const int kind = int(reinterpret_cast<intptr_t>(GetPropW(window, kPopupKindProperty)));
  switch (message) {
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) break;
      if (kind == kPopupMenu) {
        HWND activated = reinterpret_cast<HWND>(lParam);
        if (!activated || !GetPropW(activated, L"Ex_DirectUI_Host")) {
          HWND root = static_cast<HWND>(GetPropW(window, L"Ex_DirectUI_Host"));
          if (root) PostMessageW(root, WM_CLOSE, 0, 0);
        }
      } else if (kind == kPopupDropDown) {
        PostMessageW(window, WM_CLOSE, 0, 0);
      }
      break;
    case WM_KEYDOWN:
      if (kind == kPopupMenu) SendMessageW(window, WM_SYSCHAR, wParam, lParam);
      if (wParam == VK_ESCAPE) PostMessageW(window, WM_CLOSE, 0, 0);
      break;
    case WM_DESTROY:
      if (kind == kPopupMenu) {
        for (const wchar_t* name : {L"Ex_DirectUI_Host", L"Ex_DirectUI_Sub", L"Ex_DirectUI_Act", L"Ex_DirectUI_Event",
                                    L"Ex_DirectUI_pWnd"}) {
          RemovePropW(window, name);
        }
      } else if (kind == kPopupMessageBox) {
        RemovePropW(window, L"Ex_DirectUI_MsgBox");
      }
      RemovePropW(window, kPopupKindProperty);
      break;
    default: break;
  }
  return kNotHandled;
}

}  // namespace vb
