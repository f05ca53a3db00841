#include "ui/controls/scroll_bar.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ui/drawing.h"
#include "ui/host/host_window.h"

namespace vb {
namespace {

// Five frames of 60 ms make a fade of about 300 ms.
constexpr int kFadeFrames = 5;
constexpr int kFadeInterval = 60;  // ms per fade frame
constexpr int kWheelNotch = 120;

// An arrow triangle in its rectangle: tip and two base corners, given for
// the horizontal bar (x and y are exchanged for the vertical one).
void AddArrow(Gdiplus::GraphicsPath& path, const Gdiplus::RectF& box, bool first, bool vertical) {
  // The first arrow has its tip at 2 and its base at 5, so it points left, or up once the axes are
  // exchanged; the second points the other way.
  const float tipX = first ? 2.0f : 6.0f, baseX = first ? 5.0f : 3.0f;
  const Gdiplus::PointF along[3] = {{tipX, 4.5f}, {baseX, 1.0f}, {baseX, 8.0f}};
  Gdiplus::PointF points[3];
  for (int i = 0; i < 3; ++i) {
    const float a = along[i].X, b = along[i].Y;
    points[i] = vertical ? Gdiplus::PointF(box.X + b, box.Y + a) : Gdiplus::PointF(box.X + a, box.Y + b);
  }
  path.AddPolygon(points, 3);
}

void DrawArrow(Gdiplus::Graphics& g, const Gdiplus::RectF& box, bool first, bool vertical, bool hot) {
  if (hot) OutlineRounded(g, box, 4, ToArgb(0, 160));
  Gdiplus::GraphicsPath path;
  AddArrow(path, box, first, vertical);
  Gdiplus::SolidBrush fill(GdiColor(ToArgb(0, hot ? 160 : 100)));
  Gdiplus::Pen line(GdiColor(ToArgb(0, hot ? 140 : 60)), 1);
  g.FillPath(&fill, &path);
  g.DrawPath(&line, &path);
}

// The right and bottom edges are excluded, so a point on the line between two touching rectangles
// belongs to just one of them.
bool Inside(const Gdiplus::RectF& r, POINT p) {
  return p.x >= r.X && p.x < r.X + r.Width && p.y >= r.Y && p.y < r.Y + r.Height;
}

}  // namespace

DuiScrollBar::~DuiScrollBar() { Destroy(); }

ControlHandle DuiScrollBar::Create(ControlParent parent, const ScrollBarCreateArgs& a) {
  if (Created()) return handle;
  minimum = a.minimum;
  maximum = a.maximum.value_or(100);
  page = a.page.value_or(10);
  step = a.step.value_or(1);
  liveTracking = a.liveTracking.value_or(1);
  orientation = a.orientation.value_or(kScrollHorizontal) == kScrollVertical ? kScrollVertical : kScrollHorizontal;
  autoHide = a.autoHide.value_or(1);
  position = minimum;
  pressedPart = hoverPart = kPartNone;
  grabOffset = 0;
  wheelRest_ = 0;
  drawn_ = Look{};
  // Layout needs orientation and maximum, so it comes after them; it comes before the base Create
  // so that a paint raised there finds the geometry ready.
  Layout(a.width, a.height);
  return DuiControl::Create(parent, {.rect = Gdiplus::RectF(a.x, a.y, a.width, a.height), .type = kTypeScrollBar,
                                     .visible = a.visible.value_or(1), .focusable = a.focusable.value_or(1),
                                     .transitionInterval = kFadeInterval});
}

// Each end gives up 10 pixels, 9 for the arrow and 1 as a gap, so a bar 200 long has a track of
// 180. The thumb depends on the track length and is sized last.
void DuiScrollBar::Layout(float width, float height) {
  const float w = std::round(width), h = std::round(height);
  if (orientation == kScrollVertical) {
    firstArrowRect = Gdiplus::RectF(0, 0, 10, 9);
    secondArrowRect = Gdiplus::RectF(0, h - 9, 10, 9);
    trackRect = Gdiplus::RectF(1, 10, 8, h - 20);
    trackLength = int(h) - 20;
  } else {
    firstArrowRect = Gdiplus::RectF(0, 0, 9, 10);
    secondArrowRect = Gdiplus::RectF(w - 9, 0, 9, 10);
    trackRect = Gdiplus::RectF(10, 1, w - 20, 8);
    trackLength = int(w) - 20;
  }
  ThumbLength();
}

int DuiScrollBar::ThumbLength() {
  const int64_t L = trackLength;
  if (maximum <= 0 || L <= 0) {
    thumbLength = 0;
  } else {
    // The thumb shrinks as maximum grows: a track of 180 with a maximum of 100 gives 32400 / 280 =
    // 115. It is held at the minimum length, then cut to the track if that is shorter. 64-bit
    // values keep L * L from overflowing.
    const int64_t t = std::max<int64_t>(L * L / (L + maximum), kMinimumThumbLength);
    thumbLength = int(std::min(t, L));
  }
  return thumbLength;
}

// Spreads the range over the room the thumb leaves free. With a track of 180, a thumb of 115 and a
// range of 0 to 100, position 50 lies 32.5 pixels past the start.
float DuiScrollBar::ThumbStart() const {
  const float start = TrackStart();
  if (maximum <= minimum || position <= minimum) return start;
  return start + float(int64_t(position - minimum) * (trackLength - thumbLength)) / float(maximum - minimum);
}

// The reverse of ThumbStart, less the grab offset. With 65 pixels of room and a range of 0 to 100,
// 32 pixels past the start give 49, rounded down. The two end tests also catch a room of 0 before
// it could be divided by.
int DuiScrollBar::PositionFromPointer(int coordinate) const {
  const int64_t p = coordinate - grabOffset;
  const int64_t start = int64_t(TrackStart());
  const int64_t room = trackLength - thumbLength;
  if (p <= start) return minimum;
  if (p >= start + room) return maximum;
  return int((p - start) * (int64_t(maximum) - minimum) / room + minimum);
}

// The handler may destroy the bar, so callers test Created afterwards or return without touching
// it.
void DuiScrollBar::FireHandler() {
  if (thumbLength == 0 || !handler) return;
  const ScrollHandler call = handler;  // the routine may replace itself
  call(parent, this, position);
}

// If minimum exceeds maximum the result is minimum, a case std::clamp does not allow.
int DuiScrollBar::ClampPosition(int value) const { return std::max(minimum, std::min(value, maximum)); }

bool DuiScrollBar::Captured() const { return host && host->capture && host->pressedControl == this; }

int DuiScrollBar::HitPart(POINT p) const {
  if (Inside(firstArrowRect, p)) return kPartFirstArrow;
  if (Inside(secondArrowRect, p)) return kPartSecondArrow;
  // The thumb lies on the track, so it must be tested first. Its rectangle is the one Draw last
  // set.
  if (thumbLength > 0 && Inside(thumbRect, p)) return kPartThumb;
  if (Inside(trackRect, p)) return kPartTrack;
  return kPartNone;
}

POINT DuiScrollBar::PointerOf(LPARAM lParam) const {
  return POINT{GET_X_LPARAM(lParam) - LONG(std::lround(rect.X)), GET_Y_LPARAM(lParam) - LONG(std::lround(rect.Y))};
}

POINT DuiScrollBar::CursorPointer() const {
  POINT p{};
  if (!GetCursorPos(&p) || !ScreenToClient(window, &p)) return lastPointer_;
  const DisplayScale s = Scale();  // the client point is physical
  const LONG x = LONG(std::floor(s.Layout(float(p.x) + 0.5f))), y = LONG(std::floor(s.Layout(float(p.y) + 0.5f)));
  return POINT{x - LONG(std::lround(rect.X)), y - LONG(std::lround(rect.Y))};
}

// Paint may drag the thumb and skip an unchanged look; Refresh repaints regardless and leaves the
// position alone.
void DuiScrollBar::Paint(int mode, POINT pointer) { Draw(mode, pointer, false, true); }

void DuiScrollBar::Refresh() {
  const bool hot = host && (host->hotControl == this || Captured());
  Draw(hot ? kScrollHover : kScrollIdle, lastPointer_, true, false);
}

// With force the look is painted even if it has not changed; mayDrag lets a held thumb follow the
// pointer. Timer ticks, releases and refreshes pass false for mayDrag, so they cannot move the
// position from a pointer.
void DuiScrollBar::Draw(int mode, POINT pointer, bool force, bool mayDrag) {
  if (!Created()) return;
  // Dragging: the position follows the pointer.
  if (mayDrag && mode == kScrollHover && pressedPart == kPartThumb && thumbLength > 0 && Captured()) {
    const int moved = PositionFromPointer(Along(pointer));
    if (moved != position) {
      position = moved;
      if (liveTracking) FireHandler();
      if (!Created()) return;  // the handler destroyed the bar
    }
  }
  const bool vertical = orientation == kScrollVertical;
  const float start = ThumbStart(), t = float(thumbLength);
  thumbRect = vertical ? Gdiplus::RectF(trackRect.X, start, trackRect.Width, t)
                       : Gdiplus::RectF(start, trackRect.Y, t, trackRect.Height);

  // An idle bar with autoHide on shows just a pale thumb, without arrows or track.
  const bool full = mode == kScrollHover || mode == kScrollPress || !autoHide;
  int part = kPartNone;
  if (full) {
    // A held part stays the active one even when the pointer slides off it.
    part = pressedPart ? pressedPart : HitPart(pointer);
    if (mode == kScrollPress) {
      pressedPart = part;
      // Remembers where the thumb was grabbed: pointer 50 on a thumb starting at 42 gives 8.
      // PositionFromPointer takes it off again, so the thumb does not jump to the pointer.
      if (part == kPartThumb) grabOffset = Along(pointer) - int(std::lround(start));
    }
  }
  const int hotArrow = (part == kPartFirstArrow || part == kPartSecondArrow) && thumbLength > 0 ? part : 0;
  const Look look{full, hotArrow, thumbRect, rect.Width, rect.Height};
  // Mouse moves arrive often, so an unchanged look is not painted again; hoverPart is still
  // brought up to date.
  if (!force && mode == kScrollHover && look == drawn_) {
    hoverPart = thumbLength < 1 ? kPartNone : part;
    return;
  }

  if (PaintScope paint(*this, true); paint) {
    Gdiplus::Graphics& g = paint.Graphics();
    Argb thumbFill = ToArgb(0, 40), thumbLine = ToArgb(0, 30);
    if (full) {
      DrawArrow(g, firstArrowRect, true, vertical, hotArrow == kPartFirstArrow);
      DrawArrow(g, secondArrowRect, false, vertical, hotArrow == kPartSecondArrow);
      FillRounded(g, trackRect, 6, ToArgb(0, 40));
      OutlineRounded(g, trackRect, 6, ToArgb(0, 30));
      thumbFill = ToArgb(0, 110);
      thumbLine = ToArgb(0, 80);
    }
    if (thumbLength > 0) {
      FillRounded(g, thumbRect, 6, thumbFill);
      OutlineRounded(g, thumbRect, 6, thumbLine);
    }
  }
  if (!Created()) return;
  drawn_ = look;
  hoverPart = thumbLength < 1 ? kPartNone : part;
  // The timer starts for whichever part was pressed. A held arrow steps on each tick, and for
  // another part the first tick stops it.
  if (mode == kScrollPress && window) SetTimer(window, handle, kScrollRepeatPeriod, nullptr);
}

void DuiScrollBar::OnDestroyed() {
  if (window && handle) KillTimer(window, handle);
  thumbLength = position = maximum = minimum = 0;
  pressedPart = hoverPart = kPartNone;
  handler = nullptr;
  drawn_ = Look{};
}

// A tick of the timer of a held arrow: one step towards its end, which
// stops the timer.
void DuiScrollBar::OnRepeatTick() {
  if (pressedPart == kPartFirstArrow) {
    position -= step;
    if (position <= minimum) {
      KillTimer(window, handle);
      position = minimum;
    }
  } else if (pressedPart == kPartSecondArrow) {
    position += step;
    if (position >= maximum) {
      KillTimer(window, handle);
      position = maximum;
    }
  } else {
    KillTimer(window, handle);
    return;
  }
  Draw(kScrollHover, lastPointer_, false, false);
  FireHandler();
}

void DuiScrollBar::OnButtonUp(LPARAM lParam) {
  lastPointer_ = PointerOf(lParam);
  if (!liveTracking && pressedPart == kPartThumb) FireHandler();
  if (!Created()) return;
  pressedPart = kPartNone;
  // Show the part under the pointer again (a held arrow lost its mark
  // when the pointer left it); leaving the bar repaints it idle.
  Draw(kScrollHover, lastPointer_, false, false);
}

// The wheel moves the bar by whole notches (a child bar leaves it to its
// parent); the rest of a notch waits for the next turn.
LRESULT DuiScrollBar::OnWheel(WPARAM wParam, LPARAM lParam) {
  if (parent) return Deliver(parent, WM_MOUSEWHEEL, wParam, lParam);
  wheelRest_ += GET_WHEEL_DELTA_WPARAM(wParam);
  const int notches = wheelRest_ / kWheelNotch;
  wheelRest_ -= notches * kWheelNotch;
  if (notches == 0) return 0;
  const int moved = ClampPosition(int(std::clamp<int64_t>(int64_t(position) - int64_t(notches) * step,
                                                           INT32_MIN, INT32_MAX)));
  if (moved != position) {
    position = moved;
    Refresh();
    FireHandler();
  }
  return 0;
}

LRESULT DuiScrollBar::OnEvent(int code, WPARAM wParam, LPARAM lParam) {
  switch (code) {
    case kEventDestroyed:
      OnDestroyed();
      return -1;
    case kEventPaint:
      Refresh();
      return -1;
    case kEventTimer:
      OnRepeatTick();
      return -1;
    case WM_MOUSEMOVE:
      if (pressedPart == kPartFirstArrow || pressedPart == kPartSecondArrow) return -1;
      lastPointer_ = PointerOf(lParam);
      Paint(kScrollHover, lastPointer_);
      return -1;
    case WM_LBUTTONDOWN:
      lastPointer_ = PointerOf(lParam);
      Paint(kScrollPress, lastPointer_);
      return -1;
    case WM_LBUTTONUP:
      OnButtonUp(lParam);
      return -1;
    case kEventMouseEnter:
    case kEventMouseLeave:
      if (transitionInterval) transitionFrames = kFadeFrames;
      if (code == kEventMouseEnter) {
        lastPointer_ = CursorPointer();
        Draw(kScrollHover, lastPointer_, true, false);
      } else {
        Draw(kScrollIdle, lastPointer_, true, false);
      }
      return -1;
    case kEventResized:
      Layout(float(wParam), float(lParam));
      return -1;
    case kEventMayPress:
      return 1;
    case kEventTransitionFinished:
      transitionFrames = 0;
      return -1;
    case WM_MOUSEWHEEL:
      return OnWheel(wParam, lParam);
    default:
      return -1;
  }
}

int DuiScrollBar::Position(std::optional<int> value) {
  if (value) {
    const int v = ClampPosition(*value);
    if (v != position) {
      position = v;
      Refresh();
    }
  }
  return position;
}

int DuiScrollBar::Minimum(std::optional<int> value) {
  if (value) {
    // The thumb's length depends on maximum and not on minimum, so only the position is adjusted
    // here.
    minimum = *value;
    position = ClampPosition(position);
    Refresh();
  }
  return minimum;
}

int DuiScrollBar::Maximum(std::optional<int> value) {
  if (value) {
    maximum = *value;
    position = ClampPosition(position);
    ThumbLength();
    Refresh();
  }
  return maximum;
}

int DuiScrollBar::PageSize(std::optional<int> value) {
  if (value) page = *value;
  return page;
}

int DuiScrollBar::Step(std::optional<int> value) {
  if (value) step = *value;
  return step;
}

int DuiScrollBar::LiveTracking(std::optional<int> value) {
  if (value) liveTracking = *value ? 1 : 0;
  return liveTracking;
}

int DuiScrollBar::AutoHide(std::optional<int> value) {
  if (value) {
    autoHide = *value ? 1 : 0;
    Refresh();
  }
  return autoHide;
}

}  // namespace vb
