// The main window at the display's scale. These cases run with the other
// window tests at 96 dpi and once more in a Wine prefix of 144 dpi, where
// every rectangle is the layout table's times 1.5.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "app/main_window_layout.h"
#include "collect/settings.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/list_view.h"
#include "ui/controls/system_button.h"
#include "ui/display_scale.h"

namespace vb {
namespace {

// Holds the main window to its layout table: where controls sit, what they paint, what the mouse
// finds, where a drop-down opens and how all of it follows a change of dpi. EveryPlace pairs
// controls with their kMainLayout entries, and most tests walk that list. A control's `rect` stays
// in layout units, while surfaces, window rectangles and mouse messages are in physical pixels, so
// each check converts through the host's scale before comparing.
struct Placed {
  const char* what;
  DuiControl* control;
  LayoutPlace place;
};

// Passes the previous hit back to FindControl to step through the system buttons, and gives null
// when none is of this kind. The cast relies on the search being limited to kTypeSystemButton.
DuiControl* TitleButton(MainWindow& w, int kind) {
  for (DuiControl* c = FindControl(w.Window(), nullptr, kTypeSystemButton); c;
       c = FindControl(w.Window(), c, kTypeSystemButton)) {
    if (static_cast<DuiSystemButton*>(c)->kind == kind) return c;
  }
  return nullptr;
}

// The pointers lead into `w`, so the list must not outlive the window. The title bar's buttons are
// searched for anew on each call and may be null.
std::vector<Placed> EveryPlace(MainWindow& w) {
  const MainWindowLayout& l = kMainLayout;
  return {{"kinds", &w.kindSelector, l.kindSelector},
          {"data numbers", &w.dataNumberSelector, l.dataNumberSelector},
          {"bar", &w.runProgressBar, l.runProgressBar},
          {"count", &w.countLabel, l.countLabel},
          {"percent", &w.percentLabel, l.percentLabel},
          {"list", &w.resultList, l.resultList},
          {"start", &w.startButton, l.startButton},
          {"export", &w.exportButton, l.exportButton},
          {"hint", &w.hintLabel, l.hintLabel},
          {"format", &w.formatLabel, l.formatLabel},
          {"close", TitleButton(w, kFlagClose), l.closeButton},
          {"minimise", TitleButton(w, kFlagMinimise), l.minimiseButton},
          {"skin", TitleButton(w, kFlagSkinButton), l.skinButton},
          {"settings", TitleButton(w, kFlagSettings), l.settingsButton}};
}

// IntersectRect returns zero for an empty intersection, so rectangles that merely share an edge,
// one ending at x = 100 and the next starting there, do not overlap.
bool Overlap(const RECT& a, const RECT& b) {
  RECT both{};
  return IntersectRect(&both, &a, &b) != 0;
}

// The drawn pixels of a control's surface (alpha above zero), or an empty
// rectangle.
RECT InkOf(const DibSurface& s) {
  // Starts inside out, so the first drawn pixel sets all four edges: a lone pixel at (3, 5) gives
  // {3, 5, 4, 6}, with right and bottom exclusive. A blank surface keeps left at its width and
  // right at 0, which callers detect by left < right failing.
  RECT ink{s.Width(), s.Height(), 0, 0};
  for (int y = 0; y < s.Height(); ++y) {
    for (int x = 0; x < s.Width(); ++x) {
      if ((s.PremultipliedPixel(x, y) >> 24) == 0) continue;
      ink = {std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y), std::max<LONG>(ink.right, x + 1),
             std::max<LONG>(ink.bottom, y + 1)};
    }
  }
  return ink;
}

class ScaledWindow : public testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so the tests can use the window without
  // checking it again.
  void SetUp() override { ASSERT_TRUE(window.Create({.show = false, .quitOnDestroy = false})); }

  // Must stay declared before `window`, which is constructed from it; members are destroyed in
  // reverse order, so the settings also go last.
  Settings settings;
  MainWindow window{settings};
};

TEST_F(ScaledWindow, EveryControlTakesItsLayoutPlaceTimesTheScale) {
  MainWindow& w = window;
  const DisplayScale s = w.host.scale;
  EXPECT_EQ(s, ScaleOfWindow(w.Window()));
  const float f = s.Factor();
  RECT frame{};
  GetWindowRect(w.Window(), &frame);
  EXPECT_NEAR(frame.right - frame.left, kMainLayout.width * f, 1);
  EXPECT_NEAR(frame.bottom - frame.top, kMainLayout.height * f, 1);
  EXPECT_EQ(w.host.backBuffer.Width(), frame.right - frame.left);

  const std::vector<Placed> places = EveryPlace(w);
  for (const Placed& p : places) {
    SCOPED_TRACE(p.what);
    ASSERT_NE(p.control, nullptr);
    // The control keeps its layout rectangle and covers it times the scale.
    const Gdiplus::RectF r = p.control->rect;
    EXPECT_EQ((std::array{r.X, r.Y, r.Width, r.Height}), (std::array{p.place.x, p.place.y, p.place.width, p.place.height}));
    const RECT px = w.host.PixelRect(r);
    // Scaled edges can fall between pixels, e.g. 25 * 1.5 = 37.5, so each edge may be one pixel
    // off.
    EXPECT_NEAR(px.left, p.place.x * f, 1);
    EXPECT_NEAR(px.top, p.place.y * f, 1);
    EXPECT_NEAR(px.right, (p.place.x + p.place.width) * f, 1);
    EXPECT_NEAR(px.bottom, (p.place.y + p.place.height) * f, 1);
    // Fatal because the lines below and the `drawn` lambda dereference the surface.
    ASSERT_TRUE(p.control->surface);
    EXPECT_NEAR(p.control->surface->Width(), p.place.width * f, 1);
    EXPECT_NEAR(p.control->surface->Height(), p.place.height * f, 1);
  }
  // Controls apart in the layout stay apart as drawn at the scale
  // (rounding never makes two of them overlap).
  auto drawn = [&](const DuiControl& c) {
    // Takes the size from the surface instead of scaling the right and bottom edges, so a surface
    // rounded up into its neighbour shows as an overlap.
    const LONG x = s.Pixels(c.rect.X), y = s.Pixels(c.rect.Y);
    return RECT{x, y, x + c.surface->Width(), y + c.surface->Height()};
  };
  auto layout = [](const DuiControl& c) {
    return RECT{LONG(c.rect.X), LONG(c.rect.Y), LONG(c.rect.X + c.rect.Width), LONG(c.rect.Y + c.rect.Height)};
  };
  for (size_t i = 0; i < places.size(); ++i) {
    for (size_t j = i + 1; j < places.size(); ++j) {
      const Placed& a = places[i];
      const Placed& b = places[j];
      // Compares the two answers instead of demanding no overlap, since a pair that overlaps in
      // the layout must still do so when drawn.
      EXPECT_EQ(Overlap(drawn(*a.control), drawn(*b.control)), Overlap(layout(*a.control), layout(*b.control)))
          << a.what << " and " << b.what;
    }
  }
}

TEST_F(ScaledWindow, TextsAreDrawnAtTheScaleAndNoneIsClipped) {
  MainWindow& w = window;
  const float f = w.host.scale.Factor();
  w.ShowNotes(true);
  const struct {
    const char* what;
    DuiControl* control;
  } texts[] = {{"title", w.host.titleLabel.get()}, {"hint", &w.hintLabel}, {"format", &w.formatLabel}};
  for (const auto& t : texts) {
    SCOPED_TRACE(t.what);
    ASSERT_TRUE(t.control && t.control->surface);
    const DibSurface& s = *t.control->surface;
    const RECT ink = InkOf(s);
    ASSERT_LT(ink.left, ink.right) << "nothing drawn";
    // Glyphs of the 12-pixel font are about 10 layout pixels tall.
    EXPECT_GE(ink.bottom - ink.top, 8 * f);
    EXPECT_LE(ink.bottom - ink.top, 16 * f);
    // Clear pixels remain at the end of the line and below it.
    EXPECT_LT(ink.right, s.Width() - 1);
    EXPECT_LT(ink.bottom, s.Height());
  }
  // The widest count ends inside its label at any scale.
  w.ShowNotes(false);
  w.ShowProgress(true);
  w.SetCountText("[99999/199998]");
  const RECT count = InkOf(*w.countLabel.surface);
  ASSERT_LT(count.left, count.right);
  // Ink in column 0 would suggest that the text was cut off at its left end.
  EXPECT_GT(count.left, 0);
  EXPECT_LT(count.right, w.countLabel.surface->Width());
}

TEST_F(ScaledWindow, TheMouseFindsEveryControlAtItsPhysicalPlace) {
  MainWindow& w = window;
  const DisplayScale s = w.host.scale;
  for (const Placed& p : EveryPlace(w)) {
    if (p.control->disabled || !p.control->visible || p.control->type == kTypeLabel) continue;
    SCOPED_TRACE(p.what);
    const POINT centre = p.place.Centre();
    // The message carries physical client coordinates, so the layout centre is scaled first.
    // Sending runs the window procedure before returning, so hotControl can be read at once.
    SendMessageW(w.Window(), WM_MOUSEMOVE, 0, MAKELPARAM(s.Pixels(float(centre.x)), s.Pixels(float(centre.y))));
    DuiControl* hot = w.host.hotControl;
    while (hot && hot->Parent()) hot = hot->Parent();  // the list's scroll bar counts as the list
    EXPECT_EQ(hot, p.control);
  }
  SendMessageW(w.Window(), WM_MOUSELEAVE, 0, 0);
}

TEST_F(ScaledWindow, TheKindDropDownOpensUnderItsFieldAtTheScale) {
  MainWindow& w = window;
  const DisplayScale s = w.host.scale;
  ShowWindow(w.Window(), SW_SHOWNOACTIVATE);
  RECT placed{}, frame{};
  int rowHeight = 0;
  GetWindowRect(w.Window(), &frame);
  // Measures the popup while it is open, because the checks follow only after DropDown returns.
  // Escape is posted, not sent, so it is handled from the message queue after this callback has
  // finished.
  w.kindSelector.OnDropDownShown([&](HWND popup, DuiListView* list) {
    GetWindowRect(popup, &placed);
    if (const DuiHostWindow* host = HostOf(popup)) {
      EXPECT_EQ(host->scale, s) << "the list takes its owner's scale";
    }
    rowHeight = list->RowHeight();
    PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  w.kindSelector.DropDown();
  const LayoutPlace& field = kMainLayout.kindSelector;
  EXPECT_EQ(placed.left, frame.left + s.Pixels(field.x));
  EXPECT_NEAR(placed.top, frame.top + (field.y + field.height) * s.Factor(), 1);
  EXPECT_EQ(placed.right - placed.left, s.Pixels(field.width));
  EXPECT_EQ(placed.bottom - placed.top, s.Pixels(float(DropDownHeight(4, rowHeight))));
  ShowWindow(w.Window(), SW_HIDE);
}

TEST_F(ScaledWindow, MovingToADisplayOfAnotherScaleDrawsEverythingAtThatScale) {
  MainWindow& w = window;
  const DisplayScale start = w.host.scale;
  RECT frame{};
  GetWindowRect(w.Window(), &frame);
  // Goes to twice the layout size, then down to 1.25 times, and finally back to the starting
  // scale.
  for (const int dpi : {192, 120, start.dpi}) {
    SCOPED_TRACE(dpi);
    const DisplayScale to{.dpi = dpi};
    const RECT suggested{frame.left, frame.top, frame.left + to.Pixels(float(kMainLayout.width)),
                         frame.top + to.Pixels(float(kMainLayout.height))};
    // Plays the system's part: WM_DPICHANGED carries the new dpi in both halves of wParam and a
    // pointer to the suggested window rectangle in lParam.
    SendMessageW(w.Window(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(w.host.scale, to);
    RECT now{};
    GetWindowRect(w.Window(), &now);
    EXPECT_EQ((std::array{now.left, now.top, now.right, now.bottom}),
              (std::array{suggested.left, suggested.top, suggested.right, suggested.bottom}));
    // The host's own size stays in layout units whatever the dpi; only the back buffer grows or
    // shrinks.
    EXPECT_EQ(w.host.width, kMainLayout.width);
    EXPECT_EQ(w.host.height, kMainLayout.height);
    EXPECT_EQ(w.host.backBuffer.Width(), suggested.right - suggested.left);
    // No control keeps a surface of the old scale.
    for (const Placed& p : EveryPlace(w)) {
      EXPECT_EQ(p.control->surface->Width(), to.SurfaceLength(p.place.width)) << p.what;
    }
    // The title label is not in EveryPlace's list, so it needs its own check.
    EXPECT_EQ(w.host.titleLabel->surface->Width(), to.SurfaceLength(w.host.titleLabel->rect.Width));
  }
}

}  // namespace
}  // namespace vb
