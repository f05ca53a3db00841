// DuiGlowButton: a DuiButton (button.h) drawn from the kit's glow sprite,
// with a small soft light that runs clockwise around its edge while it has
// the keyboard focus. The message box's buttons are glow buttons.
//
// The sprite (an embedded PNG) holds three 13 x 28 cells at x = 0, 14 and
// 28 for the normal, hot/focused and pressed looks; each is stretched over
// the button as a nine-grid. The light moves 6 pixels per 100 ms tick on a
// timer whose identifier is the control.
#pragma once

#include "ui/controls/button.h"

namespace vb {

class DuiGlowButton : public DuiButton {
 public:
  DuiGlowButton() = default;
  ~DuiGlowButton() override;

  LRESULT PreEvent(int code, WPARAM wParam, LPARAM lParam) override;
  int DrawBackground(PaintContext& context, int state) override;
  int DrawContent(PaintContext& context, int state, Gdiplus::RectF& captionRect, Gdiplus::RectF& pictureRect) override;

  // Moves the light one step along the edges.
  void AdvanceLight();

  bool lightOn = false;
  float lightX = 6, lightY = 0;  // pixels in the button
  int lightDirection = 1;        // 1 right, 2 down, 3 left, 4 up

  static Gdiplus::Bitmap* Sprite();  // shared, loaded once
};

}  // namespace vb
