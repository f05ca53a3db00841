/*
 * Owns one comctl32 image list and moves pictures in and out of it with their alpha. Encoded bytes
 * are decoded by GDI+, copied into a straight-alpha DIB and added as a bitmap; Picture goes the
 * other way, drawing an image on a surface and copying its pixels into a new bitmap. Without a
 * list the methods fail softly with false, -1, 0 or null, so Create has to come first.
 */
#include "ui/controls/image_list.h"

#include <cstdint>
#include <utility>

#include "ui/gdi_handles.h"
#include "ui/image.h"
#include "ui/surface.h"

namespace vb {
namespace {

// A 32-bit DIB section with the bitmap's pixels in straight (not
// premultiplied) alpha, the form image lists keep, as icons have it.
UniqueBitmap StraightAlphaDib(Gdiplus::Bitmap& picture) {
  const int w = int(picture.GetWidth()), h = int(picture.GetHeight());
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = w;
  // Top-down rows let LockBits fill the DIB with a positive stride of w * 4; at 32 bits a pixel,
  // rows need no padding.
  bi.bmiHeader.biHeight = -h;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  UniqueBitmap dib(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!dib || !bits) return nullptr;
  Gdiplus::BitmapData data{};
  Gdiplus::Rect all(0, 0, w, h);
  data.Width = UINT(w);
  data.Height = UINT(h);
  data.Stride = w * 4;
  data.PixelFormat = PixelFormat32bppARGB;
  data.Scan0 = bits;
  // Read straight into the DIB's memory.
  if (picture.LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, PixelFormat32bppARGB,
                       &data) != Gdiplus::Ok) {
    return nullptr;
  }
  picture.UnlockBits(&data);
  return dib;
}

}  // namespace

DuiImageList::DuiImageList(DuiImageList&& other) noexcept : list_(std::exchange(other.list_, nullptr)) {}

DuiImageList& DuiImageList::operator=(DuiImageList&& other) noexcept {
  // Without this check a self-move would destroy the list it is meant to keep.
  if (this != &other) {
    Destroy();
    list_ = std::exchange(other.list_, nullptr);
  }
  return *this;
}

void DuiImageList::Destroy() {
  if (list_) ImageList_Destroy(list_);
  list_ = nullptr;
}

// comctl32 takes index -1 as every image, so Remove(-1) does the same.
bool DuiImageList::RemoveAll() { return list_ && ImageList_Remove(list_, -1); }

bool DuiImageList::Create(int width, int height, std::optional<UINT> flags) {
  // The old list goes first, so a failed Create leaves the object with no list and old handles are
  // invalid either way.
  Destroy();
  list_ = ImageList_Create(width, height, flags.value_or(ILC_COLOR32), 0, 0);
  if (list_) ImageList_SetBkColor(list_, RGB(255, 255, 255));
  return list_ != nullptr;
}

SIZE DuiImageList::ImageSize() const {
  int w = 0, h = 0;
  if (!list_ || !ImageList_GetIconSize(list_, &w, &h)) return SIZE{0, 0};
  return SIZE{w, h};
}

int DuiImageList::ImageWidth() const { return int(ImageSize().cx); }

int DuiImageList::ImageHeight() const { return int(ImageSize().cy); }

int DuiImageList::Count() const { return list_ ? ImageList_GetImageCount(list_) : 0; }

int DuiImageList::AddBitmap(HBITMAP bitmap) {
  if (!list_ || !bitmap) return -1;
  // Success is judged by the count. With 3 images of width 16, a 40 pixel bitmap adds two and
  // gives index 3; a 10 pixel one adds none and gives -1. The list copies the pixels, so the
  // caller still owns the bitmap.
  const int before = Count();
  ImageList_Add(list_, bitmap, nullptr);
  return Count() > before ? before : -1;
}

int DuiImageList::AddIcon(HICON icon) {
  if (!list_ || !icon) return -1;
  return ImageList_AddIcon(list_, icon);
}

int DuiImageList::AddPicture(std::string_view bytes) {
  if (!list_) return -1;
  const std::unique_ptr<Gdiplus::Bitmap> picture = LoadImageFromBytes(bytes);
  if (!picture) return -1;
  const UniqueBitmap bitmap = StraightAlphaDib(*picture);
  return AddBitmap(bitmap.get());
}

bool DuiImageList::ReplaceIcon(HICON icon, int index) {
  // Index -1 appends the icon instead of replacing one, as comctl32 defines it.
  return list_ && ImageList_ReplaceIcon(list_, index, icon) != -1;
}

bool DuiImageList::ReplaceBitmap(HBITMAP bitmap, int index) {
  return list_ && ImageList_Replace(list_, index, bitmap, nullptr);
}

bool DuiImageList::Remove(int index) { return list_ && ImageList_Remove(list_, index); }

std::unique_ptr<Gdiplus::Bitmap> DuiImageList::Picture(int index) const {
  const int w = ImageWidth(), h = ImageHeight();
  // Count is 0 without a list, so this also keeps a null list_ from the calls below.
  if (index < 0 || index >= Count() || w <= 0 || h <= 0) return nullptr;
  // Drawn onto a transparent premultiplied surface, then copied out pixel
  // by pixel with the colours divided back by their alpha.
  DibSurface surface;
  if (!surface.Create(w, h)) return nullptr;
  // ILD_TRANSPARENT keeps the list's white background colour out of the result.
  if (!ImageList_Draw(list_, index, surface.Dc(), 0, 0, ILD_TRANSPARENT)) return nullptr;
  // GDI may batch drawing; the flush completes it before the surface's memory is read directly.
  GdiFlush();
  auto result = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
  Gdiplus::BitmapData data{};
  Gdiplus::Rect all(0, 0, w, h);
  if (result->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data) != Gdiplus::Ok) return nullptr;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(data.Scan0) + y * data.Stride);
    for (int x = 0; x < w; ++x) row[x] = surface.Pixel(x, y).GetValue();
  }
  result->UnlockBits(&data);
  return result;
}

}  // namespace vb
