// The gallery page of scroll bars, progress bars, pictures, the image list
// and the notification-area icon: both scroll bars (one that reports while
// dragging, one that reports on release and never hides its track, a long
// vertical one), progress bars in the main window's rounded style (one
// animated), square and vertical, an animated picture that can be paused,
// the program icon in every draw mode and border, a picture change with a
// slide, the image-list row icon of the list view, and a button that adds
// and removes a tray icon.
#pragma once

#include <memory>

#include "tools/kit-gallery/gallery.h"
#include "ui/controls/image_list.h"
#include "ui/controls/picture_box.h"
#include "ui/controls/progress_bar.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/tray_icon.h"

namespace vb::gallery {

struct ScrollPageState : PageState {
  ~ScrollPageState() override;

  DuiScrollBar* live = nullptr;       // not owned: horizontal, reports while dragging
  DuiScrollBar* onRelease = nullptr;  // not owned: horizontal, track always shown, reports on release
  DuiScrollBar* tall = nullptr;       // not owned: vertical, maximum 20000 (30-pixel thumb)
  DuiLabel* positions = nullptr;      // not owned: the three reported positions
  int reported[3] = {0, 0, 0};        // last position each bar reported
  DuiProgressBar* running = nullptr;  // not owned: animated, the main window's look
  DuiLabel* percent = nullptr;        // not owned: "已完成：n%"
  DuiPictureBox* spinner = nullptr;   // not owned: animated GIF
  DuiButton* pause = nullptr;         // not owned: pauses and plays the spinner
  DuiPictureBox* changing = nullptr;  // not owned: slides between two pictures
  DuiButton* change = nullptr;        // not owned
  int changes = 0;
  DuiImageList rowImages;             // 16 x 16, the program icon
  DuiImageList mainImages;            // the main window's 77 x 10 list (its 57 x 22 bitmap adds none)
  DuiPictureBox* rowIcon = nullptr;   // not owned: image 0 of rowImages
  DuiTrayIcon tray;
  DuiButton* trayButton = nullptr;    // not owned: adds or removes the tray icon
  DuiLabel* trayStatus = nullptr;     // not owned
  HWND window = nullptr;              // not owned: the gallery window (animation timer)
  int tick = 0;                       // animation steps so far
};

// 40 x 40 animated GIF: eight dots round a circle, one lit per frame.
std::string SpinnerGif();

std::unique_ptr<PageState> BuildScrollPage(Gallery& g, HWND window);

}  // namespace vb::gallery
