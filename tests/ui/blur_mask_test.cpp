// The blur mask: its forms, its frozen picture (darkened, tinted, blurred),
// alpha limits, the hole, one mask per target, following the target, and
// the subclassing of target and ancestors undone when the masks go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/ui/ui_test_support.h"
#include "ui/dialogs/blur_mask.h"

namespace vb {
namespace {

constexpr COLORREF kFill = RGB(200, 120, 40);

LRESULT CALLBACK PlainProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(w, message, wParam, lParam);
}

// Paints its left half black and its right half white.
LRESULT CALLBACK HalvesProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PRINTCLIENT || message == WM_PAINT) {
    PAINTSTRUCT ps{};
    HDC dc = message == WM_PAINT ? BeginPaint(w, &ps) : reinterpret_cast<HDC>(wParam);
    RECT r{};
    GetClientRect(w, &r);
    RECT left = r, right = r;
    left.right = right.left = r.right / 2;
    FillRect(dc, &left, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    FillRect(dc, &right, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (message == WM_PAINT) EndPaint(w, &ps);
    return 0;
  }
  return DefWindowProcW(w, message, wParam, lParam);
}

const wchar_t* FilledClass() {
  static const bool registered = [] {
    WNDCLASSEXW wc{sizeof(wc)};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = CreateSolidBrush(kFill);  // lives until exit
    wc.lpszClassName = L"VbMaskFilled";
    RegisterClassExW(&wc);
    wc.lpfnWndProc = HalvesProc;
    wc.hbrBackground = nullptr;
    wc.lpszClassName = L"VbMaskHalves";
    return RegisterClassExW(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  return L"VbMaskFilled";
}

// A plain top-level window filled with kFill, at (200, 150).
HWND Filled(int width = 240, int height = 160, const wchar_t* cls = FilledClass()) {
  return CreateWindowExW(0, cls, L"", WS_POPUP | WS_VISIBLE, 200, 150, width, height, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

HWND Child(HWND parent, int x, int y, int w, int h, const wchar_t* cls = FilledClass()) {
  return CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE, x, y, w, h, parent, nullptr, GetModuleHandleW(nullptr),
                         nullptr);
}

// The mask's picture at a point, as 0x00RRGGBB.
COLORREF PictureAt(HWND mask, int x, int y) {
  HDC dc = static_cast<HDC>(GetPropW(mask, kMaskCacheDcProperty));
  return dc ? GetPixel(dc, x, y) : CLR_INVALID;
}

::testing::AssertionResult ColourNear(COLORREF actual, COLORREF expected, int tolerance = 2) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(int((actual >> shift) & 255) - int((expected >> shift) & 255)) > tolerance) {
      return ::testing::AssertionFailure() << std::hex << "colour 0x" << actual << ", expected 0x" << expected;
    }
  }
  return ::testing::AssertionSuccess();
}

// Each channel of kFill blended with `over` at alpha a.
COLORREF Blended(COLORREF base, COLORREF over, int a) {
  auto mix = [&](int shift) {
    return ((int((base >> shift) & 255) * (255 - a) + int((over >> shift) & 255) * a + 127) / 255) << shift;
  };
  return COLORREF(mix(0) | mix(8) | mix(16));
}

WNDPROC ProcOf(HWND w) { return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(w, GWLP_WNDPROC)); }

struct MaskTest : ::testing::Test {
  void TearDown() override {
    RemoveMask();
    for (HWND w : windows) {
      if (IsWindow(w)) DestroyWindow(w);
    }
    test::Pump();
  }
  HWND Keep(HWND w) {
    windows.push_back(w);
    return w;
  }
  std::vector<HWND> windows;
};

TEST_F(MaskTest, DimWindowCoversTheClientAreaWithTheDarkenedPicture) {
  HWND target = Keep(Filled(240, 160));
  HWND mask = DimWindow(target);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(GetParent(mask), target);
  EXPECT_TRUE(GetWindowLongPtrW(mask, GWL_STYLE) & WS_CHILD);
  EXPECT_TRUE(IsWindowVisible(mask));
  RECT r{};
  GetWindowRect(mask, &r);
  MapWindowPoints(nullptr, target, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 240);
  EXPECT_EQ(r.bottom, 160);
  wchar_t cls[16] = {};
  GetClassNameW(mask, cls, 16);
  EXPECT_STREQ(cls, kMaskClass);
  EXPECT_EQ(GetPropW(target, kMaskProperty), mask);
  EXPECT_TRUE(ColourNear(PictureAt(mask, 120, 80), Blended(kFill, 0, 150)));
  EXPECT_TRUE(ColourNear(PictureAt(mask, 1, 158), Blended(kFill, 0, 150)));
  EXPECT_EQ(MaskList(), std::vector<HWND>{mask});

  // A kit host is captured as it shows itself (its back buffer).
  test::HostFixture host(300, 200, {.skinColour = 0x00408020, .flags = 0, .draggable = 0});
  HWND hostMask = DimWindow(host.window);
  ASSERT_NE(hostMask, nullptr);
  GdiFlush();
  const Gdiplus::Color shown = host.host.backBuffer.Pixel(150, 100);
  const COLORREF skin = RGB(shown.GetR(), shown.GetG(), shown.GetB());
  EXPECT_TRUE(ColourNear(PictureAt(hostMask, 150, 100), Blended(skin, 0, 150)));
}

TEST_F(MaskTest, AlphaIsClampedAndTheColourTints) {
  const struct {
    int alpha;
    COLORREF colour;
    COLORREF expected;
  } cases[] = {
      {300, RGB(255, 0, 0), RGB(255, 0, 0)},   // used as 255: the colour alone
      {-5, RGB(255, 0, 0), kFill},             // used as 0: the picture untinted
      {150, RGB(0, 0, 255), Blended(kFill, RGB(0, 0, 255), 150)},
      {255, 0, RGB(0, 0, 0)},
  };
  HWND target = Keep(Filled());
  for (const auto& c : cases) {
    HWND mask = DimWindow(target, {.colour = c.colour, .alpha = c.alpha});
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(ColourNear(PictureAt(mask, 30, 30), c.expected)) << "alpha " << c.alpha;
  }
  EXPECT_EQ(DimWindow(nullptr), nullptr);
  EXPECT_EQ(DimWindow(reinterpret_cast<HWND>(0x7FFF0)), nullptr);
}

TEST_F(MaskTest, ASecondMaskReplacesTheFirst) {
  HWND target = Keep(Filled());
  HWND first = DimWindow(target);
  HWND second = DimWindow(target, {.alpha = 60});
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(GetPropW(target, kMaskProperty), second);
  EXPECT_EQ(MaskList(), std::vector<HWND>{second});
  // The new picture is taken of the window, not of the old mask over it.
  EXPECT_TRUE(ColourNear(PictureAt(second, 30, 30), Blended(kFill, 0, 60)));
}

TEST_F(MaskTest, TheHoleWindowIsLeftUncovered) {
  HWND target = Keep(Filled(240, 160));
  HWND hole = Child(target, 50, 40, 100, 60);
  HWND mask = DimWindow(target, {.hole = hole});
  ASSERT_NE(mask, nullptr);
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(mask, region), ERROR);
  EXPECT_FALSE(PtInRegion(region, 60, 50));
  EXPECT_FALSE(PtInRegion(region, 149, 99));
  EXPECT_TRUE(PtInRegion(region, 49, 50));
  EXPECT_TRUE(PtInRegion(region, 10, 10));
  EXPECT_TRUE(PtInRegion(region, 200, 120));
  DeleteObject(region);
  EXPECT_EQ(GetPropW(mask, L"RevorMask_Rgn"), hole);

  HWND whole = DimWindow(target);
  HRGN none = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(whole, none), ERROR);  // no region at all
  DeleteObject(none);
}

TEST_F(MaskTest, SubclassingAndClippingAreUndoneWhenTheMaskOrTheTargetGoes) {
  HWND root = Keep(Filled(300, 200));
  HWND target = Child(root, 20, 20, 200, 120);
  const WNDPROC rootProc = ProcOf(root), targetProc = ProcOf(target);
  auto clipsChildren = [](HWND w) { return (GetWindowLongPtrW(w, GWL_STYLE) & WS_CLIPCHILDREN) != 0; };
  ASSERT_FALSE(clipsChildren(target));

  HWND mask = DimWindow(target);
  ASSERT_NE(mask, nullptr);
  EXPECT_NE(ProcOf(target), targetProc);
  EXPECT_NE(ProcOf(root), rootProc);
  EXPECT_EQ(GetPropW(target, kMaskProcProperty), reinterpret_cast<HANDLE>(targetProc));
  EXPECT_TRUE(clipsChildren(target));  // so the target does not paint over its child mask
  RemoveMask(mask);
  EXPECT_FALSE(IsWindow(mask));
  EXPECT_EQ(ProcOf(target), targetProc);
  EXPECT_EQ(ProcOf(root), rootProc);
  EXPECT_EQ(GetPropW(root, kMaskProcProperty), nullptr);
  EXPECT_EQ(GetPropW(target, kMaskProperty), nullptr);
  EXPECT_FALSE(clipsChildren(target));
  // A second mask replacing the first leaves the style as the target had it;
  // a target that clipped its children before keeps doing so.
  DimWindow(target);
  RemoveMask(DimWindow(target));
  EXPECT_FALSE(clipsChildren(target));
  SetWindowLongPtrW(target, GWL_STYLE, GetWindowLongPtrW(target, GWL_STYLE) | WS_CLIPCHILDREN);
  RemoveMask(DimWindow(target));
  EXPECT_TRUE(clipsChildren(target));
  SetWindowLongPtrW(target, GWL_STYLE, GetWindowLongPtrW(target, GWL_STYLE) & ~LONG_PTR(WS_CLIPCHILDREN));

  // Destroying the target takes its mask with it and restores the ancestor.
  mask = DimWindow(target);
  HWND sibling = Child(root, 230, 20, 60, 60);
  HWND siblingMask = DimWindow(sibling, {.layered = true});
  DestroyWindow(target);
  EXPECT_FALSE(IsWindow(mask));
  EXPECT_EQ(MaskList(), std::vector<HWND>{siblingMask});
  EXPECT_NE(ProcOf(root), rootProc);  // still needed by the sibling's mask
  DestroyWindow(sibling);
  EXPECT_FALSE(IsWindow(siblingMask));
  EXPECT_TRUE(MaskList().empty());
  EXPECT_EQ(ProcOf(root), rootProc);
  EXPECT_EQ(GetPropW(root, kMaskProcProperty), nullptr);
}

TEST_F(MaskTest, RemoveMaskWithoutArgumentRemovesThemAll) {
  HWND a = Keep(Filled()), b = Keep(Filled()), c = Keep(Filled());
  const WNDPROC proc = ProcOf(a);
  const std::vector<HWND> made = {DimWindow(a), DimWindow(b, {.layered = true}), ShowMask(c, {.blur = true})};
  EXPECT_EQ(MaskList(), made);
  RemoveMask();
  EXPECT_TRUE(MaskList().empty());
  for (HWND m : made) EXPECT_FALSE(IsWindow(m));
  for (HWND w : {a, b, c}) {
    EXPECT_EQ(ProcOf(w), proc);
    EXPECT_EQ(GetPropW(w, kMaskProperty), nullptr);
  }
  RemoveMask(a);  // not a mask: left alone
  EXPECT_TRUE(IsWindow(a));
}

TEST_F(MaskTest, TheLayeredFormIsATransparentPopupThatFollowsItsTarget) {
  HWND target = Keep(Filled(240, 160));
  HWND mask = DimWindow(target, {.layered = true, .colour = RGB(0, 0, 255), .alpha = 90});
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(GetWindow(mask, GW_OWNER), target);
  const LONG_PTR ex = GetWindowLongPtrW(mask, GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_LAYERED);
  EXPECT_TRUE(ex & WS_EX_TRANSPARENT);  // clicks reach the live window
  BYTE alpha = 0;
  DWORD flags = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(mask, nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 90);
  EXPECT_EQ(GetPropW(mask, kMaskCacheDcProperty), nullptr);  // no frozen picture
  auto rectOf = [](HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
  };
  RECT r = rectOf(mask);
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.top, 150);
  EXPECT_EQ(r.right - r.left, 240);

  SetWindowPos(target, nullptr, 260, 180, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
  r = rectOf(mask);
  EXPECT_EQ(r.left, 260);
  EXPECT_EQ(r.top, 180);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 200);

  // A child mask over a child target follows a resize; moving the root
  // moves it along.
  HWND root = Keep(Filled(300, 200));
  HWND inner = Child(root, 10, 10, 100, 80);
  HWND childMask = DimWindow(inner);
  SetWindowPos(inner, nullptr, 0, 0, 150, 90, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  r = rectOf(childMask);
  EXPECT_EQ(r.right - r.left, 150);
  EXPECT_EQ(r.bottom - r.top, 90);
  SetWindowPos(root, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  r = rectOf(childMask);
  EXPECT_EQ(r.left, 60);
  EXPECT_EQ(r.top, 70);
}

TEST_F(MaskTest, BlurSoftensThePictureOfTheRootWindow) {
  FilledClass();
  HWND root = Keep(Filled(320, 160, L"VbMaskHalves"));
  HWND inner = Child(root, 10, 10, 50, 50);
  HWND mask = ShowMask(inner, {.blur = true, .alpha = 0});
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(GetParent(mask), root);  // a blurred mask covers the root
  EXPECT_EQ(GetPropW(root, kMaskProperty), mask);
  EXPECT_EQ(GetPropW(mask, L"RevorMask_Blur"), reinterpret_cast<HANDLE>(1));
  // Far from the edge the halves keep their colours; at the edge they mix.
  EXPECT_TRUE(ColourNear(PictureAt(mask, 20, 120), RGB(0, 0, 0), 8));
  EXPECT_TRUE(ColourNear(PictureAt(mask, 300, 120), RGB(255, 255, 255), 8));
  int mixed = 0;
  for (int x = 150; x < 170; ++x) {
    const int red = GetRValue(PictureAt(mask, x, 120));
    if (red > 40 && red < 215) ++mixed;
  }
  EXPECT_GE(mixed, 2);

  // With alpha it is darkened with black whatever the colour.
  HWND dark = ShowMask(root, {.blur = true, .colour = RGB(255, 0, 0), .alpha = 255});
  EXPECT_TRUE(ColourNear(PictureAt(dark, 300, 120), RGB(0, 0, 0)));
}

TEST_F(MaskTest, AMaskOverAWindowDrawnWithAlphaIsAnOwnedPopup) {
  test::HostFixture host(300, 200, {.skinColour = 0x00408020, .flags = 0, .windowAlpha = 220, .draggable = 0});
  HWND mask = DimWindow(host.window);
  ASSERT_NE(mask, nullptr);
  EXPECT_FALSE(GetWindowLongPtrW(mask, GWL_STYLE) & WS_CHILD);
  EXPECT_EQ(GetWindow(mask, GW_OWNER), host.window);
  EXPECT_FALSE(GetWindowLongPtrW(mask, GWL_EXSTYLE) & WS_EX_TRANSPARENT);  // it covers
  // Transparent corners stay transparent; the skin is darkened.
  HDC dc = static_cast<HDC>(GetPropW(mask, kMaskCacheDcProperty));
  ASSERT_NE(dc, nullptr);
  BITMAP info{};
  GetObjectW(GetCurrentObject(dc, OBJ_BITMAP), sizeof(info), &info);
  ASSERT_NE(info.bmBits, nullptr);
  const auto* bits = static_cast<const uint32_t*>(info.bmBits);
  GdiFlush();
  EXPECT_EQ(bits[0] >> 24, host.host.backBuffer.PremultipliedPixel(0, 0) >> 24);
  const uint32_t shown = host.host.backBuffer.PremultipliedPixel(150, 100), masked = bits[100 * 300 + 150];
  EXPECT_EQ(masked >> 24, shown >> 24);
  EXPECT_NEAR(int((masked >> 8) & 255), int(((shown >> 8) & 255) * 105 / 255), 2);
  host.host.Present();  // the host presenting again does not cover its mask
  EXPECT_TRUE(IsWindow(mask));
}

}  // namespace
}  // namespace vb
