#include "tests/ui/ui_test_support.h"

#include <gtest/gtest.h>

namespace vb::test {
namespace {

class KitEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { KitStartup(); }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new KitEnvironment);

}  // namespace

HWND MakeWindow(int width, int height, DWORD style, const wchar_t* title) {
  return CreateWindowExW(0, kKitWindowClass, title, style, 100, 100, width, height, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

void Pump(int ms) {
  const DWORD start = GetTickCount();
  do {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (ms > 0) Sleep(1);
  } while (int(GetTickCount() - start) < ms);
}

Argb PixelOf(Gdiplus::Bitmap* bitmap, int x, int y) {
  Gdiplus::Color c;
  if (!bitmap || bitmap->GetPixel(x, y, &c) != Gdiplus::Ok) return 0;
  return c.GetValue();
}

}  // namespace vb::test
