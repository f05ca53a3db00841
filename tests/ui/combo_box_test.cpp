// The combo box: drop-down size and placement, opening by click, Space and
// Enter, picking rows (the current one again too), closing without a pick,
// the item operations' index rules, the disabled look and the editable
// form. The drop-down is driven from OnDropDownShown, with the messages a
// user's mouse and keys would send to it.
#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/list_view.h"

namespace vb {
namespace {

const std::vector<std::string> kKinds = {"同花顺 - 主营概念", "同花顺 - 主营业务", "同花顺 - 概念题材", "东  财 - 主控成本"};

std::vector<std::string> Numbers(int n) {
  std::vector<std::string> items;
  for (int i = 1; i <= n; ++i) items.push_back(std::to_string(i));
  return items;
}

// Sends a click to the list row of an open drop-down.
void ClickRow(HWND popup, DuiListView* list, int row) {
  const float x = list->rect.X + list->rect.Width / 2;
  for (float y = list->rect.Y; y < list->rect.Y + list->rect.Height; y += 1) {
    if (list->HitTest(x, y, false) != row) continue;
    const LPARAM at = test::Point(int(x), int(y) + 2);
    SendMessageW(popup, WM_MOUSEMOVE, 0, at);
    SendMessageW(popup, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(popup, WM_LBUTTONUP, 0, at);
    return;
  }
  ADD_FAILURE() << "row " << row << " is not shown";
}

struct ComboFixture : test::HostFixture {
  explicit ComboFixture(std::vector<std::string> items, float y = 20) : test::HostFixture(400, 300) {
    combo.Create(window, {.x = 20, .y = y, .width = 170, .height = 24, .items = std::move(items)});
    combo.OnSelectionChanged([this](int index) { picks.push_back(index); });
    combo.OnDropDown([this] { ++opened; });
    combo.OnCloseUp([this] { ++closed; });
  }
  // Opens the drop-down with a click on the field; `drive` runs on the open list.
  void Open(std::function<void(HWND, DuiListView*)> drive) {
    combo.OnDropDownShown([this, drive](HWND popup, DuiListView* list) {
      GetWindowRect(popup, &placed);
      selectedAtOpen = list->SelectedRow();
      drive(popup, list);
    });
    Click(int(combo.rect.X + 10), int(combo.rect.Y + 10));
    EXPECT_FALSE(combo.dropped);
  }
  DuiComboBox combo;
  std::vector<int> picks;
  int opened = 0, closed = 0;
  RECT placed{};
  int selectedAtOpen = -1;
};

TEST(ComboBox, DropDownHeightAndPlacement) {
  const struct {
    int count, height;
  } heights[] = {{0, 130}, {1, 25}, {4, 82}, {6, 120}, {7, 130}, {20, 130}};
  for (const auto& h : heights) EXPECT_EQ(DropDownHeight(h.count, 19), h.height) << h.count;
  EXPECT_EQ(DropDownHeight(4, 20), 86);  // a taller font's rows all fit
  const WorkArea area{0, 0, 1024, 768};
  const Gdiplus::RectF field(20, 50, 170, 24);
  POINT p = DropDownPlace(RECT{100, 100, 500, 400}, field, 82, area);
  EXPECT_EQ(p.x, 120);
  EXPECT_EQ(p.y, 174);
  p = DropDownPlace(RECT{100, 680, 500, 760}, field, 82, area);  // would end below 768
  EXPECT_EQ(p.y, 680 + 50 - 82);                                 // ends at the field's top

  // Real drop-downs: 4 items fit, 20 scroll.
  ComboFixture four(kKinds);
  int rowHeight = 0;
  bool fourFit = false;
  four.Open([&](HWND popup, DuiListView* list) {
    rowHeight = list->RowHeight();
    fourFit = !list->VerticalBarShown() && list->LastVisible() == 4;
    PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  RECT host{};
  GetWindowRect(four.window, &host);
  EXPECT_EQ(four.placed.bottom - four.placed.top, DropDownHeight(4, rowHeight));
  EXPECT_TRUE(fourFit);
  EXPECT_EQ(four.placed.right - four.placed.left, 170);
  EXPECT_EQ(four.placed.left, host.left + 20);
  EXPECT_EQ(four.placed.top, host.top + 20 + 24);
  ComboFixture twenty(Numbers(20));
  bool scrolls = false;
  twenty.Open([&](HWND popup, DuiListView* list) {
    scrolls = list->VerticalBarShown() && list->LastVisible() < 20;
    PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  EXPECT_EQ(twenty.placed.bottom - twenty.placed.top, 130);
  EXPECT_TRUE(scrolls);
}

TEST(ComboBox, OpensUpwardsNearTheBottomOfTheWorkArea) {
  WorkArea area;
  GetWorkArea(area);
  ComboFixture f(kKinds, 250);
  SetWindowPos(f.window, nullptr, 100, area.top + area.height - 290, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  f.Open([](HWND popup, DuiListView*) { PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0); });
  RECT host{};
  GetWindowRect(f.window, &host);
  EXPECT_EQ(f.placed.bottom, host.top + 250);  // ends at the field's top edge
  EXPECT_LT(f.placed.top, host.top + 250 - 80);
}

TEST(ComboBox, PickingARowMakesItCurrentAndRepickingCallsTheHandlerAgain) {
  ComboFixture f(kKinds);
  EXPECT_EQ(f.combo.Text(), kKinds[0]);
  f.Open([](HWND popup, DuiListView* list) { ClickRow(popup, list, 3); });
  EXPECT_EQ(f.selectedAtOpen, 1);  // the current text's row is selected at first
  EXPECT_EQ(f.combo.CurrentIndex(), 3);
  EXPECT_EQ(f.combo.Text(), kKinds[2]);
  EXPECT_EQ(f.picks, std::vector<int>{3});
  f.Open([](HWND popup, DuiListView* list) { ClickRow(popup, list, 3); });
  EXPECT_EQ(f.selectedAtOpen, 3);
  EXPECT_EQ(f.picks, (std::vector<int>{3, 3}));
  EXPECT_EQ(f.opened, 2);
  EXPECT_EQ(f.closed, 2);
}

TEST(ComboBox, EscapeAndDeactivationCloseWithoutAPick) {
  ComboFixture f(kKinds);
  f.combo.CurrentIndex(2);
  f.Open([](HWND popup, DuiListView*) { PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0); });
  HWND other = test::MakeWindow(50, 50);
  f.Open([other](HWND popup, DuiListView*) {
    PostMessageW(popup, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(other));
  });
  DestroyWindow(other);
  // An empty list still opens (130 high) and closes with no pick.
  f.combo.ClearItems();
  f.Open([](HWND popup, DuiListView*) { PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0); });
  EXPECT_EQ(f.placed.bottom - f.placed.top, 130);
  EXPECT_TRUE(f.picks.empty());
  EXPECT_EQ(f.combo.CurrentIndex(), 2);
  EXPECT_EQ(f.opened, 3);
  EXPECT_EQ(f.closed, 3);
}

TEST(ComboBox, SpaceAndEnterOpenItLikeAClickAndASecondPressIsIgnored) {
  ComboFixture f(kKinds);
  int shown = 0;
  f.combo.OnDropDownShown([&](HWND popup, DuiListView* list) {
    ++shown;
    // Pressing the field again while the list is open does nothing.
    f.Mouse(WM_LBUTTONDOWN, 30, 30, MK_LBUTTON);
    f.combo.DropDown();
    ClickRow(popup, list, 2);
  });
  f.host.SetFocusControl(&f.combo);
  for (WPARAM key : {WPARAM(VK_SPACE), WPARAM(VK_RETURN)}) SendMessageW(f.window, WM_KEYDOWN, key, 0);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(f.opened, 2);
  EXPECT_EQ(f.picks, (std::vector<int>{2, 2}));
  f.Mouse(WM_LBUTTONUP, 30, 30);
}

// The closed box and the keyboard: F4 and Alt+Down open it (Down alone
// does not), Up and Down step its choice without wrapping, each step
// telling the selection handler; a disabled box takes no key.
TEST(ComboBox, KeysOfTheClosedBoxOpenItAndStepItsChoice) {
  ComboFixture f(kKinds);
  int shown = 0;
  f.combo.OnDropDownShown([&](HWND popup, DuiListView*) {
    ++shown;
    PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  f.host.SetFocusControl(&f.combo);
  SendMessageW(f.window, WM_KEYDOWN, VK_F4, 0);
  EXPECT_EQ(shown, 1);
  SendMessageW(f.window, WM_SYSKEYDOWN, VK_DOWN, 1 << 29);  // Alt held
  EXPECT_EQ(shown, 2);
  EXPECT_FALSE(f.combo.dropped);
  const struct {
    WPARAM key;
    int index;
  } steps[] = {{VK_DOWN, 2}, {VK_DOWN, 3}, {VK_DOWN, 4}, {VK_DOWN, 4}, {VK_UP, 3}, {VK_UP, 2}, {VK_UP, 1}, {VK_UP, 1}};
  for (const auto& s : steps) {
    SendMessageW(f.window, WM_KEYDOWN, s.key, 0);
    EXPECT_EQ(f.combo.CurrentIndex(), s.index);
    EXPECT_EQ(f.combo.Text(), kKinds[size_t(s.index - 1)]);
  }
  EXPECT_EQ(shown, 2) << "the arrows alone open nothing";
  EXPECT_EQ(f.picks, (std::vector<int>{2, 3, 4, 3, 2, 1}));
  f.combo.Disabled(1);
  for (WPARAM key : {WPARAM(VK_DOWN), WPARAM(VK_F4)}) SendMessageW(f.window, WM_KEYDOWN, key, 0);
  EXPECT_EQ(f.combo.CurrentIndex(), 1);
  EXPECT_EQ(shown, 2);
}

// The drop-down without a mouse: the arrows move from the current row,
// Enter picks; Escape after moving picks nothing.
TEST(ComboBox, KeysInTheDropDownMoveAndEnterPicks) {
  ComboFixture f(Numbers(20));
  f.combo.CurrentIndex(3);
  auto keys = [](std::vector<int> pressed) {
    return [pressed](HWND popup, DuiListView*) {
      for (int k : pressed) PostMessageW(popup, WM_KEYDOWN, WPARAM(k), 0);
    };
  };
  f.Open(keys({VK_DOWN, VK_DOWN, VK_UP, VK_RETURN}));
  EXPECT_EQ(f.combo.CurrentIndex(), 4);
  f.Open(keys({VK_END, VK_RETURN}));
  EXPECT_EQ(f.combo.CurrentIndex(), 20);
  f.Open(keys({VK_HOME, VK_NEXT, VK_RETURN}));
  EXPECT_GT(f.combo.CurrentIndex(), 2);  // a page further than the first row
  EXPECT_LT(f.combo.CurrentIndex(), 20);
  const int before = f.combo.CurrentIndex();
  f.Open(keys({VK_HOME, VK_ESCAPE}));
  EXPECT_EQ(f.combo.CurrentIndex(), before);
  EXPECT_EQ(f.picks, (std::vector<int>{4, 20, before}));
}

TEST(ComboBox, ItemOperationsFollowTheIndexRules) {
  ComboFixture f({"a", "b", "c"});
  DuiComboBox& c = f.combo;
  EXPECT_EQ(c.ItemCount(), 3);
  EXPECT_EQ(c.CurrentIndex(9), 1);  // ignored
  EXPECT_EQ(c.CurrentIndex(2), 2);
  EXPECT_EQ(c.Text(), "b");
  // SetItemText: the current item's text shows at once, another's does not.
  EXPECT_EQ(c.SetItemText(2, "B"), 1);
  EXPECT_EQ(c.Text(), "B");
  EXPECT_EQ(c.SetItemText(3, "C"), 1);
  EXPECT_EQ(c.Text(), "B");
  EXPECT_EQ(c.SetItemText(4, "x"), 0);
  EXPECT_EQ(c.SetItemValue(0, 5), 0);
  EXPECT_EQ(c.SetItemValue(3, 7), 1);
  EXPECT_EQ(c.ItemValue(3), 7);
  EXPECT_EQ(c.ItemValue(4), 0);
  EXPECT_EQ(c.ItemText(0), "");
  // Insert before 1 .. count + 1 only; values stay parallel.
  c.InsertItem(0, "bad");
  c.InsertItem(5, "bad");
  c.InsertItem(4, "d", 4);
  c.InsertItem(1, "z", 9);
  EXPECT_EQ(c.items, (std::vector<std::string>{"z", "a", "B", "C", "d"}));
  EXPECT_EQ(c.values, (std::vector<int>{9, 0, 0, 7, 4}));
  // Removing below the current index keeps the index; removing the current
  // item steps back (at least to 1) and takes that item's text.
  c.CurrentIndex(3);
  EXPECT_EQ(c.RemoveItem(5), 1);
  EXPECT_EQ(c.CurrentIndex(), 3);
  EXPECT_EQ(c.RemoveItem(3), 1);
  EXPECT_EQ(c.CurrentIndex(), 2);
  EXPECT_EQ(c.Text(), "a");
  EXPECT_EQ(c.RemoveItem(7), 0);
  c.CurrentIndex(1);
  c.RemoveItem(1);
  EXPECT_EQ(c.CurrentIndex(), 1);
  EXPECT_EQ(c.Text(), "a");
  // ClearItems empties the text but keeps the index, which is then invalid.
  c.CurrentIndex(2);
  EXPECT_EQ(c.ClearItems(), "");
  EXPECT_EQ(c.Text(), "");
  EXPECT_EQ(c.CurrentIndex(), 2);
  EXPECT_FALSE(c.IsValidIndex(2));
  EXPECT_FALSE(c.IsValidIndex(1));
  EXPECT_EQ(c.RemoveItem(1), 0);
  c.AddItem("only", 3);
  EXPECT_EQ(c.RemoveItem(1), 1);  // the last item: nothing left to show
  EXPECT_EQ(c.Text(), "");
  EXPECT_EQ(c.EditInputMode(kEditInteger), 0);  // not editable
  EXPECT_EQ(c.EditHandle(), 0u);
}

TEST(ComboBox, DisabledTakesNoClicksAndIsDrawnAtHalfAlpha) {
  ComboFixture f(kKinds);
  const Gdiplus::Color enabled = f.host.backBuffer.Pixel(30, 32);
  f.combo.Disabled(1);
  const Gdiplus::Color disabled = f.host.backBuffer.Pixel(30, 32);
  EXPECT_NE(enabled.GetValue(), disabled.GetValue());
  f.Click(30, 30);
  f.host.SetFocusControl(&f.combo);  // refused: disabled
  SendMessageW(f.window, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(f.opened, 0);
  // The field's face shows half as strong over the window.
  const Gdiplus::Color skin = f.host.backgroundBuffer.Pixel(30, 32);
  EXPECT_LT(std::abs(int(disabled.GetR()) - int(skin.GetR())), std::abs(int(enabled.GetR()) - int(skin.GetR())));
}

TEST(ComboBox, EditableFormTypesIntoTheComboText) {
  test::HostFixture f;
  DuiComboBox c;
  c.Create(f.window, {.x = 20, .y = 20, .width = 170, .height = 24, .items = {"10", "20"}, .editable = 1});
  ASSERT_NE(c.EditHandle(), 0u);
  EXPECT_EQ(c.edit.Text(), "10");
  EXPECT_EQ(c.edit.rect.X, 22);
  EXPECT_EQ(c.edit.rect.Width, 170 - 24);
  f.host.SetFocusControl(&c);
  EXPECT_EQ(f.host.focusedControl, &c.edit);  // the focus goes on to the edit box
  EXPECT_EQ(c.EditInputMode(kEditInteger), kEditInteger);
  SendMessageW(f.window, WM_KEYDOWN, VK_END, 0);
  for (wchar_t ch : std::wstring(L"5x")) SendMessageW(f.window, WM_CHAR, ch, 0);
  EXPECT_EQ(c.Text(), "105");
  c.CurrentIndex(2);
  EXPECT_EQ(c.edit.Text(), "20");
}

}  // namespace
}  // namespace vb
