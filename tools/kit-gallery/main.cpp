// The kit gallery program: one window with every kind of control of the UI
// kit. A development tool, not part of the product.
#include "tools/kit-gallery/gallery.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  vb::KitStartup();
  HWND window = vb::gallery::CreateGalleryWindow();
  if (!window) return 1;
  auto gallery = vb::gallery::BuildGallery(window);
  if (!gallery) return 1;
  gallery->host.ShowAnimated(1);
  MSG msg;
  // The close button closes the window, and with it the program.
  while (IsWindow(window) && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) DestroyWindow(window);
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
