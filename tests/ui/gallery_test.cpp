// The kit gallery driven through real window messages: posted mouse and
// key messages go through the message queue to the host, and the results
// are read from the gallery's controls and the host's back buffer.
#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"
#include "tools/kit-gallery/gallery.h"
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
  bool Settled() { return g->host.paintingSuspended == 0; }

  HWND window = nullptr;
  std::unique_ptr<gallery::Gallery> g;
};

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

}  // namespace
}  // namespace vb
