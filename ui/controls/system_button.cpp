#include "ui/controls/system_button.h"

#include "assets/resource_ids.h"
#include "ui/host/host_window.h"
#include "ui/image.h"

namespace vb {

DuiSystemButton::~DuiSystemButton() { Destroy(); }

ControlHandle DuiSystemButton::Create(HWND w, int buttonKind, float x, float y) {
  // A second call changes nothing: it returns the existing handle and ignores the new kind and
  // place.
  if (Created()) return handle;
  kind = buttonKind;
  state = 0;
  const float width = kind == kFlagClose ? 39.0f : 28.0f;
  return DuiControl::Create(w, {.rect = Gdiplus::RectF(x, y, width, 19), .type = kTypeSystemButton,
                                .focusable = 0, .transitionInterval = 60});
}

int DuiSystemButton::SpriteX() const {
  int base = 0;
  switch (kind) {
    // Cells are one pixel wider than the button: 40 for the 39-pixel close button, 29 for the
    // 28-pixel others. A hot maximise button on a maximised window starts at 207 + 1 * 29 = 236.
    case kFlagClose: return state * 40;
    case kFlagMaximise: base = (window && IsZoomed(window)) ? 207 : 120; break;
    case kFlagMinimise: base = 294; break;
    case kFlagButton32: base = 381; break;
    case kFlagSkinButton: base = 468; break;
    case kFlagButton128: base = 555; break;
    default: base = 642; break;
  }
  return base + state * 29;
}

void DuiSystemButton::Paint() {
  if (!Created()) return;
  PaintScope paint(*this, true);
  if (paint && Kit().SystemButtonSprite) {
    Gdiplus::Graphics& g = paint.Graphics();
    // The cell has the button's size, so it is copied one to one; the strip
    // ends at row 19, so the source stops there.
    const float w = rect.Width, rows = 18;
    g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
    // On a light face the white glyph turns dark grey (#333333 from white).
    Gdiplus::ColorMatrix darken = {{{0.2f, 0, 0, 0, 0}, {0, 0.2f, 0, 0, 0}, {0, 0, 0.2f, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 0, 1}}};
    Gdiplus::ImageAttributes dark;
    dark.SetColorMatrix(&darken);
    DrawArt(g, ArtFor(Kit().SystemButtonSprite.get(), VB_IDR_SYSTEM_BUTTONS, Scale()), Gdiplus::RectF(0, 0, w, rows),
            Gdiplus::RectF(float(SpriteX()), 2, w, rows), darkGlyph && state == 0 ? &dark : nullptr);
    g.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
  }
}

LRESULT DuiSystemButton::OnEvent(int code, WPARAM wParam, LPARAM lParam) {
  switch (code) {
    case kEventPaint: Paint(); break;
    case WM_LBUTTONDOWN:
      // The state is set before Paint in each case, because SpriteX reads it to choose the cell.
      state = 2;
      Paint();
      break;
    case WM_LBUTTONUP:
      state = 1;
      Paint();
      break;
    case kEventMouseEnter:
      transitionFrames = 3;
      state = 1;
      Paint();
      break;
    case kEventMouseLeave:
      transitionFrames = 4;
      state = 0;
      Paint();
      break;
    case kEventTransitionFinished: transitionFrames = 0; break;
    case kEventMoved:
      // Only the maximise button's cell depends on whether the window is zoomed, so the others
      // need no repaint here.
      if (kind == kFlagMaximise) Paint();
      break;
    case kEventMayPress: return 0;
    case kEventClicked:
      if (disabled) break;
      if (kind == kFlagClose) {
        PostMessageW(window, WM_CLOSE, 0, 0);
      } else if (kind == kFlagMaximise) {
        PostMessageW(window, WM_SYSCOMMAND, IsZoomed(window) ? SC_RESTORE : SC_MAXIMIZE, 0);
      } else if (kind == kFlagMinimise && !IsIconic(window)) {
        PostMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      }
      break;
    default: break;
  }
  return -1;
}

}  // namespace vb
