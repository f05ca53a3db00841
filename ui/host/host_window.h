// DuiHostWindow: turns an ordinary top-level window into a skinned,
// borderless window whose whole surface the kit paints.
//
// Attach() subclasses the window (the host is found again through the
// window property "Ex_Wnd_Control"), hides the system frame and from then
// on the host owns the back buffer and its presentation (per-pixel-alpha
// layered window, or a plain blit for windows without alpha), the skin
// (colour or picture, rounded frame, border lines, shadow), the title bar
// (icon, title label, system buttons), the list of top-level controls
// (ui/controls/control.h), the repaint queue, the tooltip and the show and
// close animations, split by part over host_window.cpp (attaching, title
// bar, window procedure), host_skin.cpp, host_frames.cpp (repaints,
// presentation), host_animation.cpp and host_input.cpp (routing).
// Detaching happens on WM_DESTROY; a host can be attached again
// afterwards. Layout and physical pixels are told at the class.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/controls/control.h"
#include "ui/display_scale.h"
#include "ui/gdi_handles.h"
#include "ui/gdiplus.h"
#include "ui/kit.h"
#include "ui/surface.h"

namespace vb {

class DuiLabel;
class DuiPictureBox;
class DuiSystemButton;

// Kit messages that controls and popups send to a host window.
enum HostMessage : UINT {
  kMsgSetFocusControl = 10240,  // lParam: control handle
  kMsgSetAccelerator = 10251,   // wParam: control, lParam: character code
  kMsgPresent = 10253,
  kMsgInvalidate = 10256,       // wParam: mode, lParam: key of a rectangle block
  kMsgControlMoved = 10257,     // wParam: control, lParam: 1 to redraw
  kMsgDeliverEvent = 10258,     // wParam: control, lParam: key of an event block
};

// The event block of kMsgDeliverEvent.
struct EventBlock {
  int code = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// Payloads of kit messages travel as keys of blocks the kit keeps itself,
// never as raw pointers: a message from elsewhere with a stray lParam finds
// no block and is ignored. The host redeems (and so frees) each block once;
// blocks still waiting for a window go when the window is destroyed.
LPARAM IssueMessageBlock(HWND window, const EventBlock& block);
LPARAM IssueMessageBlock(HWND window, const Gdiplus::RectF& rect);
std::optional<EventBlock> RedeemEventBlock(LPARAM key);
std::optional<Gdiplus::RectF> RedeemRectBlock(LPARAM key);
// Blocks issued and not yet redeemed or freed.
size_t PendingMessageBlocks();

// Title-bar and frame flags.
enum HostFlag : int {
  kFlagIcon = 1,
  kFlagTitle = 2,
  kFlagClose = 4,
  kFlagMaximise = 8,
  kFlagMinimise = 16,
  kFlagButton32 = 32,
  kFlagSkinButton = 64,
  kFlagButton128 = 128,
  kFlagSettings = 256,
  kFlagShadow = 512,
  kFlagDefaultSet = 1024,
};

// Resize zones (the sizing-edge codes WMSZ_*), 0 for none.
int ResizeZoneAt(int x, int y, int width, int height);

// Optional arguments of Attach; missing ones take their defaults.
struct AttachArgs {
  std::optional<std::string> skinPicture;  // image bytes
  std::optional<Colour> skinColour;        // -1 (0xFFFFFFFF) means none
  std::optional<int> flags;                // HostFlag bits
  std::optional<int> windowAlpha;          // 0..255 layered, -1 not layered (default)
  std::optional<int> pictureLayout;        // 0 inner origin (default), 1 stretched, 2 centred
  std::optional<int> frameStyle;           // 0 square, 1 picture, other rounded (default 7)
  std::optional<int> resizable;            // default: the window had a sizing frame
  std::optional<int> draggable;            // default 1
  std::optional<int> softEdges;            // default 1
  std::optional<int> blur;                 // default: on for Windows 6.x
  std::optional<RECT> nineGridMargins;     // frame style 1
  HWND skinSourceWindow = nullptr;         // share another host's skin
};

inline constexpr Colour kNoColour = 0xFFFFFFFFu;

// Show animations (ShowAnimated).
enum ShowAnimationKind : int {
  kShowAtOnce = 0,
  kShowFade = 1,
  kShowWipeFromLeft = 3,
  kShowWipeFromRight = 4,
  kShowWipeFromTop = 5,
  kShowWipeFromBottom = 6,
  kShowGrow = 7,  // from the centre
};

// Close animations (SetCloseAnimation); kinds above 7 slide down as 6 does.
enum CloseAnimationKind : int {
  kCloseAtOnce = 0,
  kCloseFade = 1,
  kCloseSwell = 2,  // grows a little, then shrinks as it fades
  kCloseSlideLeft = 3,
  kCloseSlideRight = 4,
  kCloseSlideUp = 5,
  kCloseSlideDown = 6,
  kCloseShrink = 7,  // towards the centre
};

// Optional arguments of ShowAnimated.
struct ShowAnimationArgs {
  std::optional<int> duration;   // ms for kinds 1 and 3 to 6, default 200
  std::function<void()> onShown;  // runs once the window shows its full look
};

// A host-level callback: (window, control, wParam, lParam, control type).
using HostCallback = std::function<void(HWND, DuiControl*, WPARAM, LPARAM, int)>;

// What a host's message filter says of one message: handled (`didHandle`)
// with the window procedure's `result`, which the host returns at once, or
// not handled (kNotHandled), and the host goes on with the message as if
// there were no filter.
struct FilterResult {
  bool didHandle = false;
  LRESULT result = 0;
};
inline constexpr FilterResult kNotHandled{};
constexpr FilterResult Handled(LRESULT result) { return {.didHandle = true, .result = result}; }
using MessageFilter = std::function<FilterResult(HWND, UINT, WPARAM, LPARAM)>;

// A window is attached with its size in layout pixels (the 96-dpi numbers
// of the program's tables) and takes its physical size at the scale of its
// monitor (ui/display_scale.h); from then on the host's width, height,
// control rectangles and routed mouse positions are layout pixels, while
// the buffers, regions and presentation are physical. WM_DPICHANGED takes
// the suggested rectangle and makes every surface again at the new scale.
class DuiHostWindow {
 public:
  DuiHostWindow();
  virtual ~DuiHostWindow();
  DuiHostWindow(const DuiHostWindow&) = delete;
  DuiHostWindow& operator=(const DuiHostWindow&) = delete;

  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Queues a repaint: mode 0 appends, 2 puts it first, 1 repaints and
  // presents at once.
  void Invalidate(const Gdiplus::RectF& rect, int mode = 0);
  void ShowTooltip(DuiControl* control, const std::string& text);
  void FadeInStep();
  LRESULT OnSysChar(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnKeyDown(UINT message, WPARAM wParam, LPARAM lParam);
  void OnDestroy(HWND window);
  void OnSize(HWND window, WPARAM sizeType, LPARAM lParam);
  int SetAccelerator(DuiControl* control, int character);
  void OnMouse(UINT message, WPARAM wParam, LPARAM lParam);
  int OnResizeBorder(UINT message, LPARAM lParam);
  bool Attach(HWND window, const AttachArgs& args = {});
  int Draggable(std::optional<int> value = {});
  int FrameStyle(std::optional<int> value = {});
  // mode 0 presents at once, 1 fades the new look in, -1 neither.
  void SetSkin(std::optional<std::string> picture, std::optional<Colour> colour, int mode = 0,
               bool notifyControls = false);
  void LayoutTitleBar();
  void SetShadowColour(Colour colour);
  void SetFocusControl(DuiControl* control, bool remember = false);
  // A layered window gets the whole back buffer with the rectangle as its
  // dirty part; a window without alpha gets the rectangle blitted.
  void Present(std::optional<Gdiplus::RectF> rect = {});
  // Asks for the control's FramePaint() before the next presentation.
  void RequestFramePaint(DuiControl* control);
  // Asks for the frame callback before the next presentation.
  void RequestFrameCallback();
  // Runs at the start of a frame that asked for it (see RequestFrameCallback):
  // the place for changes that only need to be seen once per frame.
  void SetFrameCallback(std::function<void()> f) { onFrame = std::move(f); }
  // Runs the requested frame paints and presents what changed since the
  // last presentation, now.
  void FlushFrame();
  // Shows the window with an animation (ShowAnimationKind). It starts the
  // animation and returns; the steps run from the host's timer.
  void ShowAnimated(int kind, const ShowAnimationArgs& args = {});
  // The animation (CloseAnimationKind) a WM_CLOSE plays before the window
  // is hidden and the close goes on to its own procedure; it runs from the
  // timer like a show.
  void SetCloseAnimation(int kind) { closeAnimation = kind; }
  bool Animating() const { return animation != nullptr; }
  // A close animation runs: the window goes when it ends.
  bool ClosingAnimated() const { return animation && animation->closing; }
  void SetCursor(uintptr_t cursor, bool isHandle);

  void SetBackgroundPainter(std::function<void(HWND, Gdiplus::Graphics&, int, int)> f) { onPaintBackground = std::move(f); }
  void SetMessageFilter(MessageFilter f) { messageFilter = std::move(f); }
  void SetResizedCallback(std::function<void(HWND, int, int)> f) { onResized = std::move(f); }
  void SetMouseDownCallback(HostCallback f) { onMouseDown = std::move(f); }
  void SetMouseUpCallback(HostCallback f) { onMouseUp = std::move(f); }
  void SetClickedCallback(HostCallback f) { onClicked = std::move(f); }
  void SetDoubleClickedCallback(HostCallback f) { onDoubleClicked = std::move(f); }
  void SetRightDownCallback(HostCallback f) { onRightDown = std::move(f); }
  void SetRightUpCallback(HostCallback f) { onRightUp = std::move(f); }
  void SetMouseLeaveCallback(HostCallback f) { onMouseLeave = std::move(f); }
  void SetMouseEnterCallback(HostCallback f) { onMouseEnter = std::move(f); }
  void SetFocusGainedCallback(HostCallback f) { onFocusGained = std::move(f); }
  void SetFocusLostCallback(HostCallback f) { onFocusLost = std::move(f); }

  bool Attached() const { return window != nullptr; }
  // Repaints one rectangle of the back buffer (and presents it when asked).
  void RepaintRect(const Gdiplus::RectF& rect, bool present);
  // Suspends painting; Resume repaints what was asked for meanwhile.
  void SuspendPainting() { ++paintingSuspended; }
  void ResumePainting();
  // The control under a client point, or null.
  DuiControl* HitTest(float x, float y) const;
  bool Layered() const { return windowAlpha >= 0; }
  bool IsMaximised() const;

  // --- display scale (ui/display_scale.h) ---
  // The physical pixels a layout rectangle covers (whole pixels, outwards).
  RECT PixelRect(const Gdiplus::RectF& rect) const;
  // The window's size in physical pixels.
  int PixelWidth() const { return pixelWidth; }
  int PixelHeight() const { return pixelHeight; }
  // Sets a GDI+ clip from a region in physical pixels on a graphics that
  // draws in layout pixels.
  void SetDeviceClip(Gdiplus::Graphics& g, HRGN region) const;
  // A region of the window in physical pixels from layout edges (the
  // ellipse 0 for a rectangle one pixel short of the edges).
  UniqueRegion LayoutRegion(int left, int top, int right, int bottom, int ellipse) const;
  // A mouse message's client position in layout pixels.
  LPARAM LayoutPoint(LPARAM physical) const;

  // --- the host record ---
  HWND window = nullptr;            // not owned: the attached window
  WNDPROC previousProc = nullptr;   // the window procedure before attaching
  DuiControl* focusedControl = nullptr;     // not owned
  DuiControl* rememberedControl = nullptr;  // not owned: focused by Tab
  DuiControl* hotControl = nullptr;         // not owned
  DuiControl* pressedControl = nullptr;     // not owned
  bool capture = false;
  int paintingSuspended = 0;        // nesting count; painting runs at 0
  WindowDc windowDc;                // kept for the life of the attachment
  DibSurface backBuffer;            // what is presented
  DibSurface backgroundBuffer;      // the painted skin without controls
  DuiControl* firstControl = nullptr;  // not owned: list ends
  DuiControl* lastControl = nullptr;
  int flags = 0;                    // HostFlag bits
  UniqueWindow tooltipWindow;       // owned
  bool tooltipAdded = false;
  int frameStyle = 7;
  int windowAlpha = -1;
  int pictureLayout = 0;
  int resizable = 0;
  int draggable = 1;
  int softEdges = 1;                // picture layout 2: its edges fade into the skin colour
  int closeAnimation = 0;
  DisplayScale scale;               // of the window's monitor; 1 at 96 dpi
  int width = 0, height = 0;        // window size in layout pixels
  int pixelWidth = 0, pixelHeight = 0;  // window size in physical pixels
  UniqueRegion frameRegion;         // repaints are clipped to it
  bool blur = false;
  HCURSOR hostCursor = nullptr;     // not owned
  RECT nineGrid{};                  // frame style 1 insets
  bool mouseTracking = false;
  std::vector<std::pair<DuiControl*, int>> accelerators;  // (control, character)
  std::vector<std::unique_ptr<DuiSystemButton>> titleButtons;  // owned
  std::unique_ptr<DuiPictureBox> iconControl;                  // owned
  std::unique_ptr<DuiLabel> titleLabel;                        // owned
  std::deque<Gdiplus::RectF> repaintQueue;  // pending rectangles
  bool queueBusy = false;
  // Frame pacing: repaints are composited into the back buffer as they come,
  // but a layered window is presented at most once per kFrameInterval
  // (presenting costs milliseconds however small the change); what changes
  // within a frame is presented together when the frame is due, by the
  // next repaint after it or by the frame timer, so the last change always
  // shows. While the window thread shares its time with other work (a
  // collection run between its waits), `frameShare` below 1 also keeps a
  // frame from coming sooner than its own cost × (1 / frameShare - 1) after
  // the previous one, so frames take at most that share of the thread
  // whatever they cost on this system, though never more than
  // kLongestFrameInterval apart (the window still shows what goes on).
  static constexpr double kFrameInterval = 16.0;         // ms
  static constexpr double kLongestFrameInterval = 250.0;  // ms
  double frameShare = 1.0;                        // 0 < share <= 1; 1: frames only kFrameInterval apart
  double lastFrameCost = 0;                       // ms: the last frame's paints and presentation
  std::vector<ControlHandle> framePainters;       // controls waiting for FramePaint
  bool frameCallbackWanted = false;               // onFrame runs at the next frame
  std::optional<Gdiplus::RectF> pendingPresent;   // composited, not yet presented
  bool frameTimer = false;                        // the frame timer is running
  bool inFrame = false;                           // FlushFrame is running
  int64_t lastFrameTick = 0;                      // performance counter at the end of the last frame or presentation
  int presentCount = 0;                           // presentations of a layered window so far
  int animationFrames = 0;                        // frames the current or last animation presented
  Colour shadowColour = kNoColour;  // kNoColour: black
  Colour skinColour = 0;            // COLORREF
  std::unique_ptr<Gdiplus::Bitmap> skinPicture;  // owned unless borrowed
  Gdiplus::Bitmap* borrowedSkin = nullptr;       // not owned: a skin source's picture
  HWND skinSourceWindow = nullptr;

  MessageFilter messageFilter;
  std::function<void(HWND, Gdiplus::Graphics&, int, int)> onPaintBackground;
  std::function<void(HWND, int, int)> onResized;
  std::function<void()> onFrame;
  HostCallback onMouseDown, onMouseUp, onClicked, onDoubleClicked, onRightDown, onRightUp,
      onMouseLeave, onMouseEnter, onFocusGained, onFocusLost;

  // The skin picture in use (own or borrowed).
  Gdiplus::Bitmap* SkinPicture() const { return borrowedSkin ? borrowedSkin : skinPicture.get(); }

 private:
  friend class DuiControl;
  // A running show or close animation.
  struct Animation {
    bool closing = false;       // a close animation, else a show animation
    int kind = 0;               // the show or close kind
    int steps = 0;              // 10 to show; 15, or 20 for close kind 2
    int step = 0;               // the step presented last
    int duration = 200;         // ms: show kinds 1 and 3 to 6 take this long
    ULONGLONG start = 0;        // tick count when step 1 was presented
    int due = 0;                // ms after start when the next step is due
    DibSurface look;            // the window's look when the animation started
    DibSurface frame;           // the step being drawn
    bool madeLayered = false;   // the window is layered for the animation only
    bool interrupted = false;   // a size change: the pictures have the old size
    WPARAM closeWParam = 0;     // the WM_CLOSE that goes on at the end
    LPARAM closeLParam = 0;
    std::function<void()> onShown;
  };

  static LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static void CALLBACK FadeTimerProc(HWND window, UINT, UINT_PTR, DWORD);
  // Timers of the host itself; control timers use their handles, which
  // are never this small.
  static constexpr UINT_PTR kFadeTimerId = 1;   // steps a skin fade-in
  static constexpr UINT_PTR kFrameTimerId = 2;  // presents the last frame of a burst of repaints
  static constexpr UINT_PTR kAnimationTimerId = 3;  // steps a show or close animation
  LRESULT PassOn(UINT message, WPARAM wParam, LPARAM lParam);
  // The steps of WindowProc: the window's own messages, the frame's, the
  // mouse's, the keyboard's and timers', and the kit messages
  // (HostMessage); nullopt passes the message on.
  std::optional<LRESULT> OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnActivate(WPARAM wParam);
  void PaintFromBackBuffer();
  std::optional<LRESULT> OnFrameMessage(UINT message, WPARAM wParam, LPARAM lParam);
  std::optional<LRESULT> OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam);
  std::optional<LRESULT> OnKeyMessage(UINT message, WPARAM wParam, LPARAM lParam);
  std::optional<LRESULT> OnKitMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnGetMinMaxInfo(LPARAM lParam);
  // WM_DPICHANGED: the window takes the suggested rectangle and everything
  // is drawn again at the new scale.
  void OnDpiChanged(WPARAM wParam, LPARAM lParam);
  // Makes every control surface again at the current scale.
  void RescaleControls(DuiControl* first);
  void BuildTitleBar();
  void PaintSkin();
  void DrainQueue();
  // Presents now when a frame is due, else starts the frame timer.
  void ScheduleFrame();
  double MillisecondsSinceFrame() const;
  // The time from one presentation to the next frame (see frameShare).
  double FrameInterval() const;
  void CreateBuffers();
  void CreateTooltip();
  // Starts the close animation of a WM_CLOSE; false when there is none to
  // play (the close then goes on at once).
  bool StartCloseAnimation(WPARAM wParam, LPARAM lParam);
  void StartAnimation(std::unique_ptr<Animation> animation);
  // One timer tick: the next step, or the end after the last.
  void AnimationStep();
  // A size change: the animation ends at its next tick, painting resumes now.
  void InterruptAnimation();
  // Ends the running animation now: a show as at its end, a close given up.
  void StopAnimation();
  void FinishAnimation();
  void PresentSurface(const DibSurface& surface, int alpha, std::optional<Gdiplus::RectF> dirty = {});
  void MouseEnter(DuiControl* control, WPARAM wParam, LPARAM lParam);
  // The steps of SetSkin, in its order (host_skin.cpp).
  void TakeSkin(const std::optional<std::string>& picture, std::optional<Colour> colour);
  void SnapshotForFade();
  void PaintNineGridSkin(Gdiplus::Graphics& g, Gdiplus::Bitmap* pic);
  void PaintFramedSkin(Gdiplus::Graphics& g, Gdiplus::Bitmap* pic);
  void PaintFrameEdges(Gdiplus::Graphics& g);
  void KeepSkinBackground(Gdiplus::Graphics& g);
  void CompositeOnSkin(Gdiplus::Graphics& g, bool notifyControls);
  void EnableBlurBehind();
  // The steps of OnMouse: a message while a press holds the capture, and a
  // left press on `hit` (or on no control).
  void OnCapturedMouse(UINT message, WPARAM wParam, LPARAM lParam, float x, float y);
  void OnLeftButtonDown(DuiControl* hit, WPARAM wParam, LPARAM lParam, float y);
  void ToggleMaximise();
  void CallHost(const HostCallback& f, DuiControl* control, WPARAM wParam, LPARAM lParam);
  void ForgetControl(DuiControl* control);

  // Ends a running skin fade-in (painting resumes, the old look goes).
  void EndFade();

  std::vector<Gdiplus::RectF> deferredRepaints;  // asked for while suspended
  std::unique_ptr<DibSurface> fadeSnapshot;      // old look during a fade-in
  int fadeAlpha = 0;
  // The running show or close animation (host_animation.cpp); it holds
  // painting suspended while it runs.
  std::unique_ptr<Animation> animation;
};

}  // namespace vb
