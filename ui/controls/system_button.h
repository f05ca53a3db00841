// DuiSystemButton: a title-bar button of a host window (type code 1, not
// focusable), drawn from the kit's 729 x 20 system-button sprite.
//
// The host (ui/host/host_window.h) creates one per title-bar button bit
// and places them with LayoutTitleBar. Close, maximise and minimise act on
// the window themselves; the other kinds only reach the host's clicked
// callback, where the program reads `kind`. The sprite's glyphs are white,
// made for dark title bars; on a light face (`darkGlyph`) the resting
// glyph is drawn dark instead, and the hot and pressed cells keep their
// own plates.
#pragma once

#include "ui/controls/control.h"

namespace vb {

class DuiSystemButton : public DuiControl {
 public:
  DuiSystemButton() = default;
  ~DuiSystemButton() override;

  LRESULT OnEvent(int code, WPARAM wParam, LPARAM lParam) override;
  // `kind` is one of the host's button bits 4 to 256.
  ControlHandle Create(HWND window, int kind, float x, float y);
  void Paint();
  // Left edge in the sprite of the current look.
  int SpriteX() const;

  int kind = 0;   // HostFlag bit
  int state = 0;  // 0 normal, 1 hot, 2 pressed
  bool darkGlyph = false;  // the title bar is light: the resting glyph is dark
};

}  // namespace vb
