// The list view: layout and scroll bars, scrolling, rows and columns with
// their invalid-argument rules, selection, hot track and tooltips, and the
// pixels of drawn rows (incremental drawing must match a full drawing).
#include "ui/controls/list_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>

#include "tests/ui/ui_test_support.h"
#include "ui/controls/scroll_bar.h"

namespace vb {
namespace {

using test::HostFixture;
using ::testing::ElementsAre;

constexpr Argb kText = 0xFEECECEC;        // ToArgb(0xECECEC)
constexpr Argb kBackground = 0xFE606060;  // ToArgb(0x606060)

// A host with one list view at (10, 30).
struct ListFixture {
  explicit ListFixture(ListViewCreateArgs args = {}, int hostWidth = 800, int hostHeight = 455)
      : f(hostWidth, hostHeight, {.flags = 0, .windowAlpha = 250, .draggable = 0}) {
    args.x = args.x ? args.x : 10;
    args.y = args.y ? args.y : 30;
    args.width = args.width ? args.width : 780;
    args.height = args.height ? args.height : 360;
    EXPECT_TRUE(list.Create(f.window, args));
  }
  // Columns of the given widths, titled "1", "2", ...
  void Columns(std::initializer_list<int> widths) {
    int n = 0;
    for (int w : widths) list.InsertColumn(0, std::to_string(++n), {.width = w});
  }
  void Rows(int count) {
    for (int i = 0; i < count; ++i) list.AddRow({.text = "row " + std::to_string(list.RowCount() + 1)});
  }
  // The list's body pixel (x, y relative to the body) as it will show.
  Gdiplus::Color BodyPixel(int x, int y) {
    list.Flush();
    return list.surface->Pixel(int(list.BodyRect().X) + x, int(list.BodyRect().Y) + y);
  }
  void Move(int x, int y) { f.Mouse(WM_MOUSEMOVE, x, y); }

  HostFixture f;
  DuiListView list;
};

ListViewCreateArgs MainLook() {
  return {.headerHidden = 1, .gridFlags = kGridRows, .textColour = kText, .background = kBackground, .border = 1};
}

// An image list of one image of the size.
struct Icons {
  Icons(int w, int h) : list(ImageList_Create(w, h, ILC_COLOR32, 1, 0)) {}
  ~Icons() { ImageList_Destroy(list); }
  HIMAGELIST list;
};

int TextRowHeight(const DuiListView& list) {
  return int(list.Font()->GetHeight(list.graphics)) + 3;
}

TEST(ListViewLayout, RowAndHeaderHeightsFollowTheFontAndTheIcons) {
  const struct {
    int view;
    int headerHidden;
    int rowIconHeight;  // 0: no row icons
    int headerIconHeight;
  } cases[] = {
      {kListReport, 1, 0, 0}, {kListReport, 0, 0, 0}, {kListReport, 0, 10, 0},
      {kListReport, 0, 40, 40}, {kListPlain, 0, 0, 0}, {kListIcon, 0, 16, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "view " << c.view << " hidden " << c.headerHidden << " icons "
                                    << c.rowIconHeight << "/" << c.headerIconHeight);
    ListFixture l({.viewMode = c.view, .headerHidden = c.headerHidden});
    Icons rowIcons(12, std::max(1, c.rowIconHeight)), headerIcons(12, std::max(1, c.headerIconHeight));
    l.list.SetImageLists({}, c.headerIconHeight ? headerIcons.list : nullptr,
                         c.rowIconHeight ? rowIcons.list : nullptr);
    const int rh = TextRowHeight(l.list);
    const bool header = c.view == kListReport && !c.headerHidden;
    int headerHeight = 0;
    if (header) headerHeight = (c.headerIconHeight == 0 || rh > c.headerIconHeight) ? rh + 6 : c.headerIconHeight + 6;
    EXPECT_EQ(l.list.HeaderHidden(), header ? 0 : 1);
    EXPECT_EQ(l.list.BodyRect().Y, 2 + headerHeight);
    EXPECT_EQ(l.list.BodyRect().Height, 356 - headerHeight);
    EXPECT_EQ(l.list.BodyRect().Width, 776);
    int row = c.rowIconHeight && c.rowIconHeight >= rh ? c.rowIconHeight + 6 : rh + 3;
    if (c.view == kListIcon) row = rh + c.rowIconHeight + 8;
    EXPECT_EQ(l.list.RowHeight(), row);
    EXPECT_EQ(l.list.GridFlags(), c.view == kListReport ? 3 : 0);
  }
}

TEST(ListViewLayout, HorizontalBarWhenTheColumnsAreWiderThanTheBody) {
  ListFixture l(MainLook());
  l.Columns({400, 376});
  EXPECT_EQ(l.list.TotalWidth(), 776);
  EXPECT_FALSE(l.list.HorizontalBarShown());
  l.list.SetColumnWidth(2, 377);  // 777 > 776
  EXPECT_EQ(l.list.TotalWidth(), 777 + 12);
  EXPECT_TRUE(l.list.HorizontalBarShown());
  EXPECT_EQ(l.list.BodyInnerRect().Height, 346);
  test::Pump(40);
  EXPECT_TRUE(l.list.HorizontalBar()->Visible());
  EXPECT_EQ(l.list.HorizontalBar()->Maximum(), 789 - 776 - 2);
  l.list.RemoveColumn(1);
  EXPECT_EQ(l.list.TotalWidth(), 776);
  EXPECT_FALSE(l.list.HorizontalBarShown());
  test::Pump(40);
  EXPECT_FALSE(l.list.HorizontalBar()->Visible());
}

TEST(ListViewScrolling, WheelStepsThreeRowsAndStopsAtTheEnds) {
  ListFixture l(MainLook());
  l.Columns({776});
  l.Rows(100);
  const int h = l.list.RowHeight();
  const int end = 100 * h - 356;
  auto wheel = [&](int notches) {
    SendMessageW(l.f.window, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(notches * WHEEL_DELTA))), 0);
  };
  l.f.host.SetFocusControl(&l.list);  // the wheel goes to the focused control
  wheel(-1);
  EXPECT_EQ(l.list.ScrollY(), -3 * h);
  wheel(-2);  // one message, one step
  EXPECT_EQ(l.list.ScrollY(), -6 * h);
  wheel(1);
  EXPECT_EQ(l.list.ScrollY(), -3 * h);
  for (int i = 0; i < 50; ++i) wheel(-1);
  EXPECT_EQ(l.list.ScrollY(), -end);
  EXPECT_EQ(l.list.LastVisible(), 100);
  test::Pump(40);
  EXPECT_EQ(l.list.VerticalBar()->Position(), end);
  for (int i = 0; i < 50; ++i) wheel(1);
  EXPECT_EQ(l.list.ScrollY(), 0);
  EXPECT_EQ(l.list.FirstVisible(), 1);

  // In list mode a notch is one row; without a vertical bar nothing moves.
  ListFixture plain({.viewMode = kListPlain});
  plain.Columns({100});
  plain.Rows(3);
  plain.f.host.SetFocusControl(&plain.list);
  SendMessageW(plain.f.window, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(-WHEEL_DELTA))), 0);
  EXPECT_EQ(plain.list.ScrollY(), 0);
  plain.Rows(100);
  SendMessageW(plain.f.window, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(-WHEEL_DELTA))), 0);
  EXPECT_EQ(plain.list.ScrollY(), -plain.list.RowHeight());
}

TEST(ListViewScrolling, EnsureVisibleBringsTheRowToTheBottomEdge) {
  ListFixture l(MainLook());
  l.Columns({776});
  l.Rows(200);
  const int h = l.list.RowHeight();
  EXPECT_FALSE(l.list.EnsureVisible(0));
  EXPECT_FALSE(l.list.EnsureVisible(201));
  EXPECT_TRUE(l.list.EnsureVisible(5));  // within the first body height: no scrolling
  EXPECT_EQ(l.list.ScrollY(), 0);
  const struct {
    int row;
    int offset;  // -scroll y afterwards
  } cases[] = {
      {150, 150 * h - 356},  // below
      {140, 150 * h - 356},  // within: stays
      {20, 20 * h - 356},    // above
      {2, 0},                // above, in the first body height: the top shows
      {200, 200 * h - 356},  // the last row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_TRUE(l.list.EnsureVisible(c.row));
    EXPECT_EQ(-l.list.ScrollY(), c.offset);
    EXPECT_LE(l.list.FirstVisible(), c.row);
    EXPECT_GE(l.list.LastVisible(), c.row);
  }
}

TEST(ListViewScrolling, IconModeLaysTilesOutInLines) {
  ListFixture l({.width = 300, .height = 120, .viewMode = kListIcon});
  l.Columns({80});
  l.Rows(40);
  const int h = l.list.RowHeight(), cw = h + 20;
  const int perLine = 296 / cw;
  ASSERT_GE(perLine, 2);
  const int lines = (40 + perLine - 1) / perLine;
  EXPECT_EQ(l.list.ContentHeight(), lines * h);
  const Gdiplus::RectF tile = l.list.RowRect(perLine + 2);  // second line, second tile
  EXPECT_EQ(tile.X, cw);
  EXPECT_EQ(tile.Y, h);
  EXPECT_EQ(tile.Width, cw);
  EXPECT_EQ(l.list.RowAtOffset(float(2 * h + 1)), 2 * perLine + 1);
  EXPECT_EQ(l.list.RowAtOffset(-5), 1);
  ASSERT_TRUE(l.list.VerticalBarShown());
  EXPECT_TRUE(l.list.EnsureVisible(40));
  EXPECT_EQ(-l.list.ScrollY(), std::min((40 / perLine + 1) * h - 116, lines * h - 116));
  EXPECT_GE(l.list.LastVisible(), 40);
  // A hit on the second tile of the first visible line.
  l.list.EnsureVisible(1);
  int column = 0;
  EXPECT_EQ(l.list.HitTest(10 + 2 + float(cw) + 5, 30 + 2 + 5, true, &column), 2);
  EXPECT_EQ(column, 1);
}

TEST(ListViewRows, InvalidIndexesAreIgnored) {
  ListFixture l(MainLook());
  EXPECT_EQ(l.list.AddRow({.text = "x"}), 0);  // no columns: no row
  EXPECT_EQ(l.list.RowCount(), 0);
  l.Columns({50, 50});
  l.Rows(2);
  l.list.SetCellText(3, 1, "no row");
  l.list.SetCellText(1, 3, "no column");
  l.list.SetCellText(0, 1, "no row");
  EXPECT_EQ(l.list.CellText(1, 3), "");
  EXPECT_EQ(l.list.CellText(3), "");
  EXPECT_EQ(l.list.CellText(1), "row 1");
  EXPECT_EQ(l.list.CellIcon(1, 2), -1);
  EXPECT_EQ(l.list.CellIcon(9, 1), -1);
  EXPECT_EQ(l.list.RowValue(9), 0);
  EXPECT_EQ(l.list.RowState(9, kRowSelected), 0);
  EXPECT_FALSE(l.list.RemoveRow(3));
  EXPECT_EQ(l.list.ColumnTitle(3), "");
  EXPECT_EQ(l.list.ColumnWidth(0), 0);
  l.list.RemoveColumn(5);
  EXPECT_EQ(l.list.ColumnCount(), 2);
  l.list.InsertColumn(4, "too far");  // before 1 .. count + 1 only
  EXPECT_EQ(l.list.ColumnCount(), 2);
  EXPECT_EQ(l.list.SelectedRow(7), 0);
  EXPECT_FALSE(l.list.AddToSelection(1));  // single select
  EXPECT_EQ(l.list.AddRow({.position = 9, .text = "appended"}), 3);
  EXPECT_EQ(l.list.DataBlock().size(), size_t((2 - 1) * 8 + 36) * 3);
}

TEST(ListViewRows, InsertingAtAPositionMovesRowsAndSelection) {
  ListFixture l({.singleSelect = 0});
  l.Columns({60, 60});
  l.Rows(4);
  l.list.AddToSelection(2);
  l.list.AddToSelection(4);
  EXPECT_EQ(l.list.AddRow({.position = 2, .text = "new", .value = 7}), 2);
  EXPECT_EQ(l.list.CellText(3), "row 2");
  EXPECT_THAT(l.list.Selection(), ElementsAre(3, 5));
  EXPECT_TRUE(l.list.IsSelected(3));
  EXPECT_FALSE(l.list.IsSelected(2));
  EXPECT_EQ(l.list.FindValue({}, 7), 2);
  EXPECT_TRUE(l.list.RemoveRow(3));
  EXPECT_THAT(l.list.Selection(), ElementsAre(4));
  EXPECT_EQ(l.list.ContentHeight(), 4 * l.list.RowHeight());
  // Finding: exact by default, or a case-insensitive part, in one or all columns.
  l.list.SetCellText(4, 2, "Shanghai Bank");
  EXPECT_EQ(l.list.FindText("row 3"), 3);
  EXPECT_EQ(l.list.FindText("ROW"), 0);
  EXPECT_EQ(l.list.FindText("ROW", 2, false), 3);
  EXPECT_EQ(l.list.FindText("bank", {}, false, 2), 4);
  EXPECT_EQ(l.list.FindText("Shanghai Bank", {}, true, -1), 4);
  EXPECT_EQ(l.list.FindText("Shanghai Bank", {}, true, 1), 0);
}

TEST(ListViewRows, InsertingAColumnGivesEveryRowAnEmptyCellWithIconZero) {
  ListFixture l(MainLook());
  l.Columns({100, 100});
  l.Rows(3);
  l.list.SetCellText(2, 2, "second");
  l.list.InsertColumn(2, "middle", {.width = 80, .alignment = 2});
  EXPECT_EQ(l.list.ColumnCount(), 3);
  EXPECT_EQ(l.list.ColumnTitle(2), "middle");
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(l.list.CellText(r, 2), "");
    EXPECT_EQ(l.list.CellIcon(r, 2), 0);
    EXPECT_EQ(l.list.CellIcon(r, 3), -1);
  }
  EXPECT_EQ(l.list.CellText(2, 3), "second");
  EXPECT_EQ(l.list.CellText(2, 1), "row 2");
  // The first column is always near-aligned; later ones take the argument.
  ListFixture fresh;
  fresh.list.InsertColumn(0, "a", {.alignment = 2});
  fresh.list.InsertColumn(1, "b", {.alignment = 2});
  fresh.Rows(1);
  EXPECT_EQ(fresh.list.ColumnTitle(1), "b");
  EXPECT_EQ(fresh.list.ColumnTitle(2), "a");
}

TEST(ListViewRows, ClearRowsResetsScrollingAndNumbering) {
  ListFixture l(MainLook());
  l.Columns({776});
  l.Rows(100);
  l.list.EnsureVisible(100);
  l.list.SelectedRow(99);
  ASSERT_LT(l.list.ScrollY(), 0);
  l.list.ClearRows();
  EXPECT_EQ(l.list.ScrollY(), 0);
  EXPECT_EQ(l.list.ContentHeight(), 0);
  EXPECT_EQ(l.list.SelectedRow(), 0);
  EXPECT_FALSE(l.list.VerticalBarShown());
  EXPECT_EQ(l.list.FirstVisible(), 1);
  EXPECT_EQ(l.list.AddRow({.text = "again"}), 1);
  test::Pump(40);
  EXPECT_FALSE(l.list.VerticalBar()->Visible());
}

TEST(ListViewMouse, HotTrackSelectsUnderTheMouseAndClicksTheSelectedRow) {
  ListFixture l({.headerHidden = 1});
  l.Columns({200});
  l.Rows(5);
  l.list.HotTrack(1);
  std::vector<int> pressed, clicked;
  l.list.OnRowPressed([&](DuiControl* parent, DuiListView* list, int row, int, int) {
    EXPECT_EQ(parent, nullptr);
    EXPECT_EQ(list, &l.list);
    pressed.push_back(row);
  });
  l.list.OnRowClick([&](DuiControl*, DuiListView*, int row, int, int) { clicked.push_back(row); });
  const int h = l.list.RowHeight();
  const int x = 40, y0 = 30 + 2;  // list at (10, 30), body at (2, 2)
  l.Move(x, y0 + h / 2);           // row 1
  l.Move(x, y0 + h + h / 2);       // row 2
  l.Move(x, y0 + h + h / 2 + 1);   // still row 2: nothing new
  EXPECT_THAT(pressed, ElementsAre(1, 2));
  EXPECT_EQ(l.list.SelectedRow(), 2);
  EXPECT_EQ(l.list.RowState(2), kRowSelected);
  EXPECT_EQ(l.list.RowState(1), kRowNormal);
  l.f.Mouse(WM_LBUTTONDOWN, x, y0 + h + h / 2, MK_LBUTTON);
  l.f.Mouse(WM_LBUTTONUP, x, y0 + h + h / 2);
  EXPECT_THAT(clicked, ElementsAre(2));
  EXPECT_THAT(pressed, ElementsAre(1, 2, 2));  // the press fires too
  EXPECT_EQ(l.list.HotRow(), 0);               // hot track never marks a row hot
}

// Keys move the one selected row, keep it in view and Enter clicks it; a
// page is the rows the body shows whole.
TEST(ListViewKeys, ArrowsHomeEndPagesAndEnterSelectAndClick) {
  ListFixture l({.height = 104, .headerHidden = 1});  // body 100 high
  l.Columns({200});
  l.Rows(40);
  l.f.host.SetFocusControl(&l.list);
  std::vector<int> pressed, clicked;
  l.list.OnRowPressed([&](DuiControl*, DuiListView*, int row, int, int) { pressed.push_back(row); });
  l.list.OnRowClick([&](DuiControl*, DuiListView*, int row, int, int) { clicked.push_back(row); });
  const int h = l.list.RowHeight();
  ASSERT_GT(h, 0);
  const int inner = int(l.list.BodyInnerRect().Height);
  const int page = inner / h;  // the rows the body shows whole
  ASSERT_GE(page, 2);
  auto key = [&](int k) { SendMessageW(l.f.window, WM_KEYDOWN, WPARAM(k), 0); };
  auto top = [&] { return -l.list.ScrollY(); };
  auto shown = [&](int row) {
    const int y = (row - 1) * h - top();
    return y >= 0 && y + h <= inner;
  };
  const struct {
    int key;
    int selected;
  } steps[] = {{VK_DOWN, 1},  {VK_DOWN, 2},          {VK_UP, 1},    {VK_UP, 1},  {VK_END, 40},
               {VK_HOME, 1},  {VK_NEXT, 1 + page},   {VK_NEXT, 1 + 2 * page},    {VK_PRIOR, 1 + page},
               {VK_END, 40},  {VK_NEXT, 40},         {VK_DOWN, 40}, {VK_HOME, 1}, {VK_PRIOR, 1}};
  for (const auto& step : steps) {
    key(step.key);
    EXPECT_EQ(l.list.SelectedRow(), step.selected) << step.key;
    EXPECT_EQ(l.list.RowState(step.selected), kRowSelected) << step.key;
    EXPECT_TRUE(shown(step.selected)) << step.key << " leaves row " << step.selected << " out of view";
  }
  int selectedRows = 0;
  for (int r = 1; r <= 40; ++r) selectedRows += l.list.RowState(r) == kRowSelected;
  EXPECT_EQ(selectedRows, 1);
  EXPECT_THAT(pressed, ElementsAre(1, 2, 1, 40, 1, 1 + page, 1 + 2 * page, 1 + page, 40, 1));  // moves only
  // Page Down scrolls the content by a page.
  key(VK_HOME);
  key(VK_NEXT);
  EXPECT_EQ(top(), page * h);
  key(VK_RETURN);
  EXPECT_THAT(clicked, ElementsAre(1 + page));
  // Ctrl with an arrow is not the list's.
  BYTE state[256] = {};
  GetKeyboardState(state);
  state[VK_CONTROL] = 0x80;
  SetKeyboardState(state);
  key(VK_DOWN);
  state[VK_CONTROL] = 0;
  SetKeyboardState(state);
  EXPECT_EQ(l.list.SelectedRow(), 1 + page);
}

TEST(ListViewMouse, HoverMarksTheRowHotAndClickSelects) {
  ListFixture l({.headerHidden = 1, .singleSelect = 0});
  l.Columns({200});
  l.Rows(6);
  const int h = l.list.RowHeight();
  auto at = [&](int row) { return 30 + 2 + (row - 1) * h + h / 2; };
  l.Move(40, at(3));
  EXPECT_EQ(l.list.HotRow(), 3);
  EXPECT_EQ(l.list.RowState(3), kRowHot);
  l.f.Mouse(WM_LBUTTONDOWN, 40, at(3), MK_LBUTTON);
  l.f.Mouse(WM_LBUTTONUP, 40, at(3));
  EXPECT_EQ(l.list.RowState(3), kRowSelected);
  l.Move(40, at(5));
  EXPECT_EQ(l.list.RowState(3), kRowSelected);  // a selected row never shows hot
  EXPECT_EQ(l.list.RowState(5), kRowHot);
  l.f.Mouse(WM_LBUTTONDOWN, 40, at(5), MK_LBUTTON | MK_CONTROL);
  l.f.Mouse(WM_LBUTTONUP, 40, at(5));
  EXPECT_THAT(l.list.Selection(), ElementsAre(3, 5));
  l.f.Mouse(WM_LBUTTONDOWN, 40, at(2), MK_LBUTTON | MK_SHIFT);  // range from the selected row (5)
  l.f.Mouse(WM_LBUTTONUP, 40, at(2));
  EXPECT_THAT(l.list.Selection(), ElementsAre(5, 4, 3, 2));
  EXPECT_EQ(l.list.SelectedRow(), 5);
  std::vector<int> right;
  l.list.OnRowRightClick([&](DuiControl*, DuiListView*, int row, int, int) { right.push_back(row); });
  l.f.Mouse(WM_RBUTTONDOWN, 40, at(3));  // a right press on a selected row keeps the selection
  l.f.Mouse(WM_RBUTTONUP, 40, at(3));
  EXPECT_EQ(l.list.SelectionCount(), 4);
  EXPECT_THAT(right, ElementsAre(3));
  l.f.Mouse(WM_LBUTTONDOWN, 40, at(6), MK_LBUTTON);  // a plain press selects that row alone
  l.f.Mouse(WM_LBUTTONUP, 40, at(6));
  EXPECT_THAT(l.list.Selection(), ElementsAre(6));
  for (int r = 1; r <= 5; ++r) EXPECT_NE(l.list.RowState(r), kRowSelected) << r;
  l.Move(40, 420);     // below the list: the hot row returns to normal
  EXPECT_EQ(l.list.HotRow(), 0);
}

TEST(ListViewMouse, TooltipShowsTheHoveredCell) {
  ListFixture l(MainLook());
  l.Columns({100, 200});
  l.Rows(3);
  l.list.SetCellText(2, 2, "主营业务：银行业务与证券投资的全部文字");
  const int h = l.list.RowHeight();
  auto tip = [&] {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    wchar_t text[128] = {};
    tool.lpszText = text;
    if (!SendMessageW(l.f.host.tooltipWindow.get(), TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool))) {
      return std::wstring();
    }
    return std::wstring(text);
  };
  const int y = 30 + 2 + h + h / 2;
  l.Move(50, y);
  EXPECT_EQ(tip(), L"row 2");
  l.Move(150, y);  // the same row, another column
  EXPECT_EQ(tip(), L"主营业务：银行业务与证券投资的全部文字");
  l.Move(150, 30 + 2 + h / 2);  // row 1, column 2 is empty: no tooltip
  EXPECT_EQ(tip(), L"");
  l.Move(50, 30 + 2 + 2 * h + h / 2);
  EXPECT_EQ(tip(), L"row 3");
}

TEST(ListViewMouse, CheckBoxesToggleWithoutSelecting) {
  ListFixture l({.headerHidden = 1, .checkBoxes = 1, .background = 0, .border = 0});
  l.Columns({200, 100});
  l.Rows(3);
  std::vector<std::pair<int, int>> changes;
  l.list.OnCheckChanged([&](DuiControl*, DuiListView*, int row, int checked, int) {
    changes.emplace_back(row, checked);
  });
  l.list.Flush();
  const int h = l.list.RowHeight();
  // The box: 17 x 17 at the left of the first cell, centred in the row.
  const int boxX = 10 + 2 + 1, boxY = 30 + 2 + h + 1 + (h - 2 - 17) / 2;
  l.f.Mouse(WM_LBUTTONDOWN, boxX + 8, boxY + 8, MK_LBUTTON);
  l.f.Mouse(WM_LBUTTONUP, boxX + 8, boxY + 8);
  EXPECT_TRUE(l.list.Checked(2));
  EXPECT_EQ(l.list.SelectedRow(), 0);
  l.list.Flush();
  // The checked cell of the skin has its tick where the unchecked one is face.
  const DibSurface& rows = l.list.RowsSurface();
  int differ = 0;
  for (int y = 0; y < 17; ++y) {
    for (int x = 0; x < 17; ++x) {
      differ += rows.PremultipliedPixel(1 + x, h + 1 + (h - 2 - 17) / 2 + y) !=
                rows.PremultipliedPixel(1 + x, 2 * h + 1 + (h - 2 - 17) / 2 + y);
    }
  }
  EXPECT_GT(differ, 10);
  EXPECT_GT(rows.PremultipliedPixel(1 + 3, 2 * h + 1 + (h - 2 - 17) / 2 + 3) >> 24, 0u);  // row 3's border
  l.f.Mouse(WM_LBUTTONDOWN, boxX + 60, boxY + 8, MK_LBUTTON);  // the text of the cell: selects
  l.f.Mouse(WM_LBUTTONUP, boxX + 60, boxY + 8);
  EXPECT_EQ(l.list.SelectedRow(), 2);
  EXPECT_TRUE(l.list.Checked(2));
  l.list.SetChecked(2, false);
  EXPECT_THAT(changes, ElementsAre(std::make_pair(2, 1)));  // set by the program: no event
  EXPECT_FALSE(l.list.Checked(2));
}

// Pixels of drawn rows, on the body of a list with the main window's look.
TEST(ListViewDrawing, GridLineTextColourAndSelection) {
  ListFixture l(MainLook());
  l.Columns({0, 60, 716});
  l.Rows(3);
  for (int r = 1; r <= 3; ++r) {
    l.list.SetCellText(r, 1, "国国国国国国");  // the zero-width column: drawn nowhere
    l.list.SetCellText(r, 2, "国国国国国国");
  }
  l.list.SelectedRow(2);
  const int h = l.list.RowHeight();
  const Colour skin = l.f.host.skinColour;
  auto over = [](Argb top, Gdiplus::Color under) {
    const int a = int(top >> 24);
    auto mix = [&](int t, int u) { return (t * a + u * (255 - a) + 127) / 255; };
    return Argb(0xFE000000u) | Argb(mix((top >> 16) & 255, under.GetR())) << 16 |
           Argb(mix((top >> 8) & 255, under.GetG())) << 8 | Argb(mix(top & 255, under.GetB()));
  };
  const Gdiplus::Color bg(kBackground);
  // The grid line along the bottom pixel row of row 1, none between the columns.
  EXPECT_TRUE(test::ArgbNear(l.BodyPixel(300, h - 1).GetValue(), over(0x33000000, bg), 3));
  EXPECT_TRUE(test::ArgbNear(l.BodyPixel(300, h - 2).GetValue(), kBackground, 3));
  EXPECT_TRUE(test::ArgbNear(l.BodyPixel(59, h / 2).GetValue(), kBackground, 3));
  // The selected row is filled with the skin colour at alpha 102.
  const Argb selected = over(ToArgb(skin, 102), bg);
  EXPECT_TRUE(test::ArgbNear(l.BodyPixel(300, h + h / 2).GetValue(), selected, 3));
  // Text: the glyphs in column 2 (which every Chinese font has) are drawn in
  // the row's colour (the list's light grey, or red for row 3), blended over
  // the background.
  l.list.SetRowColour(3, ToArgb(0x0000FF));
  auto glyphs = [&](int row, bool red) {
    int pixels = 0, wrong = 0;
    for (int x = 0; x < 60; ++x) {
      for (int y = (row - 1) * h + 2; y < row * h - 2; ++y) {
        const Gdiplus::Color c = l.BodyPixel(x, y);
        if (c.GetR() < 0xB0) continue;
        ++pixels;
        const bool grey = std::abs(c.GetR() - c.GetG()) <= 3 && std::abs(c.GetR() - c.GetB()) <= 3;
        const bool reddish = c.GetR() > c.GetG() + 60 && std::abs(c.GetG() - c.GetB()) <= 3;
        wrong += red ? !reddish : !grey;
      }
    }
    EXPECT_GT(pixels, 10) << row;
    EXPECT_EQ(wrong, 0) << row;
  };
  glyphs(1, false);
  glyphs(3, true);
  int zeroColumn = 0;
  // Nothing of the zero-width column's text is left of column 2's text box.
  for (int y = 0; y < h - 1; ++y) {
    zeroColumn += !test::ArgbNear(l.BodyPixel(0, y).GetValue(), kBackground, 3);
  }
  EXPECT_EQ(zeroColumn, 0);
}

TEST(ListViewDrawing, ZeroWidthColumnsHaveNoGridLines) {
  ListFixture l({.headerHidden = 1, .gridFlags = kGridColumns, .background = 0, .border = 0});
  l.Columns({0, 30, 0, 40});
  l.Rows(1);
  l.list.SetCellText(1, 1, "WWWWWW");
  l.list.SetCellText(1, 3, "WWWWWW");
  l.list.SetCellText(1, 1, "");  // row 1's first cell too: the row shows only lines
  l.list.Flush();
  const DibSurface& rows = l.list.RowsSurface();
  std::vector<int> lines;
  for (int x = 0; x < rows.Width(); ++x) {
    if (rows.PremultipliedPixel(x, l.list.RowHeight() / 2) >> 24) lines.push_back(x);
  }
  EXPECT_THAT(lines, ElementsAre(29, 69));
}

// Drawing only what changed gives the same pixels as drawing everything.
TEST(ListViewDrawing, IncrementalDrawingMatchesAFullDrawing) {
  ListFixture l(MainLook());
  l.Columns({0, 20, 60, 40, 655, 0});
  auto same = [&](const char* what) {
    l.list.Flush();
    const DibSurface& s = l.list.RowsSurface();
    std::vector<uint32_t> before(s.Bits(), s.Bits() + size_t(s.Width()) * size_t(s.Height()));
    l.list.Redraw();  // every visible row drawn afresh
    int differ = 0;
    for (size_t i = 0; i < before.size(); ++i) differ += before[i] != s.Bits()[i];
    EXPECT_EQ(differ, 0) << what;
  };
  for (int i = 1; i <= 60; ++i) {
    const int r = l.list.AddRow();
    l.list.SetCellText(r, 2, i % 2 ? "1" : "0");
    l.list.SetCellText(r, 3, std::to_string(600000 + i));
    l.list.SetCellText(r, 5, "业务" + std::to_string(i));
    l.list.EnsureVisible(r);
    if (i == 10 || i == 25) same("appending");
  }
  same("after appending");
  l.f.host.SetFocusControl(&l.list);
  SendMessageW(l.f.window, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(WHEEL_DELTA))), 0);
  same("wheel up");
  l.list.EnsureVisible(3);
  same("jump to the top");
  l.list.SetCellText(4, 5, "changed");
  l.list.SelectedRow(5);
  same("cell and selection");
  l.list.RemoveRow(2);
  same("removed");
}

TEST(ListViewDrawing, ACellChangeRedrawsItsRowAlone) {
  ListFixture l(MainLook());
  l.Columns({776});
  l.Rows(5);
  l.list.Flush();
  const int h = l.list.RowHeight();
  DibSurface& rows = const_cast<DibSurface&>(l.list.RowsSurface());
  GdiFlush();
  rows.Bits()[size_t(3 * h + 2) * size_t(rows.Width()) + 500] = 0xFF00FF00;  // a mark in row 4
  l.list.SetCellText(1, 1, "changed");
  l.list.Flush();
  EXPECT_EQ(rows.Bits()[size_t(3 * h + 2) * size_t(rows.Width()) + 500], 0xFF00FF00u);
  EXPECT_NE(l.list.CellText(1), "row 1");
}

// A list whose texts come from a cell source reads, finds and draws them
// as a list holding the same texts in its own cells; a changed text shows
// once its row is marked, and a column inserted later reads from the
// source too.
TEST(ListViewDrawing, ACellSourceReadsAndDrawsAsOwnCells) {
  ListFixture own(MainLook()), sourced(MainLook());
  std::vector<std::vector<std::string>> texts;
  for (int i = 1; i <= 40; ++i) texts.push_back({"", i % 2 ? "1" : "0", std::to_string(600000 + i), "业务" + std::to_string(i)});
  int asked = 0;
  sourced.list.SetCellSource([&](int row, int column, std::string& text) {
    ++asked;
    const auto& cells = texts[size_t(row - 1)];
    text = size_t(column) <= cells.size() ? cells[size_t(column - 1)] : "c" + std::to_string(column);
  });
  for (ListFixture* l : {&own, &sourced}) l->Columns({0, 20, 60, 655});
  for (const auto& cells : texts) {
    const int r = own.list.AddRow();
    for (int c = 2; c <= 4; ++c) own.list.SetCellText(r, c, cells[size_t(c - 1)]);
    sourced.list.AddRow({.text = "ignored"});
  }
  auto samePixels = [&](const char* what) {
    own.list.Flush();
    sourced.list.Flush();
    const DibSurface& a = own.list.RowsSurface();
    const DibSurface& b = sourced.list.RowsSurface();
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    EXPECT_TRUE(std::equal(a.Bits(), a.Bits() + size_t(a.Width()) * size_t(a.Height()), b.Bits())) << what;
  };
  samePixels("appended");
  EXPECT_GT(asked, 0);
  EXPECT_EQ(sourced.list.CellText(7, 3), "600007");
  EXPECT_EQ(sourced.list.FindText("业务12", {}, {}, 4), 12);
  EXPECT_EQ(sourced.list.FindText("600013", {}, {}, -1), 13);
  EXPECT_EQ(sourced.list.CellIcon(7, 3), -1);

  texts[1][3] = "changed";
  own.list.SetCellText(2, 4, "changed");
  sourced.list.SetCellText(2, 4, "whatever");  // marks the row: the source has the text
  samePixels("a changed cell");
  EXPECT_EQ(sourced.list.CellText(2, 4), "changed");

  sourced.list.InsertColumn(0, "5", {.width = 30});
  EXPECT_EQ(sourced.list.CellText(3, 5), "c5");
}

}  // namespace
}  // namespace vb
