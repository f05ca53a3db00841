// The kit gallery: a development window that shows one of everything the
// UI kit draws, so a screenshot shows the kit at a glance and a test can
// press its buttons through real window messages.
//
// BuildGallery attaches a host to a window (title bar with every button
// kind) and builds the gallery's pages, one after the other, with a row of
// page tabs along the bottom; one page shows at a time. The first page has
// buttons in every state, live buttons with pictures and caption effects,
// glow buttons and labels with every gradient, border, alignment, trimming,
// wrap and effect; the other pages are listed in gallery_pages.cpp, each
// built by its own file (page_*.cpp). The gallery owns its controls; the
// window is the caller's.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <utility>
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

// Text colour of labels on the gallery's skins.
inline constexpr Argb kWhiteText = 0xFAFFFFFF;

// Pages draw between the title bar and the tabs.
inline constexpr float kPageTop = 36;
inline constexpr float kPageBottom = 500;
inline constexpr float kTabTop = 508;

// What a page keeps for its handlers and the tests; a page's own struct
// derives from it.
struct PageState {
  virtual ~PageState() = default;
};

struct GalleryPage {
  std::string title;                   // UTF-8, the tab's caption
  std::vector<DuiControl*> controls;   // not owned: shown and hidden together
  std::unique_ptr<PageState> state;    // owned; null for a page without state
};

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
  std::vector<GalleryPage> pages;   // in tab order
  std::vector<DuiButton*> tabs;     // not owned: one per page
  DuiButton* scaleSwitch = nullptr;  // not owned: steps through kGalleryScales
  GalleryPage* building = nullptr;  // not owned: the page Add records on
  DuiControl* firstFocus = nullptr;  // not owned: focused when the gallery opens
  int page = 0;                     // the page shown, from 0
};

// Creates a control owned by the gallery and records it on the page being
// built, e.g. Add<DuiButton>(g)->Create(w, {...}).
//
// A page builder creates its controls with Add<T>, which records them on
// the page being built, inside the page area (kPageTop to kPageBottom), and
// may return a state object (a PageState) that its handlers and the tests
// reach through FindPage.
template <class T, class... Args>
T* Add(Gallery& g, Args&&... args) {
  auto control = std::make_unique<T>(std::forward<Args>(args)...);
  T* raw = control.get();
  g.controls.push_back(std::move(control));
  if (g.building) g.building->controls.push_back(raw);
  return raw;
}

// A page: its tab caption and the routine that builds it.
using PageBuilder = std::unique_ptr<PageState> (*)(Gallery& g, HWND window);
struct PageEntry {
  const char* title;  // UTF-8
  PageBuilder build;
};
// Every page, in tab order (gallery_pages.cpp).
std::span<const PageEntry> Pages();

// The first page: buttons, glow buttons and labels (gallery.cpp).
std::unique_ptr<PageState> BuildBasicsPage(Gallery& g, HWND window);

// A bold white section heading at `y` on the page being built.
DuiLabel* Heading(Gallery& g, HWND window, float y, const char* text, float x = 18);
// Shows the status line's text (the last thing that happened).
void SetStatus(Gallery& g, const std::string& text);

// Shows page `index` (from 0) and hides the others; out of range does nothing.
void ShowPage(Gallery& g, int index);

// The display scales the gallery's scale switch steps through, in dots per
// inch (100, 125, 150 and 200 %).
inline constexpr int kGalleryScales[] = {96, 120, 144, 192};
// Draws the gallery at `dpi` as it would be on a monitor of that scale
// (WM_DPICHANGED with its own size there; the top-left corner stays).
void SetGalleryScale(Gallery& g, int dpi);

// The state of the page whose state is a T; null when there is none.
template <class T>
T* FindPage(Gallery& g) {
  for (auto& page : g.pages) {
    if (auto* state = dynamic_cast<T*>(page.state.get())) return state;
  }
  return nullptr;
}

// Creates the gallery's top-level window (hidden, kit window class).
HWND CreateGalleryWindow();
// Attaches the host and builds every control; null when attaching fails.
// With `layered` false the window has no alpha: a plain blit, corners cut
// by the window region, no shadow.
std::unique_ptr<Gallery> BuildGallery(HWND window, bool layered = true);

}  // namespace vb::gallery
