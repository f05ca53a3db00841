// The kit gallery program: one window with every kind of control of the UI
// kit. A development tool, not part of the product.
//
//   kit-gallery.exe              shows the gallery until it is closed
//   kit-gallery.exe --plain      the same on a window without alpha
//   kit-gallery.exe --shot FILE  saves the gallery's back buffer, laid over
//                                a light grey page so the shadow shows, as
//                                a PNG and exits
#include <string>

#include "tools/kit-gallery/gallery.h"

namespace {

bool SaveShot(vb::gallery::Gallery& g, const std::wstring& file) {
  vb::DibSurface& back = g.host.backBuffer;
  Gdiplus::Bitmap page(back.Width(), back.Height(), PixelFormat32bppARGB);
  {
    Gdiplus::Graphics pg(&page);
    pg.Clear(Gdiplus::Color(255, 0xE4, 0xE6, 0xEA));
    GdiFlush();
    pg.DrawImage(back.Bitmap(), 0, 0, back.Width(), back.Height());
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
  const bool plain = __argc >= 2 && std::wstring(__wargv[1]) == L"--plain";
  auto gallery = vb::gallery::BuildGallery(window, !plain);
  if (!gallery) return 1;

  if (__argc >= 3 && std::wstring(__wargv[1]) == L"--shot") {
    const DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < 800) {  // let the glow light move a little
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      Sleep(10);
    }
    const bool saved = SaveShot(*gallery, __wargv[2]);
    DestroyWindow(window);
    return saved ? 0 : 2;
  }

  gallery->host.ShowAnimated(1);
  // The close button closes the window, and with it the program.
  MSG msg;
  while (IsWindow(window) && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) DestroyWindow(window);
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
