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
// close animations. Mouse, keyboard and focus routing live in
// host_input.cpp. Detaching happens on WM_DESTROY; a host can be attached
// again afterwards.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/controls/control.h"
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

// A host-level callback: (window, control, wParam, lParam, control type).
using HostCallback = std::function<void(HWND, DuiControl*, WPARAM, LPARAM, int)>;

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
  void ShowAnimated(int kind, std::optional<int> duration = {});
  void SetCloseAnimation(int kind) { closeAnimation = kind; }
  void SetCursor(uintptr_t cursor, bool isHandle);

  void SetBackgroundPainter(std::function<void(HWND, Gdiplus::Graphics&, int, int)> f) { onPaintBackground = std::move(f); }
  void SetMessageFilter(std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> f) { messageFilter = std::move(f); }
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
  int softEdges = 1;
  int closeAnimation = 0;
  int width = 0, height = 0;        // window size in pixels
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
  Colour shadowColour = kNoColour;  // kNoColour: black
  Colour skinColour = 0;            // COLORREF
  std::unique_ptr<Gdiplus::Bitmap> skinPicture;  // owned unless borrowed
  Gdiplus::Bitmap* borrowedSkin = nullptr;       // not owned: a skin source's picture
  HWND skinSourceWindow = nullptr;

  std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> messageFilter;
  std::function<void(HWND, Gdiplus::Graphics&, int, int)> onPaintBackground;
  std::function<void(HWND, int, int)> onResized;
  std::function<void()> onFrame;
  HostCallback onMouseDown, onMouseUp, onClicked, onDoubleClicked, onRightDown, onRightUp,
      onMouseLeave, onMouseEnter, onFocusGained, onFocusLost;

  // The skin picture in use (own or borrowed).
  Gdiplus::Bitmap* SkinPicture() const { return borrowedSkin ? borrowedSkin : skinPicture.get(); }

 private:
  friend class DuiControl;
  static LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static void CALLBACK FadeTimerProc(HWND window, UINT, UINT_PTR, DWORD);
  LRESULT PassOn(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnGetMinMaxInfo(LPARAM lParam);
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
  void RunCloseAnimation();
  void PresentSurface(const DibSurface& surface, int alpha, std::optional<Gdiplus::RectF> dirty = {});
  void MouseEnter(DuiControl* control, WPARAM wParam, LPARAM lParam);
  void ToggleMaximise();
  void CallHost(const HostCallback& f, DuiControl* control, WPARAM wParam, LPARAM lParam);
  void ForgetControl(DuiControl* control);

  // Ends a running skin fade-in (painting resumes, the old look goes).
  void EndFade();

  std::vector<Gdiplus::RectF> deferredRepaints;  // asked for while suspended
  std::unique_ptr<DibSurface> fadeSnapshot;      // old look during a fade-in
  int fadeAlpha = 0;
  // A show or close animation holds painting suspended; a size change ends
  // it there (its pictures have the old size) and resumes painting at once.
  bool animating = false;
  bool animationInterrupted = false;
  // A WM_CLOSE is running its close animation.
  bool closing = false;
};

}  // namespace vb
