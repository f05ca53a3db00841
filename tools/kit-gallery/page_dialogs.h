// The gallery page of the message box and the blur mask: buttons that open
// a message box of every button set, with every icon, in the program's
// notice style and with long and many-line texts; and buttons that dim,
// blur and tint the gallery with a mask (the flat layered form too, and one
// that leaves a small window uncovered). A mask stays until the message box
// shown over it is closed. Below, a window skin with its picture centred,
// once with hard and once with soft edges.
#pragma once

#include <memory>
#include <string>

#include "tools/kit-gallery/gallery.h"
#include "ui/controls/picture_box.h"
#include "ui/dialogs/message_box.h"

namespace vb::gallery {

// One button of the page: its caption and what it opens.
struct DialogSample {
  const char* caption;  // UTF-8
  std::string text;     // UTF-8, the box's text
  MessageBoxArgs args;
};

struct DialogsPageState : PageState {
  ~DialogsPageState() override;

  std::vector<DuiButton*> boxButtons;   // not owned: one per message-box sample, in page order
  std::vector<DuiButton*> maskButtons;  // not owned: dim, blur, tint, layered, with a hole
  DuiLabel* result = nullptr;           // not owned: what the last box returned
  int lastResult = -1;                  // -1 before the first box
  HWND hole = nullptr;                  // owned: the small window a mask leaves uncovered, while shown
  std::unique_ptr<DuiHostWindow> holeHost;  // owned: the hole window's host
  std::unique_ptr<DuiLabel> holeLabel;      // owned: its text
  HWND lastMask = nullptr;              // not owned: the mask shown last (gone once removed)
  std::vector<DuiPictureBox*> skinSamples;  // not owned: a centred skin picture, hard and soft edged
};

// The message-box samples of the page, in button order.
std::vector<DialogSample> DialogSamples();

std::unique_ptr<PageState> BuildDialogsPage(Gallery& g, HWND window);

}  // namespace vb::gallery
