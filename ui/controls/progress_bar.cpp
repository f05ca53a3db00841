/*
 * Draws a value within a range as a gradient bar on a track. The setters store what they are given
 * and call Paint, which turns position, minimum and maximum into a pixel length through
 * ProgressFillLength and draws track, bar and border in that order. Clamping happens in that
 * calculation and not in the setters, so the stored values may lie outside the range. Virtual
 * hooks are asked along the way and can replace the track or the bar.
 */
#include "ui/controls/progress_bar.h"

#include <algorithm>
#include <cmath>

#include "ui/drawing.h"
#include "ui/host/host_window.h"

namespace vb {
namespace {

constexpr float kTrackCorner = 6;  // corner arcs of the rounded track
constexpr float kBarCorner = 3;    // corner arcs of the rounded inner parts

// Fills `area` with a two-colour linear gradient clipped to `clip` (a
// rounded rectangle with `corner` arcs, or the plain rectangle).
void FillClipped(Gdiplus::Graphics& g, const Gdiplus::RectF& area, const Gdiplus::RectF& clip, float corner,
                 Argb from, Argb to, Gdiplus::LinearGradientMode mode) {
  Gdiplus::GraphicsPath path;
  AddRoundedRect(path, clip, corner);
  g.SetClip(&path);
  // The brush rectangle is widened by a pixel so GDI+ does not wrap the
  // first colour round at the far edge.
  Gdiplus::RectF brushRect(area.X - 1, area.Y - 1, area.Width + 2, area.Height + 2);
  Gdiplus::LinearGradientBrush brush(brushRect, GdiColor(from), GdiColor(to), mode);
  g.FillRectangle(&brush, area);
  // This drops the whole clip of the graphics object, so a clip set by the caller does not survive
  // the call.
  g.ResetClip();
}

}  // namespace

// The range is computed in double, so a span from a large negative minimum to a large maximum
// cannot overflow an int. Position 25 of 0 to 100 on 196 pixels gives 49.
int ProgressFillLength(int position, int minimum, int maximum, float innerLength) {
  if (maximum <= minimum || innerLength <= 0) return 0;
  const double p = std::clamp(position, minimum, maximum);
  return int(std::lround((p - minimum) * innerLength / (double(maximum) - minimum)));
}

DuiProgressBar::~DuiProgressBar() { Destroy(); }

ControlHandle DuiProgressBar::Create(ControlParent parent, const ProgressBarCreateArgs& a) {
  // A second call returns the existing handle and ignores its arguments.
  if (Created()) return handle;
  position = a.position.value_or(0);
  minimum = a.minimum.value_or(0);
  maximum = a.maximum.value_or(100);
  vertical = a.vertical.value_or(0);
  spare = a.spare.value_or(0);
  startColour = a.startColour.value_or(ToArgb(RGB(0, 136, 255), 230));
  endColour = a.endColour.value_or(ToArgb(RGB(0, 224, 128), 230));
  borderColour = a.borderColour.value_or(ToArgb(0, 80));
  trackColour = a.trackColour.value_or(ToArgb(RGB(255, 255, 255), 210));
  // The host is looked up from the parent, as the bar is not attached yet. With no host found, the
  // default of 7 still means rounded, since Paint only tests for non-zero.
  DuiHostWindow* h = parent.window ? HostOf(parent.window) : (parent.control ? parent.control->host : nullptr);
  rounded = a.rounded.value_or(h ? h->frameStyle : 7);
  fillLength = 0;
  return DuiControl::Create(parent, {.rect = Gdiplus::RectF(a.x, a.y, a.width, a.height), .type = kTypeProgressBar,
                                     .visible = a.visible.value_or(1), .focusable = 0});
}

LRESULT DuiProgressBar::OnEvent(int code, WPARAM wParam, LPARAM lParam) {
  const LRESULT pre = PreEvent(code, wParam, lParam);
  if (pre != -1) return pre;
  if (code == kEventPaint) Paint();
  return -1;
}

void DuiProgressBar::SetBarColours(std::optional<Argb> start, std::optional<Argb> end) {
  if (start) startColour = *start;
  if (end) endColour = *end;
  Paint();
}

Argb DuiProgressBar::TrackColour(std::optional<Argb> value) {
  if (value) {
    trackColour = *value;
    Paint();
  }
  return trackColour;
}

// The value is kept as given: with a maximum of 100, 150 reads back as 150 and draws a full bar,
// and raising the maximum to 200 then shows three quarters.
int DuiProgressBar::Position(std::optional<int> value) {
  if (value) {
    position = *value;
    Paint();
  }
  return position;
}

int DuiProgressBar::Minimum(std::optional<int> value) {
  if (value) {
    minimum = *value;
    Paint();
  }
  return minimum;
}

int DuiProgressBar::Maximum(std::optional<int> value) {
  if (value) {
    maximum = *value;
    Paint();
  }
  return maximum;
}

void DuiProgressBar::Paint() {
  if (!Created()) return;
  PaintScope paint(*this, true);
  if (paint) {
    PaintContext& ctx = paint.context;
    Gdiplus::Graphics& g = paint.Graphics();
    Gdiplus::RectF R(0, 0, rect.Width, rect.Height);
    // The hook runs before the inner rectangle is derived, so a changed R moves the bar and track
    // with it.
    AdjustRect(ctx, R);
    const Gdiplus::RectF I(R.X + 2, R.Y + 2, R.Width - 4, R.Height - 4);
    const float trackCorner = rounded ? kTrackCorner : 0, innerCorner = rounded ? kBarCorner : 0;
    // Vertical shading for a horizontal bar, horizontal for a vertical one.
    const auto across = vertical ? Gdiplus::LinearGradientModeHorizontal : Gdiplus::LinearGradientModeVertical;
    const bool trackDrawn = DrawTrack(ctx) != 0;
    if (!trackDrawn) {
      if (trackColour) FillRounded(g, R, trackCorner, trackColour);
      if (I.Width > 0 && I.Height > 0) FillClipped(g, R, I, innerCorner, ToArgb(0, 0), ToArgb(0, 51), across);
    }
    fillLength = ProgressFillLength(position, minimum, maximum, vertical ? I.Height : I.Width);
    // A vertical bar keeps its lower edge 2 pixels above the bottom of R: at a height of 104 and a
    // fill of 30 it runs from 72 to 102.
    const Gdiplus::RectF bar = vertical ? Gdiplus::RectF(I.X, R.Y + R.Height - float(fillLength) - 2, I.Width,
                                                         float(fillLength))
                                        : Gdiplus::RectF(I.X, I.Y, float(fillLength), I.Height);
    // DrawBar is asked even when the fill is empty; the standard drawing needs a visible area.
    if (DrawBar(ctx, bar) == 0 && fillLength > 0 && bar.Width > 0 && bar.Height > 0) {
      if (vertical) {
        // The gradient is laid over all of R and clipped to the bar, which keeps colours fixed in
        // place as the bar grows. GDI+ runs it from the top down, so the colours are swapped to
        // put startColour at the bottom.
        FillClipped(g, R, bar, innerCorner, endColour, startColour, Gdiplus::LinearGradientModeVertical);
      } else {
        FillClipped(g, R, bar, innerCorner, startColour, endColour, Gdiplus::LinearGradientModeHorizontal);
      }
      FillClipped(g, R, bar, innerCorner, ToArgb(0, 0), ToArgb(0, 81), across);
    }
    // A hook that drew the track is in charge of the border too.
    if (!trackDrawn) OutlineRounded(g, R, trackCorner, borderColour);
  }
}

}  // namespace vb
