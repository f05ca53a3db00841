// DuiProgressBar: the kit's progress bar (type code 12, not focusable).
//
// It shows a position between a minimum and a maximum as a bar filled with
// a gradient (blue to green by default) under a glossy shading, on a light
// translucent track with a thin border, square or with the host's rounded
// frame look. The gradient spans the whole track, so the colour at a point
// does not depend on the position. Positions outside the range are drawn
// as the nearest end: nothing is ever drawn outside the bar. Derived
// classes can take over parts of the drawing through the hooks PreEvent,
// DrawTrack, DrawBar and AdjustRect.
#pragma once

#include <optional>

#include "ui/controls/control.h"

namespace vb {

struct ProgressBarCreateArgs {
  float x = 0, y = 0, width = 0, height = 0;  // host client pixels
  std::optional<int> position;                // default 0
  std::optional<int> minimum;                 // default 0
  std::optional<int> maximum;                 // default 100
  std::optional<int> vertical;                // non-zero: grows from bottom to top
  std::optional<int> spare;                   // stored only
  std::optional<Argb> startColour;            // default ToArgb(RGB(0, 136, 255), 230)
  std::optional<Argb> endColour;              // default ToArgb(RGB(0, 224, 128), 230)
  std::optional<Argb> borderColour;           // default ToArgb(black, 80)
  std::optional<Argb> trackColour;            // default ToArgb(white, 210); 0: no track fill
  std::optional<int> rounded;                 // default: the host's frame style
  std::optional<int> visible;                 // default 1
};

class DuiProgressBar : public DuiControl {
 public:
  DuiProgressBar() = default;
  ~DuiProgressBar() override;

  LRESULT OnEvent(int code, WPARAM wParam, LPARAM lParam) override;
  ControlHandle Create(ControlParent parent, const ProgressBarCreateArgs& args);
  // Stores the colours given and repaints.
  void SetBarColours(std::optional<Argb> start, std::optional<Argb> end);
  Argb TrackColour(std::optional<Argb> value = {});
  int Position(std::optional<int> value = {});
  int Minimum(std::optional<int> value = {});
  int Maximum(std::optional<int> value = {});
  void Paint();
  // Class hooks. PreEvent answers -1 to let the class handle the event;
  // DrawTrack and DrawBar answer non-zero when they drew that part
  // themselves; AdjustRect may change the rectangle before drawing.
  virtual LRESULT PreEvent(int code, WPARAM wParam, LPARAM lParam) { return -1; }
  virtual int DrawTrack(PaintContext& context) { return 0; }
  virtual int DrawBar(PaintContext& context, const Gdiplus::RectF& barRect) { return 0; }
  virtual void AdjustRect(PaintContext& context, Gdiplus::RectF& rect) {}

  int position = 0;
  int minimum = 0;
  int maximum = 100;
  int vertical = 0;
  int spare = 0;
  Argb startColour = 0;
  Argb endColour = 0;
  Argb borderColour = 0;
  int rounded = 0;
  Argb trackColour = 0;
  int fillLength = 0;  // pixels of the filled part at the last paint
};

// Pixels of an inner length filled at a position (clamped into the range;
// an empty range fills nothing).
int ProgressFillLength(int position, int minimum, int maximum, float innerLength);

}  // namespace vb
