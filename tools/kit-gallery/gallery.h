// The kit gallery: a development window that shows one of everything the
// UI kit draws, so a screenshot shows the kit at a glance and a test can
// press its buttons through real window messages.
//
// BuildGallery attaches a host to a window (title bar with every button
// kind) and fills it with buttons in every state, live buttons with
// pictures and caption effects, glow buttons and labels with every
// gradient, border, alignment, trimming, wrap and effect. The gallery owns
// its controls; the window is the caller's.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/controls/button.h"
#include "ui/controls/glow_button.h"
#include "ui/controls/label.h"
#include "ui/host/host_window.h"

namespace vb::gallery {

inline constexpr int kWidth = 800;
inline constexpr int kHeight = 540;
// The skin colours the skin-colour button cycles through (COLORREF).
inline constexpr Colour kSkins[] = {0x00A86A2E, 0x00507A2E, 0x003A3AA0, 0x00606060};

struct Gallery {
  DuiHostWindow host;
  std::vector<std::unique_ptr<DuiControl>> controls;  // owned, in creation order
  DuiButton* counter = nullptr;       // not owned: counts its clicks
  DuiLabel* counterText = nullptr;    // not owned: shows the count
  DuiLabel* status = nullptr;         // not owned: the last thing that happened
  DuiLabel* changing = nullptr;       // not owned: text changes with transitions
  DuiButton* changer = nullptr;       // not owned: starts the next text change
  DuiGlowButton* glow = nullptr;      // not owned
  int clicks = 0;
  int skinIndex = 0;
  int changes = 0;
};

// Creates the gallery's top-level window (hidden, kit window class).
HWND CreateGalleryWindow();
// Attaches the host and builds every control; null when attaching fails.
// With `layered` false the window has no alpha: a plain blit, corners cut
// by the window region, no shadow.
std::unique_ptr<Gallery> BuildGallery(HWND window, bool layered = true);

}  // namespace vb::gallery
