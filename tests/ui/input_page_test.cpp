// The gallery's page of input controls driven through real window
// messages: the menu opened from its button, edit boxes and combo boxes.
#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"
#include "tools/kit-gallery/page_input.h"
#include "ui/controls/list_view.h"

namespace vb {
namespace {

// Drives the gallery's input page through messages sent or posted to a real window. SetUp makes
// the window, builds the gallery in it and shows the page that holds the input controls, so a test
// starts from a laid-out page. Click turns a control's rectangle into mouse messages. Tests that
// open a menu or a drop-down register a callback before the click; it measures the popup and
// finishes it from inside, so the checks after Click see the result.
class InputPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = gallery::CreateGalleryWindow();
    ASSERT_NE(window, nullptr);
    g = gallery::BuildGallery(window);
    ASSERT_TRUE(g);
    page = gallery::FindPage<gallery::InputPageState>(*g);
    ASSERT_NE(page, nullptr);
    // FindPage gives the state but ShowPage wants an index, so the page is found again by
    // comparing pointers.
    for (int i = 0; i < int(g->pages.size()); ++i) {
      if (g->pages[i].state.get() == page) gallery::ShowPage(*g, i);
    }
  }
  // Runs before the members are destroyed, so the gallery still exists while its window goes away.
  void TearDown() override {
    DestroyWindow(window);
    test::Pump();
  }
  void Click(DuiControl* c) {
    // The middle of the control, cut to whole pixels. The move comes before the press so that the
    // control is entered first, as with a real mouse.
    const LPARAM at = test::Point(int(c->rect.X + c->rect.Width / 2), int(c->rect.Y + c->rect.Height / 2));
    SendMessageW(window, WM_MOUSEMOVE, 0, at);
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(window, WM_LBUTTONUP, 0, at);
  }

  HWND window = nullptr;
  std::unique_ptr<gallery::Gallery> g;
  // Points into a page state that g holds, so it is valid only as long as g.
  gallery::InputPageState* page = nullptr;
};

TEST_F(InputPageTest, TheMenuButtonOpensTheMenuBelowItAndXChoosesExit) {
  RECT placed{};
  page->menu.SetPopupCallback([&](HWND w, int) {
    GetWindowRect(w, &placed);
    // Posted, not sent: the key waits in the queue until the callback has returned and the menu
    // reads messages.
    PostMessageW(w, WM_KEYDOWN, 'X', 0);
  });
  Click(page->menuButton);
  EXPECT_EQ(page->menuChoices, 1);
  EXPECT_EQ(page->lastChoice, "退出");
  // The button's bottom left corner, turned into screen coordinates because GetWindowRect reports
  // those.
  POINT corner{int(page->menuButton->rect.X), int(page->menuButton->rect.Y + page->menuButton->rect.Height)};
  ClientToScreen(window, &corner);
  EXPECT_EQ(placed.left, corner.x);
  EXPECT_EQ(placed.top, corner.y);
  EXPECT_EQ(placed.bottom - placed.top, 16 + 4 * 22 + 3);
}

TEST_F(InputPageTest, TypingIntoTheDecimalBoxKeepsOneDotAndReportsTheChange) {
  DuiEditBox* decimal = page->singleLine[kEditDecimal];
  Click(decimal);
  EXPECT_EQ(g->host.focusedControl, decimal);
  // The second dot and the x are refused and the 5 goes in. Home then puts the minus in front,
  // which gives -3.145.
  for (wchar_t c : std::wstring(L".5x")) PostMessageW(window, WM_CHAR, c, 0);
  PostMessageW(window, WM_KEYDOWN, VK_HOME, 0);
  PostMessageW(window, WM_CHAR, L'-', 0);
  test::Pump(20);
  EXPECT_EQ(decimal->Text(), "-3.145");
  EXPECT_EQ(g->status->Text(), "编辑框：-3.145");
  // The read-only box takes the focus and the caret but no text.
  DuiEditBox* readOnly = page->multiLine[kEditReadOnly];
  Click(readOnly);
  PostMessageW(window, WM_CHAR, L'a', 0);
  PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
  test::Pump(20);
  EXPECT_EQ(g->host.focusedControl, readOnly);
  EXPECT_EQ(readOnly->Text(), "只读\r\n不能修改");
}

TEST_F(InputPageTest, PickingADataKindEnablesTheDataNumber) {
  EXPECT_EQ(page->kinds->Text(), "同花顺 - 主营概念");
  EXPECT_TRUE(page->numbers->Disabled());
  RECT list{};
  int rowHeight = 0;
  page->kinds->OnDropDownShown([&](HWND popup, DuiListView* l) {
    GetWindowRect(popup, &list);
    rowHeight = l->RowHeight();
    PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  Click(page->kinds);
  EXPECT_EQ(list.bottom - list.top, 4 * rowHeight + 6);  // 82 with 19-pixel rows
  // Pick the fourth kind with the mouse on the open list.
  page->kinds->OnDropDownShown([](HWND popup, DuiListView* l) {
    const float x = l->rect.X + 20;
    // Tries one pixel row after another until the hit test reports item 4, so no row height is
    // assumed. The mouse goes 2 pixels lower, off the row's edge, and the return prevents a second
    // click.
    for (float y = l->rect.Y; y < l->rect.Y + l->rect.Height; ++y) {
      if (l->HitTest(x, y, false) != 4) continue;
      SendMessageW(popup, WM_MOUSEMOVE, 0, test::Point(int(x), int(y) + 2));
      SendMessageW(popup, WM_LBUTTONDOWN, MK_LBUTTON, test::Point(int(x), int(y) + 2));
      SendMessageW(popup, WM_LBUTTONUP, 0, test::Point(int(x), int(y) + 2));
      return;
    }
  });
  Click(page->kinds);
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
  Click(page->numbers);
  EXPECT_EQ(list.bottom - list.top, 130);
  EXPECT_TRUE(scrolls);
}

}  // namespace
}  // namespace vb
