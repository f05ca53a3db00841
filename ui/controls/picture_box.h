// DuiPictureBox: the kit's picture control (type code 4).
//
// This first form shows one still picture made from an icon, which is all
// the host's title bar needs (the window's small icon). Decoding pictures
// from bytes, animated frames and picture transitions extend this class
// later; its fields already follow that shape.
#pragma once

#include <memory>
#include <optional>

#include "ui/controls/control.h"

namespace vb {

struct PictureFromIconArgs {
  float x = 0, y = 0, width = 0, height = 0;  // host client pixels
  HICON icon = nullptr;                       // not owned; copied into a bitmap
  Argb backgroundColour = 0;                  // 0 none
  std::optional<int> drawMode;                // 1 stretched (default), 2 centred, 3 top-left
  Argb border = 0;                            // as for labels
  std::optional<int> visible;
};

// The icon as a 32-bit ARGB bitmap with its alpha channel, or null.
std::unique_ptr<Gdiplus::Bitmap> BitmapFromIcon(HICON icon);

class DuiPictureBox : public DuiControl {
 public:
  DuiPictureBox() = default;
  ~DuiPictureBox() override;

  LRESULT OnEvent(int code, WPARAM wParam, LPARAM lParam) override;
  ControlHandle CreateFromIcon(ControlParent parent, const PictureFromIconArgs& args);
  Argb BackgroundColour(std::optional<Argb> value = {});
  void Paint();

  std::unique_ptr<Gdiplus::Bitmap> image;  // owned
  Argb border = 0;
  Argb backgroundColour = 0;
  int drawMode = 1;
};

}  // namespace vb
