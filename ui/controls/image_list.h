// DuiImageList: a thin owner of one common-controls image list.
//
// It wraps the comctl32 ImageList_* functions for a list of equally sized
// 32-bit colour images (ILC_COLOR32, no mask, white background colour).
// Bitmaps added are cut into images of the list's width from the left; a
// bitmap narrower than one image adds none. Pictures in image bytes (PNG,
// GIF, ...) are decoded through the kit's image helpers (ui/image.h). The
// list view takes the handle as its row image list, which fixes its row
// image size, and draws a row's image from Picture(). Not a control; the
// list is destroyed with the object.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "ui/gdiplus.h"

#include <commctrl.h>  // after windows.h

namespace vb {

class DuiImageList {
 public:
  DuiImageList() = default;
  ~DuiImageList() { Destroy(); }
  DuiImageList(const DuiImageList&) = delete;
  DuiImageList& operator=(const DuiImageList&) = delete;
  DuiImageList(DuiImageList&& other) noexcept;
  DuiImageList& operator=(DuiImageList&& other) noexcept;

  void Destroy();
  // Removes every image; true on success (also for an empty list).
  bool RemoveAll();
  // Makes a new list of width x height images (the previous one is
  // destroyed first); flags default to ILC_COLOR32. False when no list
  // was made.
  bool Create(int width, int height, std::optional<UINT> flags = {});
  HIMAGELIST Handle() const { return list_; }
  // Image size in pixels; 0 without a list.
  int ImageWidth() const;
  int ImageHeight() const;
  SIZE ImageSize() const;
  int Count() const;
  // Index of the first image added, -1 when none was added.
  int AddBitmap(HBITMAP bitmap);
  int AddIcon(HICON icon);
  int AddPicture(std::string_view bytes);
  bool ReplaceIcon(HICON icon, int index);
  bool ReplaceBitmap(HBITMAP bitmap, int index);
  bool Remove(int index);
  // Image `index` as an independent 32-bit ARGB bitmap (alpha kept), or
  // null for a bad index.
  std::unique_ptr<Gdiplus::Bitmap> Picture(int index) const;

 private:
  HIMAGELIST list_ = nullptr;  // owned
};

}  // namespace vb
