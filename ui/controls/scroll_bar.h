// DuiScrollBar: the kit's thin overlay scroll bar (type code 19).
//
// It is drawn entirely with translucent black shapes: two small arrows at
// the ends, a rounded track and a rounded thumb. Idle (mouse away, auto-hide
// on) it shows only a faint thumb; hovered or pressed it shows arrows and
// track and darkens the thumb, cross-fading between the two looks over five
// 60 ms frames (the control base runs the fade). Holding an arrow steps the
// position every 100 ms on a timer of the host window (identifier: the
// control handle) until the limit; dragging the thumb moves the position
// with the pointer. The position always stays within minimum ... maximum.
// How another control embeds one is told at the class.
#pragma once

#include <functional>
#include <optional>

#include "ui/controls/control.h"

namespace vb {

class DuiScrollBar;

enum ScrollOrientation : int {
  kScrollHorizontal = 1,
  kScrollVertical = 2,
};

// Parts of the bar, as hit tested and as pressed.
enum ScrollPart : int {
  kPartNone = 0,
  kPartFirstArrow = 1,   // left or top
  kPartSecondArrow = 2,  // right or bottom
  kPartThumb = 3,
  kPartTrack = 4,
};

// Paint modes.
enum ScrollPaintMode : int {
  kScrollIdle = 0,
  kScrollHover = 1,  // also: dragging
  kScrollPress = 2,
};

// Called when the user changed the position. `parent` is the bar's parent
// control, null for a top-level bar.
using ScrollHandler = std::function<void(DuiControl* parent, DuiScrollBar* bar, int position)>;

struct ScrollBarCreateArgs {
  float x = 0, y = 0, width = 0, height = 0;  // host client pixels
  int minimum = 0;                   // the position starts here
  std::optional<int> maximum;        // default 100
  std::optional<int> page;           // default 10; stored only
  std::optional<int> step;           // positions per arrow repeat, default 1
  std::optional<int> liveTracking;   // 1 (default): report while dragging; 0: on release
  std::optional<int> orientation;    // ScrollOrientation, default horizontal
  std::optional<int> autoHide;       // 1 (default): idle shows only the thumb
  std::optional<int> focusable;      // default 1; embedded bars pass 0
  std::optional<int> visible;        // default 1
};

// Milliseconds between two arrow steps while an arrow is held.
inline constexpr int kScrollRepeatPeriod = 100;
// Shortest thumb along the track, in pixels.
inline constexpr int kMinimumThumbLength = 30;

// Embedding in another control (list view, edit box): create the bar as a
// child of that control, passing the control as parent, at host client
// coordinates inside it (children move with their parent; on a resize of the
// parent, Move the bar yourself), 10 pixels thick, usually with
// .focusable = 0 so the parent keeps the keyboard focus when the bar is
// pressed. Set Maximum to how far the content can scroll (0 or less: no
// thumb, the bar never reports), and register the position handler with
// SetHandler: it runs with (parent control, bar, new position) whenever the
// user moves the position (on every change while dragging with live
// tracking on, on release with it off, on every arrow repeat). Setting the
// position from the program (Position) repaints but does not call the
// handler. A wheel event that reaches a bar with a parent control is handed
// to the parent, so wheel scrolling keeps working after the bar was pressed;
// a top-level bar moves one step per wheel notch itself.
class DuiScrollBar : public DuiControl {
 public:
  DuiScrollBar() = default;
  ~DuiScrollBar() override;

  LRESULT OnEvent(int code, WPARAM wParam, LPARAM lParam) override;
  // Draws, drags and hit-tests: mode ScrollPaintMode, pointer relative to
  // the bar. With the mouse captured on the thumb, hover mode moves the
  // position to the pointer.
  void Paint(int mode, POINT pointer);
  // The position for a pointer coordinate along the track (the grab offset
  // of the last thumb press is taken off first).
  int PositionFromPointer(int coordinate) const;
  // Where the thumb starts along the track (x horizontal, y vertical).
  float ThumbStart() const;
  // Recomputes and stores the thumb length: the integer part of
  // L * L / (L + maximum) for a track of L pixels, at least 30 (but never
  // longer than the track); 0 when maximum <= 0.
  int ThumbLength();
  // Calls the handler with the position when there is a thumb.
  void FireHandler();
  // Places arrows and track for a bar of the size.
  void Layout(float width, float height);
  ControlHandle Create(ControlParent parent, const ScrollBarCreateArgs& args);
  int Position(std::optional<int> value = {});
  int Minimum(std::optional<int> value = {});
  int Maximum(std::optional<int> value = {});
  int PageSize(std::optional<int> value = {});
  int Step(std::optional<int> value = {});
  int LiveTracking(std::optional<int> value = {});
  int AutoHide(std::optional<int> value = {});
  void SetHandler(ScrollHandler routine) { handler = std::move(routine); }

  int minimum = 0;
  int maximum = 100;
  int page = 10;
  int step = 1;
  int liveTracking = 1;
  int orientation = kScrollHorizontal;
  int pressedPart = kPartNone;  // set on button down, cleared on button up
  int autoHide = 1;
  int position = 0;
  int thumbLength = 0;          // pixels; 0: nothing to scroll
  int grabOffset = 0;           // pixels from the thumb's start to the pointer at the press
  int trackLength = 0;          // L, pixels
  // In the bar's own pixels.
  Gdiplus::RectF trackRect, thumbRect, firstArrowRect, secondArrowRect;
  ScrollHandler handler;
  int hoverPart = kPartNone;    // part under the pointer at the last paint

 private:
  // What the last paint drew; a hover paint that would draw the same is
  // skipped (so moving over the bar does not restart the fade).
  struct Look {
    bool full = false;
    int hotArrow = 0;
    Gdiplus::RectF thumb;
    float width = -1, height = -1;
    bool operator==(const Look& o) const {
      return full == o.full && hotArrow == o.hotArrow && thumb.Equals(o.thumb) && width == o.width &&
             height == o.height;
    }
  };

  void Draw(int mode, POINT pointer, bool force, bool mayDrag);
  // The steps of OnEvent.
  void OnDestroyed();
  void OnRepeatTick();
  void OnButtonUp(LPARAM lParam);
  LRESULT OnWheel(WPARAM wParam, LPARAM lParam);
  // Repaints in the look the bar has now (hover while hot or captured).
  void Refresh();
  int Along(POINT pointer) const { return orientation == kScrollVertical ? pointer.y : pointer.x; }
  float TrackStart() const { return orientation == kScrollVertical ? trackRect.Y : trackRect.X; }
  int HitPart(POINT pointer) const;
  bool Captured() const;
  int ClampPosition(int value) const;
  POINT PointerOf(LPARAM lParam) const;
  POINT CursorPointer() const;

  POINT lastPointer_{-1, -1};  // relative to the bar
  Look drawn_;
  int wheelRest_ = 0;          // wheel delta below one notch
};

}  // namespace vb
