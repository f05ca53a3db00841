// Kit start-up, colour packing, fonts, the scratch surface and the image
// helpers.
#include <gtest/gtest.h>

#include <set>

#include "assets/resource_ids.h"
#include "tests/ui/ui_test_support.h"
#include "ui/drawing.h"
#include "ui/font_choice.h"
#include "ui/image.h"
#include "ui/kit.h"

namespace vb {
namespace {

TEST(KitColours, ToArgbPacksAndNeverGivesFullAlpha) {
  EXPECT_EQ(ToArgb(0x00FF8800, 230), 0xE60088FFu);
  EXPECT_EQ(ToArgb(0x00FF8800, 255), 0xFE0088FFu);
  EXPECT_EQ(ToArgb(0x00FF8800), 0xFE0088FFu);
  EXPECT_EQ(ToArgb(0x00FF8800, 0), 0x000088FFu);
  // Only the low three bytes are read: a grey stays the same grey.
  EXPECT_EQ(ToArgb(0x00808080, 100), ToArgb(ToArgb(0x00808080, 7), 100));
  EXPECT_EQ(FromArgb(0xE60088FFu), 0x00FF8800u);
  EXPECT_EQ(FromArgb(ToArgb(0x00123456, 9)), 0x00123456u);
}

TEST(KitFonts, DefaultFaceFallsBackInOrder) {
  auto only = [](std::set<std::string> installed) {
    return [installed](std::string_view face) { return installed.count(std::string(face)) > 0; };
  };
  EXPECT_EQ(ChooseDefaultFontFace(only({"宋体", "Arial"}), "Arial", "Arial"), "宋体");
  EXPECT_EQ(ChooseDefaultFontFace(only({"Arial"}), "Arial", "Courier"), "Arial");
  // A caption face of "Tahoma" counts as "宋体"; neither existing leaves
  // the choice to the first family the system has.
  EXPECT_EQ(ChooseDefaultFontFace(only({"Tahoma", "Courier"}), "Tahoma", "Courier"), "Courier");
  EXPECT_EQ(ChooseDefaultFontFace(only({"Arial"}), std::nullopt, "Arial"), "Arial");
  EXPECT_EQ(ChooseDefaultFontFace(only({}), "Tahoma", ""), "");
}

TEST(KitStartup, MakesTheSharedResources) {
  const KitState& kit = Kit();
  ASSERT_TRUE(kit.DefaultFont);
  EXPECT_EQ(kit.DefaultFont->GetLastStatus(), Gdiplus::Ok);
  EXPECT_FLOAT_EQ(kit.DefaultFont->GetSize(), 12.0f);
  EXPECT_EQ(kit.DefaultFont->GetUnit(), Gdiplus::UnitPixel);
  EXPECT_FALSE(FontFace(kit.DefaultFont.get()).empty());  // "宋体" or the family it maps to
  EXPECT_NE(kit.DefaultCursor, nullptr);
  EXPECT_GT(kit.OsMajorVersion, 0);
  ASSERT_TRUE(kit.SystemButtonSprite);
  EXPECT_EQ(kit.SystemButtonSprite->GetWidth(), 729u);
  EXPECT_EQ(kit.SystemButtonSprite->GetHeight(), 20u);
  WNDCLASSEXW wc{sizeof(wc)};
  ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), kKitWindowClass, &wc));
  EXPECT_EQ(wc.style, UINT(CS_DBLCLKS));
  EXPECT_EQ(wc.hCursor, kit.DefaultCursor);
  EXPECT_EQ(wc.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
}

TEST(KitFonts, MakeFontFallsBackToTheDefaultFamily) {
  auto font = MakeFont("No Such Family 123", 17, Gdiplus::FontStyleBold);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->GetLastStatus(), Gdiplus::Ok);
  EXPECT_EQ(FontFace(font.get()), FontFace(Kit().DefaultFont.get()));
  EXPECT_FLOAT_EQ(font->GetSize(), 17.0f);
  EXPECT_EQ(font->GetStyle(), Gdiplus::FontStyleBold);
}

TEST(KitScratchSurface, GrowsAndNeverShrinks) {
  EnsureScratchSurface(359, 177);
  EnsureScratchSurface(800, 455);
  EXPECT_GE(Kit().ScratchSurface.Width(), 800);
  EXPECT_GE(Kit().ScratchSurface.Height(), 455);
  const int w = Kit().ScratchSurface.Width(), h = Kit().ScratchSurface.Height();
  EnsureScratchSurface(359, 177);
  EXPECT_EQ(Kit().ScratchSurface.Width(), w);
  EXPECT_EQ(Kit().ScratchSurface.Height(), h);
  EnsureScratchSurface(w, h + 10);  // one dimension larger: the other keeps its size
  EXPECT_EQ(Kit().ScratchSurface.Width(), w);
  EXPECT_EQ(Kit().ScratchSurface.Height(), h + 10);
}

// A 3 x 2 PNG: the first column opaque red, the rest transparent blue.
std::string TinyPng() {
  Gdiplus::Bitmap bitmap(3, 2, PixelFormat32bppARGB);
  for (int y = 0; y < 2; ++y) {
    bitmap.SetPixel(0, y, Gdiplus::Color(255, 255, 0, 0));
    for (int x = 1; x < 3; ++x) bitmap.SetPixel(x, y, Gdiplus::Color(0, 0, 0, 255));
  }
  return test::PngBytes(bitmap);
}

TEST(ImageHelpers, LoadsPngWithAndWithoutItsSignature) {
  const std::string png = TinyPng();
  ASSERT_GT(png.size(), 8u);
  const std::string stripped = png.substr(8);
  EXPECT_FALSE(LoadImageFromBytes(stripped));
  EXPECT_FALSE(LoadImageFromBytes(""));
  std::unique_ptr<Gdiplus::Bitmap> image;
  {
    std::string copy = stripped;
    image = LoadImageFromBytes(copy, true);
    copy.assign(copy.size(), '\0');  // the bitmap owes nothing to the bytes
  }
  ASSERT_TRUE(image);
  EXPECT_EQ(ImageWidth(image.get()), 3);
  EXPECT_EQ(ImageHeight(image.get()), 2);
  EXPECT_EQ(image->GetPixelFormat(), PixelFormat32bppARGB);
  EXPECT_EQ(test::PixelOf(image.get(), 0, 1), 0xFFFF0000u);
  EXPECT_EQ(test::PixelOf(image.get(), 2, 1) >> 24, 0u);
  EXPECT_EQ(ImageWidth(nullptr), 0);

  StreamImage held = LoadStreamImage(png);
  ASSERT_TRUE(held.image);
  EXPECT_NE(held.stream, nullptr);
  EXPECT_NE(held.memory, nullptr);
  DisposeImage(held);
  EXPECT_FALSE(held.image);
  EXPECT_EQ(held.stream, nullptr);
  EXPECT_EQ(held.memory, nullptr);
  DisposeImage(held);  // empty references: nothing happens
}

TEST(ImageHelpers, DrawImageRectStretchesTheSourcePart) {
  auto image = LoadImageFromBytes(TinyPng());
  ASSERT_TRUE(image);
  Gdiplus::Bitmap target(320, 110, PixelFormat32bppARGB);
  Gdiplus::Graphics g(&target);
  g.Clear(Gdiplus::Color(0, 0, 0, 0));
  g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);  // no blending with column 2
  g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  DrawImageRect(g, image.get(), Gdiplus::RectF(7, 7, 300, 96), Gdiplus::RectF(0, 0, 1, 2));
  // The first (red) column covers the whole destination.
  for (int x : {10, 150, 300}) EXPECT_EQ(test::PixelOf(&target, x, 50), 0xFFFF0000u) << x;
  EXPECT_EQ(test::PixelOf(&target, 312, 50), 0u);
  EXPECT_EQ(test::PixelOf(&target, 150, 3), 0u);
}

// A nine-grid frame covers every column and row of its rectangle, at any
// size: no seam where two slices meet lets the background through.
TEST(ImageHelpers, NineGridLeavesNoSeamBetweenItsSlices) {
  auto skin = LoadImageFromBytes(ResourceBytes(VB_IDR_COMBO_FRAME));
  ASSERT_TRUE(skin);
  for (int width : {40, 76, 100, 145, 166}) {
    for (int height : {22, 26, 30}) {
      Gdiplus::Bitmap target(width, height, PixelFormat32bppARGB);
      Gdiplus::Graphics g(&target);
      g.Clear(Gdiplus::Color(0, 0, 0, 0));
      DrawNineGrid(g, skin.get(), Gdiplus::RectF(0, 0, 20, 26), Gdiplus::RectF(5, 5, 5, 5),
                   Gdiplus::RectF(0, 0, float(width), float(height)));
      const int y = height / 2, x = width / 2;
      for (int i = 2; i < width - 2; ++i) {
        EXPECT_GE(test::PixelOf(&target, i, y) >> 24, 200u) << width << " x " << height << ", column " << i;
      }
      for (int j = 2; j < height - 2; ++j) {
        EXPECT_GE(test::PixelOf(&target, x, j) >> 24, 200u) << width << " x " << height << ", row " << j;
      }
    }
  }
}

TEST(ImageHelpers, CopyBytesToHonoursTheLength) {
  char buffer[6] = "-----";
  CopyBytesTo(buffer, "abcd", 2);
  EXPECT_STREQ(buffer, "ab---");
  CopyBytesTo(buffer, "wxyz", 9);  // a length past the end copies everything
  EXPECT_STREQ(buffer, "wxyz-");
}

TEST(ImageHelpers, EmbeddedSpriteIsStoredWithoutItsSignature) {
  const std::string_view bytes = ResourceBytes(VB_IDR_SYSTEM_BUTTONS);
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_NE(bytes.substr(0, 4), std::string_view("\x89PNG", 4));
  EXPECT_TRUE(LoadImageFromBytes(bytes, true));
  EXPECT_TRUE(LoadImageFromBytes(ResourceBytes(VB_IDR_GLOW_SPRITE)));
}

}  // namespace
}  // namespace vb
