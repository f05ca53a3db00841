// The kit gallery driven through real window messages: posted mouse and
// key messages go through the message queue to the host, and the results
// are read from the gallery's controls and the host's back buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/ui/ui_test_support.h"
#include "tools/kit-gallery/gallery.h"
#include "tools/kit-gallery/page_scroll.h"
#include "tools/kit-gallery/page_input.h"
#include "tools/kit-gallery/page_list.h"
#include "tools/kit-gallery/page_dialogs.h"
#include "ui/dialogs/blur_mask.h"
#include "ui/host/popup.h"
#include "ui/controls/list_view.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/system_button.h"

namespace vb {
namespace {

class GalleryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = gallery::CreateGalleryWindow();
    ASSERT_NE(window, nullptr);
    g = gallery::BuildGallery(window);
    ASSERT_TRUE(g);
  }
  void TearDown() override {
    DestroyWindow(window);
    test::Pump();
  }
  void Post(UINT message, const Gdiplus::RectF& r, WPARAM wParam = 0) {
    PostMessageW(window, message, wParam, test::Point(int(r.X + r.Width / 2), int(r.Y + r.Height / 2)));
  }
  void Click(const Gdiplus::RectF& r) {
    Post(WM_MOUSEMOVE, r);
    Post(WM_LBUTTONDOWN, r, MK_LBUTTON);
    Post(WM_LBUTTONUP, r);
    test::Pump(10);
  }
  Gdiplus::Color Pixel(int x, int y) { return g->host.backBuffer.Pixel(x, y); }
  // Clicks the tab of the page whose state is a T; its state, or null.
  template <class T>
  T* OpenPage() {
    T* state = gallery::FindPage<T>(*g);
    for (size_t i = 0; i < g->pages.size(); ++i) {
      if (state && g->pages[i].state.get() == state) Click(g->tabs[i]->rect);
    }
    return state;
  }
  bool Settled() { return g->host.paintingSuspended == 0; }

  HWND window = nullptr;
  std::unique_ptr<gallery::Gallery> g;
};

// Runs `onBox` once on the next message box that is up and drawn (from a
// timer, inside the box's own loop).
struct BoxWatch {
  explicit BoxWatch(std::function<void(HWND)> f) {
    action = std::move(f);
    timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
      EnumThreadWindows(GetCurrentThreadId(), [](HWND w, LPARAM) -> BOOL {
        const bool box = reinterpret_cast<intptr_t>(GetPropW(w, kPopupKindProperty)) == kPopupMessageBox;
        DuiHostWindow* host = HostOf(w);
        if (!box || !action || !IsWindowVisible(w) || !host || host->paintingSuspended) return TRUE;
        auto run = std::move(action);
        action = nullptr;
        run(w);
        return FALSE;
      }, 0);
    });
  }
  ~BoxWatch() {
    KillTimer(nullptr, timer);
    action = nullptr;
  }
  static inline std::function<void(HWND)> action;
  UINT_PTR timer = 0;
};

TEST_F(GalleryTest, TheDialogsPageOpensMessageBoxesAndMasks) {
  auto* s = OpenPage<gallery::DialogsPageState>();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->boxButtons.size(), gallery::DialogSamples().size());
  {
    // "确认 取消": Enter on the default button, the rightmost "取消".
    HWND seen = nullptr;
    BoxWatch watch([&](HWND box) {
      seen = box;
      SendMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
    });
    Click(s->boxButtons[1]->rect);
    ASSERT_TRUE(test::PumpUntil([&] { return s->lastResult != -1; }));
    EXPECT_NE(seen, nullptr);
    EXPECT_FALSE(IsWindow(seen));
  }
  EXPECT_EQ(s->lastResult, kResultCancel);
  EXPECT_EQ(s->result->Text(), "上一个消息框返回 1（取消）");

  // Every mask stays while the box over it is up and goes with it.
  for (size_t i = 0; i < s->maskButtons.size(); ++i) {
    SCOPED_TRACE("mask button " + std::to_string(i));
    std::vector<HWND> masks;
    HWND hole = nullptr, holeProperty = nullptr;
    BoxWatch watch([&](HWND box) {
      masks = MaskList();
      hole = s->hole;
      if (!masks.empty()) holeProperty = static_cast<HWND>(GetPropW(masks[0], L"RevorMask_Rgn"));
      SendMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    Click(s->maskButtons[i]->rect);
    ASSERT_TRUE(test::PumpUntil([&] { return !masks.empty() && MaskList().empty(); }));
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_FALSE(IsWindow(masks[0]));
    if (i == s->maskButtons.size() - 1) {
      EXPECT_NE(hole, nullptr);
      EXPECT_EQ(holeProperty, hole);
      EXPECT_FALSE(IsWindow(hole));
    }
  }
  EXPECT_EQ(g->host.closeAnimation, 2);
}

TEST_F(GalleryTest, ShowsEveryTitleBarButtonAndTheGlowLight) {
  // Close, maximise, minimise and the four program buttons, right to left.
  ASSERT_EQ(g->host.titleButtons.size(), 7u);
  float x = float(gallery::kWidth - 5 - 12);
  for (auto& b : g->host.titleButtons) {
    x -= 28;
    EXPECT_FLOAT_EQ(b->rect.X, x);
  }
  EXPECT_EQ(g->host.titleLabel->Text(), "Vellbrook 界面组件一览");
  // The focused glow button's light runs on its timer.
  DuiGlowButton* focused = nullptr;
  for (auto& c : g->controls) {
    if (c.get() == g->host.focusedControl) focused = static_cast<DuiGlowButton*>(c.get());
  }
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused->type, kTypeGlowButton);
  EXPECT_TRUE(focused->lightOn);
  const float startX = focused->lightX;
  ASSERT_TRUE(test::PumpUntil([&] { return focused->lightX != startX; }, 1500));
}

TEST_F(GalleryTest, ButtonsRespondToTheMouseAndTheKeyboard) {
  const Gdiplus::RectF r = g->counter->rect;
  const int px = int(r.X + 8), py = int(r.Y + r.Height - 6);
  const Gdiplus::Color before = Pixel(px, py);
  Click(r);
  EXPECT_EQ(g->clicks, 1);
  EXPECT_EQ(g->counterText->Text(), "1 次");
  EXPECT_EQ(g->status->Text(), "点击：计数(&C)");
  // After the hover fade the button shows its hot look: more skin at the bottom.
  // (A button's frame count drops back to 0 when its fade has finished.)
  ASSERT_TRUE(test::PumpUntil([&] { return g->counter->transitionFrames == 0 && g->counter->state == kStateHot; }));
  const Gdiplus::Color hot = Pixel(px, py);
  EXPECT_LT(hot.GetR(), before.GetR());
  // Alt+C clicks it too.
  PostMessageW(window, WM_SYSCHAR, 'c', 0);
  test::Pump(10);
  EXPECT_EQ(g->clicks, 2);
  // Leaving it brings the normal look back.
  PostMessageW(window, WM_MOUSEMOVE, 0, test::Point(760, 520));
  test::Pump(10);
  ASSERT_TRUE(test::PumpUntil([&] { return g->counter->state == kStateNormal && g->counter->transitionFrames == 0; }));
  EXPECT_NEAR(Pixel(px, py).GetR(), before.GetR(), 3);
}

TEST_F(GalleryTest, TheSkinButtonFadesInTheNextSkinColour) {
  DuiSystemButton* skin = nullptr;
  for (auto& b : g->host.titleButtons) {
    if (b->kind == kFlagSkinButton) skin = b.get();
  }
  ASSERT_NE(skin, nullptr);
  const Gdiplus::Color before = Pixel(760, 520);
  Click(skin->rect);
  EXPECT_EQ(g->skinIndex, 1);
  ASSERT_TRUE(test::PumpUntil([&] { return Settled(); }));
  const Colour expected = gallery::kSkins[1];
  const Gdiplus::Color after = Pixel(760, 520);
  EXPECT_NE(after.GetValue(), before.GetValue());
  EXPECT_NEAR(after.GetR(), int(expected & 255), 2);
  EXPECT_NEAR(after.GetG(), int((expected >> 8) & 255), 2);
  EXPECT_NEAR(after.GetB(), int((expected >> 16) & 255), 2);
  EXPECT_EQ(g->status->Text(), "换肤：第 2 种颜色");
}

TEST_F(GalleryTest, TextChangesRunTheirTransitionsAndTabMovesTheFocus) {
  Click(g->changer->rect);
  EXPECT_EQ(g->changing->Text(), "第 2 段文字");
  EXPECT_EQ(g->changing->TransitionKind(), kSlideDown);
  ASSERT_TRUE(test::PumpUntil([&] { return !g->changing->pendingTransition; }));
  // The changer took the focus by the click; Tab moves it on to the status
  // line's neighbour in the list, wrapping past the title bar to the first
  // focusable control.
  EXPECT_EQ(g->host.focusedControl, g->changer);
  PostMessageW(window, WM_KEYDOWN, VK_TAB, 0);
  test::Pump(10);
  ASSERT_NE(g->host.focusedControl, nullptr);
  EXPECT_NE(g->host.focusedControl, g->changer);
  EXPECT_EQ(g->host.focusedControl, g->host.rememberedControl);
  EXPECT_NE(g->host.focusedControl->type, kTypeSystemButton);
}

// The scale switch steps the whole gallery through the scales in turn: the
// window's size, the back buffer and every control's surface follow, and
// the mouse finds the switch where it is drawn at each scale.
TEST_F(GalleryTest, TheScaleSwitchDrawsTheGalleryAtEachScaleInTurn) {
  ASSERT_NE(g->scaleSwitch, nullptr);
  const std::vector<int> cycle(std::begin(gallery::kGalleryScales), std::end(gallery::kGalleryScales));
  auto next = [&](int dpi) {
    const auto at = std::find(cycle.begin(), cycle.end(), dpi);
    return (at == cycle.end() || at + 1 == cycle.end()) ? cycle.front() : at[1];
  };
  for (size_t step = 0; step < cycle.size(); ++step) {
    const DisplayScale before = g->host.scale;
    SCOPED_TRACE(before.dpi);
    // A click at the switch's physical place, while the test's screen
    // holds the window at that scale (at 200 % it is taller than 1024).
    const Gdiplus::RectF r = g->scaleSwitch->rect;
    RECT frame{};
    GetWindowRect(window, &frame);
    if (before.Pixels(r.Y + r.Height) <= frame.bottom - frame.top) {
      const LPARAM at = MAKELPARAM(before.Pixels(r.X + r.Width / 2), before.Pixels(r.Y + r.Height / 2));
      PostMessageW(window, WM_MOUSEMOVE, 0, at);
      PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
      PostMessageW(window, WM_LBUTTONUP, 0, at);
      test::Pump(10);
    } else {
      DuiControl::Deliver(g->scaleSwitch, kEventClicked);
    }
    const DisplayScale now = g->host.scale;
    ASSERT_EQ(now.dpi, next(before.dpi));
    GetWindowRect(window, &frame);
    if (now.Pixels(float(gallery::kHeight)) <= GetSystemMetrics(SM_CYSCREEN)) {
      EXPECT_EQ(frame.right - frame.left, now.Pixels(float(gallery::kWidth)));
      EXPECT_EQ(frame.bottom - frame.top, now.Pixels(float(gallery::kHeight)));
    }
    EXPECT_EQ(g->host.backBuffer.Width(), frame.right - frame.left);
    EXPECT_EQ(g->scaleSwitch->Caption(), "缩放 " + std::to_string(now.dpi * 100 / 96) + "%");
    for (const auto& c : g->controls) {
      if (!c->Created() || !c->surface || c->type == kTypeNoSurface) continue;
      EXPECT_EQ(c->surface->Width(), now.SurfaceLength(c->rect.Width)) << "control of type " << c->type;
    }
  }
}

TEST_F(GalleryTest, TabsShowOnePageAtATime) {
  ASSERT_EQ(g->tabs.size(), gallery::Pages().size());
  ASSERT_EQ(g->pages.size(), g->tabs.size());
  EXPECT_EQ(g->page, 0);
  for (int shown = int(g->tabs.size()) - 1; shown >= 0; --shown) {
    Click(g->tabs[shown]->rect);
    ASSERT_EQ(g->page, shown);
    for (int i = 0; i < int(g->pages.size()); ++i) {
      for (DuiControl* c : g->pages[i].controls) {
        EXPECT_EQ(c->Visible(), i == shown ? 1 : 0) << g->pages[i].title;
      }
      EXPECT_EQ(g->tabs[i]->TextColour(), i == shown ? 0xFAFFFFFFu : ToArgb(0, 210)) << g->pages[i].title;
    }
  }
  gallery::ShowPage(*g, int(g->pages.size()));  // out of range: nothing changes
  EXPECT_EQ(g->page, 0);
}

TEST_F(GalleryTest, ScrollPageDragsBarsAnimatesAndTogglesTheTrayIcon) {
  auto* s = OpenPage<gallery::ScrollPageState>();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->live->Visible());
  // Drag the live bar's thumb 60 pixels to the right: it reports on the way.
  const Gdiplus::RectF thumb(s->live->rect.X + s->live->thumbRect.X, s->live->rect.Y, s->live->thumbRect.Width, 10);
  Post(WM_MOUSEMOVE, thumb);
  Post(WM_LBUTTONDOWN, thumb, MK_LBUTTON);
  Post(WM_MOUSEMOVE, Gdiplus::RectF(thumb.X + 60, thumb.Y, thumb.Width, thumb.Height), MK_LBUTTON);
  Post(WM_LBUTTONUP, Gdiplus::RectF(thumb.X + 60, thumb.Y, thumb.Width, thumb.Height));
  test::Pump(10);
  EXPECT_EQ(s->reported[0], 60 * 100 / (320 - 243));  // track 320, thumb 243
  EXPECT_EQ(s->live->Position(), s->reported[0]);
  EXPECT_EQ(s->positions->Text(), "拖动时报告 77  ·  松开时报告 0  ·  垂直 0");
  // Holding the long bar's lower arrow steps it by 100 per repeat.
  const Gdiplus::RectF arrow(s->tall->rect.X, s->tall->rect.Y + s->tall->rect.Height - 9, 10, 9);
  Post(WM_MOUSEMOVE, arrow);
  Post(WM_LBUTTONDOWN, arrow, MK_LBUTTON);
  ASSERT_TRUE(test::PumpUntil([&] { return s->reported[2] >= 200; }));
  Post(WM_LBUTTONUP, arrow);
  test::Pump(10);
  EXPECT_EQ(s->reported[2] % 100, 0);
  EXPECT_EQ(s->tall->thumbLength, 30);

  // The progress bar and the picture animate on their timers.
  const int position = s->running->Position();
  const int frame = s->spinner->currentFrame;
  ASSERT_TRUE(test::PumpUntil([&] { return s->running->Position() != position && s->spinner->currentFrame != frame; }));
  EXPECT_EQ(s->percent->Text(), "已完成：" + std::to_string(s->running->Position()) + "%");
  Click(s->pause->rect);
  EXPECT_EQ(s->spinner->Playing(), 0);
  EXPECT_EQ(s->pause->Caption(), "播 放");

  // The tray button adds the icon and takes it away again.
  Click(s->trayButton->rect);
  EXPECT_TRUE(s->tray.Wanted());
  EXPECT_EQ(s->trayButton->Caption(), "移除托盘图标(&T)");
  SendMessageW(window, kTrayCallbackMessage, kTrayIconId, WM_RBUTTONUP);
  EXPECT_EQ(s->trayStatus->Text(), "托盘图标：右键");
  Click(s->trayButton->rect);
  EXPECT_FALSE(s->tray.Wanted());
  EXPECT_EQ(s->trayStatus->Text(), "已移除");

  // The row icon comes from the image list; the main window's list keeps no image.
  EXPECT_EQ(s->rowImages.Count(), 1);
  EXPECT_EQ(s->mainImages.Count(), 0);
  EXPECT_GT(test::PixelOf(s->rowIcon->bitmap, 8, 8) >> 24, 0u);
}

TEST_F(GalleryTest, ListPageShowsTheFullResultListAndAHotTrackingPicker) {
  auto* page = OpenPage<gallery::ListPageState>();
  ASSERT_NE(page, nullptr);
  DuiListView& results = *page->results;
  EXPECT_EQ(results.RowCount(), 10000);
  EXPECT_EQ(results.rect.Width, 780);
  EXPECT_EQ(results.rect.Height, 360);
  EXPECT_EQ(results.CellIcon(11, 5), 0);
  ASSERT_TRUE(test::PumpUntil([&] { return results.VerticalBar()->Visible() != 0; }));
  EXPECT_EQ(results.VerticalBar()->Maximum(), 10000 * results.RowHeight() - 356);
  // The background of the list in its last visible row, left of the text.
  const Gdiplus::Color bg = Pixel(int(results.rect.X) + 4, int(results.rect.Y + results.rect.Height) - 8);
  EXPECT_NEAR(bg.GetR(), 0x60, 6);
  // The picker selects what the mouse is over; a click shows the row.
  DuiListView& picker = *page->picker;
  const float h = float(picker.RowHeight());
  const Gdiplus::RectF second(picker.rect.X + 10, picker.rect.Y + 2 + h, 100, h);
  Click(second);
  EXPECT_EQ(picker.SelectedRow(), 2);
  EXPECT_EQ(page->picked->Text(), "选中：同花顺 - 主营业务");
}

TEST_F(GalleryTest, InputPageTheMenuButtonOpensTheMenuBelowItAndXChoosesExit) {
  auto* page = OpenPage<gallery::InputPageState>();
  ASSERT_NE(page, nullptr);
  RECT placed{};
  page->menu.SetPopupCallback([&](HWND w, int) {
    GetWindowRect(w, &placed);
    PostMessageW(w, WM_KEYDOWN, 'X', 0);
  });
  Click(page->menuButton->rect);
  EXPECT_EQ(page->menuChoices, 1);
  EXPECT_EQ(page->lastChoice, "退出");
  POINT corner{int(page->menuButton->rect.X), int(page->menuButton->rect.Y + page->menuButton->rect.Height)};
  ClientToScreen(window, &corner);
  EXPECT_EQ(placed.left, corner.x);
  EXPECT_EQ(placed.top, corner.y);
  EXPECT_EQ(placed.bottom - placed.top, 16 + 5 * 22 + 3);
}

TEST_F(GalleryTest, InputPageTypingIntoTheDecimalBoxKeepsOneDotAndReportsTheChange) {
  auto* page = OpenPage<gallery::InputPageState>();
  ASSERT_NE(page, nullptr);
  DuiEditBox* decimal = page->singleLine[kEditDecimal];
  Click(decimal->rect);
  EXPECT_EQ(g->host.focusedControl, decimal);
  for (wchar_t c : std::wstring(L".5x")) PostMessageW(window, WM_CHAR, c, 0);
  PostMessageW(window, WM_KEYDOWN, VK_HOME, 0);
  PostMessageW(window, WM_CHAR, L'-', 0);
  test::Pump(20);
  EXPECT_EQ(decimal->Text(), "-3.145");
  EXPECT_EQ(g->status->Text(), "编辑框：-3.145");
  // The read-only box takes the focus and the caret but no text.
  DuiEditBox* readOnly = page->multiLine[kEditReadOnly];
  Click(readOnly->rect);
  PostMessageW(window, WM_CHAR, L'a', 0);
  PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
  test::Pump(20);
  EXPECT_EQ(g->host.focusedControl, readOnly);
  EXPECT_EQ(readOnly->Text(), "只读\r\n不能修改");
}

TEST_F(GalleryTest, InputPagePickingADataKindEnablesTheDataNumber) {
  auto* page = OpenPage<gallery::InputPageState>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->kinds->Text(), "同花顺 - 主营概念");
  EXPECT_TRUE(page->numbers->Disabled());
  RECT list{};
  int rowHeight = 0;
  page->kinds->OnDropDownShown([&](HWND popup, DuiListView* l) {
    GetWindowRect(popup, &list);
    rowHeight = l->RowHeight();
    PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  Click(page->kinds->rect);
  EXPECT_EQ(list.bottom - list.top, 4 * rowHeight + 6);  // 82 with 19-pixel rows
  // Pick the fourth kind with the mouse on the open list.
  page->kinds->OnDropDownShown([](HWND popup, DuiListView* l) {
    const float x = l->rect.X + 20;
    for (float y = l->rect.Y; y < l->rect.Y + l->rect.Height; ++y) {
      if (l->HitTest(x, y, false) != 4) continue;
      SendMessageW(popup, WM_MOUSEMOVE, 0, test::Point(int(x), int(y) + 2));
      SendMessageW(popup, WM_LBUTTONDOWN, MK_LBUTTON, test::Point(int(x), int(y) + 2));
      SendMessageW(popup, WM_LBUTTONUP, 0, test::Point(int(x), int(y) + 2));
      return;
    }
  });
  Click(page->kinds->rect);
  EXPECT_EQ(page->kinds->CurrentIndex(), 4);
  EXPECT_FALSE(page->numbers->Disabled());
  EXPECT_EQ(g->status->Text(), "数据类型：东  财 - 主控成本");
  // The data numbers drop down 130 high, with their list scrolled by a bar.
  bool scrolls = false;
  page->numbers->OnDropDownShown([&](HWND popup, DuiListView* l) {
    GetWindowRect(popup, &list);
    scrolls = l->VerticalBarShown();
    PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  Click(page->numbers->rect);
  EXPECT_EQ(list.bottom - list.top, 130);
  EXPECT_TRUE(scrolls);
}

}  // namespace
}  // namespace vb
