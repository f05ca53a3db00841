// The image list: images cut from bitmaps and pictures by the list's width,
// the narrow-bitmap rule, icons, replacing and removing, and reading an
// image back with its alpha.
#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"
#include "ui/controls/image_list.h"
#include "ui/gdi_handles.h"

namespace vb {
namespace {

// A width x height PNG whose left half is opaque red and right half half-
// transparent blue.
std::string TwoHalvesPng(int width, int height) {
  Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bitmap.SetPixel(x, y, x < width / 2 ? Gdiplus::Color(255, 255, 0, 0) : Gdiplus::Color(128, 0, 0, 255));
    }
  }
  return test::PngBytes(bitmap);
}

TEST(ImageList, NarrowPictureAddsNoImage) {
  DuiImageList list;
  ASSERT_TRUE(list.Create(77, 10));
  EXPECT_EQ(list.AddPicture(TwoHalvesPng(57, 22)), -1);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.ImageWidth(), 77);
  EXPECT_EQ(list.ImageHeight(), 10);
  EXPECT_TRUE(list.RemoveAll());  // on an empty list too
  EXPECT_EQ(list.AddPicture("not a picture"), -1);
  list.Destroy();
  EXPECT_EQ(list.Handle(), nullptr);
  EXPECT_EQ(list.ImageHeight(), 0);
  EXPECT_FALSE(list.RemoveAll());
}

TEST(ImageList, PicturesAreCutIntoImagesAndReadBackWithAlpha) {
  DuiImageList list;
  ASSERT_TRUE(list.Create(10, 10));
  EXPECT_EQ(list.AddPicture(TwoHalvesPng(20, 10)), 0);  // two images: red, blue
  EXPECT_EQ(list.AddPicture(TwoHalvesPng(20, 10)), 2);
  EXPECT_EQ(list.Count(), 4);
  const std::unique_ptr<Gdiplus::Bitmap> red = list.Picture(0), blue = list.Picture(1);
  ASSERT_TRUE(red && blue);
  EXPECT_TRUE(test::ArgbNear(test::PixelOf(red.get(), 5, 5), 0xFFFF0000));
  EXPECT_TRUE(test::ArgbNear(test::PixelOf(blue.get(), 5, 5), 0x800000FF, 3));
  EXPECT_EQ(list.Picture(4), nullptr);
  EXPECT_EQ(list.Picture(-1), nullptr);

  EXPECT_TRUE(list.Remove(0));
  EXPECT_EQ(list.Count(), 3);

  // Replacing image 0 (blue now) with a green bitmap, and with an icon.
  Gdiplus::Bitmap green(10, 10, PixelFormat32bppARGB);
  Gdiplus::Graphics(&green).Clear(Gdiplus::Color(255, 0, 255, 0));
  HBITMAP raw = nullptr;
  ASSERT_EQ(green.GetHBITMAP(Gdiplus::Color(0, 0, 0, 0), &raw), Gdiplus::Ok);
  const UniqueBitmap greenBitmap(raw);
  EXPECT_TRUE(list.ReplaceBitmap(greenBitmap.get(), 0));
  EXPECT_TRUE(test::ArgbNear(test::PixelOf(list.Picture(0).get(), 5, 5), 0xFF00FF00));
  EXPECT_FALSE(list.ReplaceBitmap(greenBitmap.get(), 7));
  HICON icon = LoadIconW(nullptr, IDI_APPLICATION);  // shared system icon
  EXPECT_EQ(list.AddIcon(icon), 3);
  EXPECT_TRUE(list.ReplaceIcon(icon, 0));
  EXPECT_FALSE(list.ReplaceIcon(icon, 9));
  EXPECT_EQ(list.Count(), 4);
}

}  // namespace
}  // namespace vb
