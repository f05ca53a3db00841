// DuiPictureBox: the kit's picture control (type code 4).
//
// It shows a picture made from image bytes (PNG, GIF, JPEG, ...) or from
// an icon: stretched over the control, at its natural size centred or at
// the top-left corner, or nine-grid scaled, over an optional background
// colour and inside an optional border (the label border styles). A
// picture with several frames along the time dimension (an animated GIF)
// keeps reading from its encoded bytes and, while playing, shows one frame
// after the other: each paint draws the current frame and starts a timer on
// the host window (identifier: the control handle) for that frame's delay.
// SetPicture replaces the picture, optionally with a cross-fade or slide
// transition run by the control base. Every host window shows its small
// icon in one of these (CreateFromIcon).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/controls/control.h"
#include "ui/image.h"

namespace vb {

// Draw modes.
enum PictureDrawMode : int {
  kPictureStretched = 1,
  kPictureCentred = 2,
  kPictureTopLeft = 3,  // nine-grid scaled when margins are set
};

// Nine-grid margins of a picture, in its own pixels (all 0: none).
struct PictureMargins {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};

struct PictureCreateArgs {
  float x = 0, y = 0, width = 0, height = 0;  // host client pixels
  std::string picture;                        // image bytes, copied
  int playing = 1;                            // animate a multi-frame picture
  Argb backgroundColour = 0;                  // 0 none
  int fixZeroDelays = 0;                      // 1: frame delays of 0 count as 10
  std::optional<int> drawMode;                // PictureDrawMode, default stretched
  PictureMargins margins;                     // nine-grid margins (top-left mode)
  Argb border = 0;                            // as for labels
  std::optional<int> visible;
};

struct PictureFromIconArgs {
  float x = 0, y = 0, width = 0, height = 0;  // host client pixels
  HICON icon = nullptr;                       // not owned; copied into a bitmap
  Argb backgroundColour = 0;                  // 0 none
  std::optional<int> drawMode;                // PictureDrawMode, default stretched
  Argb border = 0;                            // as for labels
  std::optional<int> visible;
};

// How SetPicture shows the change; without a kind the picture just changes.
struct PictureChange {
  std::optional<int> transitionKind;  // TransitionKindCode
  std::optional<int> frames;          // default 5
  std::optional<int> interval;        // ms, default 60
  std::optional<bool> redraw;         // default true
};

// The icon as a 32-bit ARGB bitmap with its alpha channel, or null.
std::unique_ptr<Gdiplus::Bitmap> BitmapFromIcon(HICON icon);

// Frame delays of a decoded picture in hundredths of a second, one per
// frame (the frame-delay property); {10} when it has none.
std::vector<int> FrameDelays(Gdiplus::Image* image, bool fixZeroDelays);

class DuiPictureBox : public DuiControl {
 public:
  DuiPictureBox() = default;
  ~DuiPictureBox() override;

  LRESULT OnEvent(int code, WPARAM wParam, LPARAM lParam) override;
  ControlHandle Create(ControlParent parent, const PictureCreateArgs& args);
  ControlHandle CreateFromIcon(ControlParent parent, const PictureFromIconArgs& args);
  // Setting restarts at frame 1 and repaints.
  int Playing(std::optional<int> value = {});
  // Replaces the picture (decoded as in Create) and returns a copy of the
  // picture bytes now shown.
  std::string SetPicture(std::string bytes, const PictureChange& change = {});
  const std::string& PictureBytes() const { return pictureBytes; }
  Argb BackgroundColour(std::optional<Argb> value = {});
  Argb Border(std::optional<Argb> value = {});
  // Draws the current frame and, for a multi-frame picture that plays,
  // moves on to the next one and starts the timer for the frame drawn.
  void Paint();
  // The picture drawn: the multi-frame image or the still bitmap.
  Gdiplus::Image* Picture() const;

  std::string pictureBytes;                // copy of the encoded picture
  std::unique_ptr<Gdiplus::Bitmap> image;  // owned: a still picture (one frame, icons)
  StreamImage frames;                      // owned: a multi-frame picture with its stream
  int playing = 0;
  Argb border = 0;
  int currentFrame = 1;                    // 1-based: the frame the next paint draws
  int frameCount = 0;                      // at least 1 with a picture
  Argb backgroundColour = 0;
  std::vector<int> frameDelays;            // hundredths of a second, one per frame
  int drawMode = kPictureStretched;
  int fixZeroDelays = 0;
  PictureMargins margins;
  int transition = -1;                     // kind of the running picture change, -1 none
  int timerPeriod = 0;                     // ms of the running frame timer, 0 none

 private:
  void LoadPicture(std::string bytes);
  void ReleasePicture();
  void StopTimer();
};

}  // namespace vb
