/*
 * Starts the UI kit before the tests run and gives them real windows to drive. HostFixture makes a
 * window, attaches its host and installs a filter that records and answers system move and size
 * requests. The mouse helpers send messages straight to that window, while Pump delivers whatever
 * was posted. The pixel and event helpers read back what was drawn or seen.
 */
#include "tests/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "ui/gdi_handles.h"
#include "ui/image.h"

namespace vb::test {
namespace {

class KitEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { KitStartup(); }
};

// The initializer runs before main, and googletest owns the environment from then on, so nothing
// here deletes it.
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
    // The queue is emptied before the clock is looked at, so ms = 0 still makes one full pass. The
    // unsigned subtraction below stays right when the tick count wraps.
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
  // A null bitmap or a failed read gives 0, the same value as a fully transparent black pixel.
  if (!bitmap || bitmap->GetPixel(x, y, &c) != Gdiplus::Ok) return 0;
  return c.GetValue();
}

std::string PngBytes(Gdiplus::Bitmap& bitmap) { return EncodePng(bitmap); }

::testing::AssertionResult ArgbNear(Argb actual, Argb expected, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = int((actual >> shift) & 255), e = int((expected >> shift) & 255);
    if (std::abs(a - e) > tolerance) {
      char text[64];
      std::snprintf(text, sizeof(text), "%08X is not within %d of %08X", unsigned(actual), tolerance, unsigned(expected));
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

std::vector<int> RecordingControl::Codes() const {
  std::vector<int> codes;
  for (const auto& e : seen) {
    if (e.code != kEventPaint && e.code != kEventHasFocus && e.code != kEventMayPress &&
        e.code != kEventDisabledLook) codes.push_back(e.code);
  }
  return codes;
}

int RecordingControl::Count(int code) const {
  int n = 0;
  for (const auto& e : seen) n += e.code == code;
  return n;
}

HostFixture::HostFixture(int width, int height, AttachArgs args, DWORD style) {
  window = MakeWindow(width, height, style);
  host.Attach(window, args);
  host.SetMessageFilter([this](HWND, UINT message, WPARAM wParam, LPARAM) -> FilterResult {
    // The system uses the low four bits of a WM_SYSCOMMAND wParam itself, so they are masked off
    // before comparing. SC_CLOSE passes through to the host.
    if (message == WM_NCLBUTTONDOWN || (message == WM_SYSCOMMAND && (wParam & 0xFFF0) != SC_CLOSE)) {
      swallowed.emplace_back(message, wParam);
      return Handled(0);
    }
    return kNotHandled;
  });
}

HostFixture::~HostFixture() {
  // A test may have destroyed the window already. The host member outlives this body, so messages
  // left over from the destruction still find it during Pump.
  if (IsWindow(window)) DestroyWindow(window);
  Pump();
}

void HostFixture::Mouse(UINT message, int x, int y, WPARAM wParam) {
  SendMessageW(window, message, wParam, Point(x, y));
}

void HostFixture::Click(int x, int y) {
  Mouse(WM_MOUSEMOVE, x, y);
  Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, x, y);
}

}  // namespace vb::test
