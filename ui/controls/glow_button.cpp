#include "ui/controls/glow_button.h"

#include <cmath>

#include "assets/resource_ids.h"
#include "ui/drawing.h"
#include "ui/image.h"

namespace vb {
namespace {

constexpr UINT kLightPeriod = 100;  // ms per light step
constexpr float kLightStep = 6;     // pixels per light step

// `ellipse` is the diameter of the corner circles, so 5 gives a radius of 2.5. GDI+ joins each arc
// to the one before with a straight line, and CloseFigure adds the left edge.
void AddRoundRect(Gdiplus::GraphicsPath& path, const Gdiplus::RectF& r, float ellipse) {
  path.AddArc(r.X, r.Y, ellipse, ellipse, 180, 90);
  path.AddArc(r.X + r.Width - ellipse, r.Y, ellipse, ellipse, 270, 90);
  path.AddArc(r.X + r.Width - ellipse, r.Y + r.Height - ellipse, ellipse, ellipse, 0, 90);
  path.AddArc(r.X, r.Y + r.Height - ellipse, ellipse, ellipse, 90, 90);
  path.CloseFigure();
}

// Light around (x, y), clipped to the region: blue discs shrinking to the
// core pile up, so it is strongest within 5 pixels and fades out towards
// 16; the core itself is nearly white. Blue shows on the white normal face,
// the white core on the blue border of the hot and focused faces.
void DrawLight(Gdiplus::Graphics& g, const Gdiplus::Region& region, float x, float y, float strength) {
  constexpr float kCore = 5, kReach = 16, kHeart = 2;
  g.SetClip(&region);
  // At strength 1 each of the 11 discs (radius 16 down to 6) has alpha 56: a point 12.5 pixels out
  // lies under four of them, about 63% opaque, one 7.5 pixels out under nine, about 89%. Strength
  // must stay within 0 to 1, or the BYTE cast wraps.
  for (float r = kReach; r > kCore; r -= 1) {
    Gdiplus::SolidBrush brush(Gdiplus::Color(BYTE(std::lround(255 * 0.22f * strength)), 0x1E, 0x88, 0xE5));
    g.FillEllipse(&brush, x - r, y - r, 2 * r, 2 * r);
  }
  Gdiplus::SolidBrush core(Gdiplus::Color(BYTE(std::lround(255 * strength)), 0x1E, 0x88, 0xE5));
  g.FillEllipse(&core, x - kCore, y - kCore, 2 * kCore, 2 * kCore);
  Gdiplus::SolidBrush heart(Gdiplus::Color(BYTE(std::lround(255 * strength)), 0xE8, 0xF6, 0xFF));
  g.FillEllipse(&heart, x - kHeart, y - kHeart, 2 * kHeart, 2 * kHeart);
  g.ResetClip();
}

}  // namespace

Gdiplus::Bitmap* DuiGlowButton::Sprite() {
  static std::unique_ptr<Gdiplus::Bitmap>* sprite = nullptr;  // lives until exit
  // The holder is never deleted, so no static destructor touches GDI+ at exit. A load that gives
  // null is kept too: later calls return null without trying again.
  if (!sprite) sprite = new std::unique_ptr<Gdiplus::Bitmap>(LoadImageFromBytes(ResourceBytes(VB_IDR_GLOW_SPRITE)));
  return sprite->get();
}

DuiGlowButton::~DuiGlowButton() { Destroy(); }

void DuiGlowButton::AdvanceLight() {
  const float W = rect.Width, H = rect.Height;
  // Each edge clamps to its corner before turning. With W = 100, x runs 6, 12 ... 96, then 102 is
  // cut to 98 and the next step goes down. The limits W - 2 and H - 4 keep the centre on the ring
  // that DrawBackground cuts out.
  switch (lightDirection) {
    case 1:
      lightX += kLightStep;
      if (lightX >= W - 2) lightX = W - 2, lightDirection = 2;
      break;
    case 2:
      lightY += kLightStep;
      if (lightY >= H - 4) lightY = H - 4, lightDirection = 3;
      break;
    case 3:
      lightX -= kLightStep;
      if (lightX <= 0) lightX = 0, lightDirection = 4;
      break;
    default:
      lightY -= kLightStep;
      if (lightY <= 0) lightY = 0, lightDirection = 1;
      break;
  }
}

LRESULT DuiGlowButton::PreEvent(int code, WPARAM wParam, LPARAM lParam) {
  switch (code) {
    case kEventCreated:
      Sprite();
      type = kTypeGlowButton;
      lightDirection = 1;
      return -1;
    case kEventFocusGained:
      lightOn = true;
      lightX = 6, lightY = 0, lightDirection = 1;
      SetTimer(window, handle, kLightPeriod, nullptr);
      return 0;
    case kEventFocusLost:
      lightOn = false;
      KillTimer(window, handle);
      Paint();
      return 0;
    case kEventTimer:
      // KillTimer does not remove a tick already in the message queue, so one can still arrive
      // after the focus has gone.
      if (!lightOn) {
        KillTimer(window, handle);
      } else {
        AdvanceLight();
        Paint();
      }
      return -1;
    case kEventDrawTransitionFrame:
      if (lightOn && graphics) {
        graphics->Clear(Gdiplus::Color(0, 0, 0, 0));
        AdvanceLight();
        Paint(state, false);
      }
      return -1;
    case kEventTransitionStarted:
      if (lightOn) KillTimer(window, handle);
      return -1;
    case kEventTransitionFinished:
      if (lightOn) SetTimer(window, handle, kLightPeriod, nullptr);
      return -1;
    case kEventDestroyed:
      KillTimer(window, handle);
      return -1;
    default:
      return -1;
  }
}

int DuiGlowButton::DrawBackground(PaintContext& ctx, int drawnState) {
  Gdiplus::Graphics& g = *ctx.graphics;
  const float W = rect.Width, H = rect.Height;
  const float cell = drawnState == kStatePressed ? 28.0f
                     : (drawnState == kStateHot || drawnState == kStateFocused) ? 14.0f
                                                                                : 0.0f;
  const ScaledArt art = ArtFor(Sprite(), VB_IDR_GLOW_SPRITE, Scale());
  const float d = art.density;
  DrawNineGrid(g, art.bitmap, Gdiplus::RectF(cell * d, 0, 13 * d, 28 * d), Gdiplus::RectF((cell + 5) * d, 5 * d, 3 * d, 15 * d),
               Gdiplus::RectF(0, 0, W, H), d);
  if (lightOn) {
    const Gdiplus::RectF outer(1, 0, W - 2, H - 3);
    const Gdiplus::RectF inner(outer.X + 1, outer.Y + 1, outer.Width - 2, outer.Height - 2);
    Gdiplus::GraphicsPath outerPath, innerPath;
    AddRoundRect(outerPath, outer, 5);
    AddRoundRect(innerPath, inner, 5);
    Gdiplus::Region ring(&outerPath);
    ring.Exclude(&innerPath);
    // The light runs along the ring, with a fainter glow just inside it.
    Gdiplus::GraphicsPath glowPath;
    AddRoundRect(glowPath, Gdiplus::RectF(inner.X + 1, inner.Y + 1, inner.Width - 2, inner.Height - 2), 5);
    Gdiplus::Region glow(&innerPath);
    glow.Exclude(&glowPath);
    DrawLight(g, ring, lightX, lightY, 1.0f);
    DrawLight(g, glow, lightX, lightY, 0.45f);
    g.ResetClip();
  }
  return 1;
}

int DuiGlowButton::DrawContent(PaintContext&, int, Gdiplus::RectF& cap, Gdiplus::RectF& pic) {
  // The offsets reach the caller through the references. In positions 2 and 6 the caption ends two
  // pixels lower and one further left relative to the picture.
  switch (picturePosition) {
    case 0:
      cap.Offset(-2, -2);
      pic.Offset(-2, -2);
      break;
    case 4:
      cap.Offset(4, -2);
      pic.Offset(4, -2);
      break;
    case 2:
      pic.Offset(0, -4);
      cap.Offset(-1, -2);
      break;
    case 6:
      pic.Offset(0, 2);
      cap.Offset(-1, 4);
      break;
    default:
      break;
  }
  return 1;
}

}  // namespace vb
