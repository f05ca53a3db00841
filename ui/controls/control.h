// DuiControl: the base of every control of the kit.
//
// A control is not a window. It lives in the control tree of one
// DuiHostWindow (ui/host/host_window.h), owns an off-screen 32-bit ARGB
// bitmap of its own size into which its class paints, and is composited by
// the host into the host's back buffer. Controls reach their host through
// the kit's window messages 10240 to 10258; the host delivers events to a
// control's class (the virtual OnEvent) and then to the first handler the
// program registered for the event code.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/display_scale.h"
#include "ui/gdiplus.h"
#include "ui/kit.h"
#include "ui/surface.h"

namespace vb {

class DuiControl;
class DuiHostWindow;

using ControlHandle = uintptr_t;

// Control events. Window-message numbers pass through unchanged (256 key
// down, 513 left button down, 515 double click for handlers, ...).
enum ControlEvent : int {
  kEventCreated = 1,
  kEventDestroyed = 2,
  kEventPaint = 15,
  kEventTimer = 275,  // WM_TIMER whose identifier is the control
  kEventFocusGained = 10240,
  kEventFocusLost = 10241,
  kEventMouseEnter = 10242,
  kEventMouseLeave = 10243,
  kEventClicked = 10244,
  kEventResized = 10245,
  kEventHidden = 10246,
  kEventShown = 10247,
  kEventDrawTransitionFrame = 10248,
  kEventMayPress = 10250,
  kEventDisabledLook = 10254,
  kEventMoved = 10257,
  kEventHasFocus = 10260,
  kEventOpacityChanged = 10261,
  kEventSkinRepainted = 10262,
  kEventTransitionStarted = 10263,
  kEventTransitionFinished = 10264,
};

// wParam of event 513 when the press is the second of a double click.
inline constexpr WPARAM kDoubleClickMark = 10086;

// Control type codes.
enum ControlType : int {
  kTypeSystemButton = 1,
  kTypeButton = 2,
  kTypeLabel = 3,
  kTypePicture = 4,
  kTypeListView = 8,
  kTypeEditBox = 9,
  kTypeProgressBar = 12,
  kTypeComboBox = 15,
  kTypeScrollBar = 19,
  kTypeMenuItem = 20,
  kTypeNoSurface = 21,  // a control without its own surface (1 x 1 bitmap)
  kTypeGlowButton = 23,
};

// Transition kinds.
enum TransitionKindCode : int {
  kCrossFade = 0,
  kSlideDown = 1,
  kSlideUp = 2,
  kSlideRight = 3,
  kSlideLeft = 4,
};

// A registered event handler. `parent` is the control's parent control, or
// null for a top-level control.
using EventRoutine = std::function<void(DuiControl* parent, DuiControl* control, int code, WPARAM wParam,
                                        LPARAM lParam)>;

// Where a control is created: a window that has a host (top level) or a
// control of the same host (child).
struct ControlParent {
  HWND window = nullptr;
  DuiControl* control = nullptr;
  ControlParent(HWND w) : window(w) {}
  ControlParent(DuiControl* c) : control(c) {}
};

struct ControlCreateArgs {
  Gdiplus::RectF rect;              // host client pixels
  int type = 0;                     // ControlType
  std::optional<int> visible;       // default 1
  std::optional<int> focusable;     // default 1
  HCURSOR cursor = nullptr;         // not owned; none: the host cursor
  int systemCursor = 0;             // a system cursor number (IDC_...) to load instead
  int transitionInterval = 0;       // ms per frame
  int transitionFrames = 0;
  int transitionKind = kCrossFade;
};

struct MoveArgs {
  std::optional<float> x, y, width, height;  // missing parts keep their value
  std::optional<bool> redraw;                // default true
};

// What a class paints with between BeginPaint and EndPaint.
struct PaintContext {
  HWND window = nullptr;
  Gdiplus::Graphics* graphics = nullptr;  // not owned: the control's graphics
  Gdiplus::RectF rect;                    // the control's rectangle at (0, 0)
  bool transition = false;
  DuiHostWindow* host = nullptr;
  HDC windowDc = nullptr;                  // not owned
  HDC backDc = nullptr;                    // not owned
  Gdiplus::Graphics* backGraphics = nullptr;  // not owned
  Gdiplus::Bitmap* bitmap = nullptr;          // not owned: the control's bitmap
};

// lParam of event 10248: what a class needs to draw a transition frame.
struct TransitionFrameRecord {
  HDC backDc = nullptr;
  Gdiplus::Graphics* backGraphics = nullptr;
  HDC scratchDc = nullptr;
  Gdiplus::Graphics* scratchGraphics = nullptr;
  DibSurface* surface = nullptr;   // the new look
  DibSurface* snapshot = nullptr;  // the old look
  Gdiplus::RectF rect;
};

// A control object is owned by the program (or by the host for the title
// bar); Create() puts it into a host's tree and Destroy() takes it out
// again, after which it can be created anew. Its handle is a number that
// is never given twice in a process (posted events and timers of a
// destroyed control find nothing); it doubles as the identifier of its
// class timer (handle) and of its transition timer (handle + 1) on the
// host window.
class DuiControl {
 public:
  DuiControl() = default;
  virtual ~DuiControl();
  DuiControl(const DuiControl&) = delete;
  DuiControl& operator=(const DuiControl&) = delete;

  // The class's event routine; -1 means not handled.
  virtual LRESULT OnEvent(int code, WPARAM wParam, LPARAM lParam) { return -1; }

  // --- what every control offers: creation and destruction, place and
  // size, visibility, focus, tooltip, event handlers, opacity, transitions,
  // cursor, tag and z-order ---
  ControlHandle Create(ControlParent parent, const ControlCreateArgs& args);
  ControlHandle Handle() const { return handle; }
  HWND Window() const { return window; }
  DuiControl* Parent() const { return parent; }
  void SetParent(DuiControl* newParent);
  virtual void Destroy();
  Gdiplus::RectF Rect(std::optional<Gdiplus::RectF> move = {});
  int Visible(std::optional<int> value = {});
  int Disabled(std::optional<int> value = {});
  int Focusable(std::optional<int> value = {});
  int HasFocus();
  void Redraw();
  void InvalidateSelf();
  void Move(const MoveArgs& args);
  std::string Tooltip(std::optional<std::string> text = {}, bool showNow = false);
  void ShowTooltipText(const std::string& text);
  void SetEventHandler(int code, EventRoutine routine);
  DuiControl* Self() { return this; }
  int Opacity(std::optional<int> value = {}, std::optional<bool> redraw = {});
  int TransitionFrames(std::optional<int> frames = {}, std::optional<int> interval = {});
  int TransitionInterval(std::optional<int> value = {});
  int TransitionFrame() const { return transitionCounter; }
  // True from the paint that starts a transition until its last frame.
  bool TransitionRunning() const;
  int TransitionKind(std::optional<int> value = {});
  LRESULT SendEvent(int code, WPARAM wParam = 0, LPARAM lParam = 0);
  void PostEvent(int code, WPARAM wParam = 0, LPARAM lParam = 0);
  // Without isHandle the value is a system cursor number (IDC_...).
  HCURSOR Cursor(std::optional<uintptr_t> value = {}, bool isHandle = false);
  std::string Tag(std::optional<std::string> text = {});
  float Left(std::optional<float> value = {});
  float Top(std::optional<float> value = {});
  float Width(std::optional<float> value = {});
  float Height(std::optional<float> value = {});
  // Position 2 puts the control first in its list (drawn under the others);
  // anything else puts it last.
  void ZOrder(std::optional<int> position = {}, std::optional<bool> redraw = {});
  void Unlink();
  void HoldRedraw() { autoRedraw = 0; }
  void ResumeRedraw() { autoRedraw = 1; }
  virtual void TransitionTimer();
  // Called by the host once per display frame after the control asked for
  // it with DuiHostWindow::RequestFramePaint: a control that defers its
  // drawing paints what changed here.
  virtual void FramePaint() {}
  virtual void BeforePaint(PaintContext& context) {}
  // The host's display scale (1 before the control is created). The
  // control's rectangle and its drawing are in layout pixels; its surface
  // holds the physical pixels of that rectangle at this scale.
  DisplayScale Scale() const;
  // Makes the surface again at the host's scale and redraws it (after the
  // window moved to a display of another scale).
  void RemakeSurface();
  virtual void AfterPaint(PaintContext& context) {}

  // --- painting bracket of the control classes ---
  PaintContext BeginPaint(bool transition);
  void EndPaint(PaintContext& context);
  // The bracket as a scope: BeginPaint when made, EndPaint on every way
  // out. False when there is nothing to draw on (no surface yet).
  class PaintScope {
   public:
    PaintScope(DuiControl& control, bool transition) : control_(control), context(control.BeginPaint(transition)) {}
    ~PaintScope() { control_.EndPaint(context); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    explicit operator bool() const { return context.graphics != nullptr; }
    Gdiplus::Graphics& Graphics() const { return *context.graphics; }

   private:
    DuiControl& control_;  // not owned

   public:
    PaintContext context;
  };

  bool Created() const { return handle != 0; }
  // The live control behind a handle, or null when it was destroyed (a
  // control created again gets a new handle).
  static DuiControl* FromHandle(ControlHandle handle);
  // True while the control is created (checked before a pointer kept
  // across a call that may destroy it is used).
  static bool IsLive(const DuiControl* control);
  // Delivers an event to the class and then to the first matching handler;
  // 0 for no control or a destroyed one.
  static LRESULT Deliver(DuiControl* control, int code, WPARAM wParam = 0, LPARAM lParam = 0);
  // Composites a list of siblings (and their children) into the host's back
  // buffer within the clip rectangle.
  static void Composite(DuiHostWindow* host, DuiControl* first, const Gdiplus::RectF& clip);

  // --- the control record ---
  HWND window = nullptr;            // not owned: the host window
  ControlHandle handle = 0;         // 0 while not created
  DuiControl* parent = nullptr;     // not owned; null at top level
  int visible = 1;
  int disabled = 0;
  int focusable = 1;
  int autoRedraw = 1;
  HCURSOR cursor = nullptr;         // not owned (shared system cursors)
  std::vector<std::pair<int, EventRoutine>> handlers;  // registration order
  Gdiplus::RectF rect;              // host client pixels (not relative to the parent)
  std::string tooltip;              // UTF-8; empty: none
  std::string tag;                  // free text for the program
  int type = 0;                     // ControlType
  DuiControl* firstChild = nullptr;  // not owned
  DuiControl* lastChild = nullptr;   // not owned
  DuiControl* previous = nullptr;    // not owned: sibling drawn before
  DuiControl* next = nullptr;        // not owned: sibling drawn after
  int transitionCounter = 0;        // frame of the running transition, 0 when none
  // The control's own surface (Width x Height, premultiplied ARGB) and the
  // GDI+ bitmap and graphics on it; the host composites it with GDI.
  std::unique_ptr<DibSurface> surface;  // owned
  Gdiplus::Bitmap* bitmap = nullptr;      // not owned: surface's bitmap
  Gdiplus::Graphics* graphics = nullptr;  // not owned: surface's graphics
  DuiHostWindow* host = nullptr;    // not owned
  int opacity = 255;
  std::unique_ptr<DibSurface> snapshot;  // owned: the look before a transition
  int transitionInterval = 0;       // ms per frame; 0 disables transitions
  Gdiplus::RectF previousRect;      // before the last move
  int transitionFrames = 0;         // 0 disables transitions
  int transitionKind = kCrossFade;

 protected:
  // Asks the host to repaint the control's area now (mode 0, sent).
  void RepaintArea();
  // Redraws the bitmap and, when that cannot show it (hidden control),
  // repaints the area without it.
  void Repaint();

 private:
  void MakeSurface();
  void KillTransitionTimer();
  void AppendTo(DuiControl* newParent);
  void ShiftDescendants(float dx, float dy);
  static void CALLBACK TransitionTimerProc(HWND window, UINT, UINT_PTR id, DWORD);
};

}  // namespace vb
