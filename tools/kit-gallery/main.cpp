// The kit gallery program: one window with every kind of control of the UI
// kit. A development tool, not part of the product.
//
//   kit-gallery.exe              shows the gallery until it is closed
//   kit-gallery.exe --plain      the same on a window without alpha
//   kit-gallery.exe --shot FILE  saves the gallery's back buffer, laid over
//                                a light grey page so the shadow shows, as
//                                a PNG and exits
//   kit-gallery.exe --page N     opens at page N (from 1; with --shot too)
//   kit-gallery.exe --scale P    draws at P per cent of the layout (100,
//                                125, 150 or 200; the 缩放 button at the
//                                right of the tabs steps through them)
//   kit-gallery.exe --shot FILE --open-menu
//                                the shot of the menu page with its popup
//                                menu and that menu's submenu open (drawn
//                                from their own back buffers where they are)
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/kit-gallery/gallery.h"
#include "tools/kit-gallery/page_input.h"

namespace {

// The visible kit windows of this thread other than the gallery (menus),
// bottom of the z-order first.
std::vector<HWND> OpenKitPopups(HWND gallery) {
  std::vector<HWND> found;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND w, LPARAM list) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  std::vector<HWND> popups;
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    if (*it != gallery && IsWindowVisible(*it) && vb::HostOf(*it)) popups.push_back(*it);
  }
  return popups;
}

bool SaveShot(vb::gallery::Gallery& g, const std::wstring& file) {
  vb::DibSurface& back = g.host.backBuffer;
  Gdiplus::Bitmap page(back.Width(), back.Height(), PixelFormat32bppARGB);
  {
    Gdiplus::Graphics pg(&page);
    pg.Clear(Gdiplus::Color(255, 0xE4, 0xE6, 0xEA));
    GdiFlush();
    pg.DrawImage(back.Bitmap(), 0, 0, back.Width(), back.Height());
    // Open popups where they are on the screen, over the gallery.
    RECT galleryRect{};
    GetWindowRect(g.host.window, &galleryRect);
    for (HWND popup : OpenKitPopups(g.host.window)) {
      vb::DuiHostWindow* host = vb::HostOf(popup);
      RECT r{};
      GetWindowRect(popup, &r);
      pg.DrawImage(host->backBuffer.Bitmap(), int(r.left - galleryRect.left), int(r.top - galleryRect.top),
                   host->backBuffer.Width(), host->backBuffer.Height());
    }
  }
  CLSID png{};
  CLSIDFromString(L"{557CF406-1A04-11D3-9A73-0000F81EF32E}", &png);
  return page.Save(file.c_str(), &png, nullptr) == Gdiplus::Ok;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  vb::KitStartup();
  HWND window = vb::gallery::CreateGalleryWindow();
  if (!window) return 1;
  bool plain = false, openMenu = false;
  std::wstring shot;
  int page = 1, scale = 0;
  for (int i = 1; i < __argc; ++i) {
    const std::wstring arg = __wargv[i];
    if (arg == L"--plain") {
      plain = true;
    } else if (arg == L"--shot" && i + 1 < __argc) {
      shot = __wargv[++i];
    } else if (arg == L"--open-menu") {
      openMenu = true;
    } else if (arg == L"--page" && i + 1 < __argc) {
      page = _wtoi(__wargv[++i]);
    } else if (arg == L"--scale" && i + 1 < __argc) {
      scale = _wtoi(__wargv[++i]);
    }
  }
  auto gallery = vb::gallery::BuildGallery(window, !plain);
  if (!gallery) return 1;
  vb::gallery::ShowPage(*gallery, page - 1);
  if (scale > 0) vb::gallery::SetGalleryScale(*gallery, scale * 96 / 100);

  if (!shot.empty() && openMenu) {
    // The menu page, its menu opened by its button and the submenu by the
    // keyboard; the shot is taken inside the menu's loop.
    auto* page = vb::gallery::FindPage<vb::gallery::InputPageState>(*gallery);
    if (!page) return 2;
    vb::gallery::ShowPage(*gallery, 1);
    static vb::gallery::Gallery* shooting = gallery.get();
    static std::wstring shotFile;
    static bool saved = false;
    shotFile = shot;
    page->menu.SetPopupCallback([](HWND menu, int) {
      for (int key : {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT}) PostMessageW(menu, WM_KEYDOWN, WPARAM(key), 0);
      SetTimer(nullptr, 0, 900, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        saved = SaveShot(*shooting, shotFile);
        if (vb::gallery::InputPageState* p = vb::gallery::FindPage<vb::gallery::InputPageState>(*shooting)) {
          if (HWND open = p->menu.OpenWindow()) DestroyWindow(open);
        }
      });
    });
    vb::DuiControl::Deliver(page->menuButton, vb::kEventClicked);
    DestroyWindow(window);
    return saved ? 0 : 2;
  }

  if (!shot.empty()) {
    const DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < 800) {  // let the glow light move a little
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      Sleep(10);
    }
    const bool saved = SaveShot(*gallery, shot);
    DestroyWindow(window);
    return saved ? 0 : 2;
  }

  gallery->host.ShowAnimated(vb::kShowFade);
  // The close button closes the window, and with it the program.
  MSG msg;
  while (IsWindow(window) && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) DestroyWindow(window);
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
