// The window's result list: its geometry on the main window, and a kind-2
// collection shown in it as the window shows it, brought up to the table
// between records and after a clear.
#include "app/result_list.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include "tests/collect/job_cases.h"
#include "tests/ui/ui_test_support.h"
#include "ui/controls/scroll_bar.h"

namespace vb::test {
// The job cases run on the shared table (tests/collect); here only their
// fixture is used.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(JobCases);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ControllerCases);

namespace {

// The main window's host (layered 800 x 455) with its result list and the
// 77 x 10 row image list.
struct ListHolder {
  ListHolder() : icons(ImageList_Create(77, 10, ILC_COLOR32, 0, 0)) {
    EXPECT_TRUE(CreateResultList(f.window, list, {.rowIcons = icons}));
  }
  ~ListHolder() {
    list.Destroy();
    ImageList_Destroy(icons);
  }
  ResultTable& Table() { return table; }

  HostFixture f{800, 455, {.skinColour = 0x808080, .flags = 0, .windowAlpha = 250, .draggable = 0}};
  HIMAGELIST icons;
  DuiListView list;
  ResultTable table;              // the rows
  ResultListView view{list};      // the list shows them
};

TEST(ResultList, MainWindowGeometry) {
  ListHolder w;
  DuiListView& list = w.list;
  EXPECT_EQ(list.ColumnCount(), 6);
  int sum = 0;
  for (int c = 1; c <= 6; ++c) sum += list.ColumnWidth(c);
  EXPECT_EQ(sum, 775);
  const Gdiplus::RectF body = list.BodyRect();
  EXPECT_EQ(body.Width, 776);
  EXPECT_EQ(body.Height, 356);
  EXPECT_EQ(list.TotalWidth(), 776);  // the columns fit: no horizontal bar
  EXPECT_FALSE(list.HorizontalBarShown());
  EXPECT_EQ(list.HeaderHidden(), 1);
  EXPECT_EQ(list.GridFlags(), kGridRows);
  // 10-pixel row icons are lower than the text: the rows keep the text's height.
  const int h = int(list.Font()->GetHeight(list.graphics)) + 6;
  EXPECT_EQ(list.RowHeight(), h);
  ASSERT_GT(h, 6) << "no font height";  // the loop below needs rows that grow

  // The vertical bar comes with the first row that does not fit, and takes
  // 10 pixels of the body's width.
  int row = 0;
  while (w.list.AddRow() * h <= 356) {
    ASSERT_LT(++row, 356) << "rows are not added";
    EXPECT_FALSE(list.VerticalBarShown()) << row;
    EXPECT_EQ(list.BodyInnerRect().Width, 776);
  }
  ++row;
  EXPECT_EQ(row, 356 / h + 1);
  EXPECT_TRUE(list.VerticalBarShown());
  EXPECT_EQ(list.BodyInnerRect().Width, 766);
  EXPECT_EQ(list.BodyInnerRect().Height, 356);
  EXPECT_FALSE(list.HorizontalBarShown());
  PumpUntil([&] { return list.VerticalBar()->Visible() != 0; }, 500);
  DuiScrollBar* bar = list.VerticalBar();
  EXPECT_TRUE(bar->Visible());
  EXPECT_EQ(bar->Maximum(), row * h - 356);
  EXPECT_EQ(bar->rect.X, 10 + 2 + 776 - 10);
  EXPECT_EQ(bar->rect.Y, 30 + 2 + 1);
  EXPECT_EQ(bar->rect.Width, 10);
  EXPECT_EQ(bar->rect.Height, 354);
  EXPECT_FALSE(list.HorizontalBar()->Visible());
}

// The list follows the table step by step: new rows, a cell filled later
// (a page that answered on retry) in a row it has or in one it has not
// taken yet, and a clear.
TEST(ResultList, FollowsTheTableStepByStep) {
  ListHolder w;
  auto codes = [&] {
    std::vector<std::string> cells;
    for (int r = 1; r <= w.list.RowCount(); ++r) cells.push_back(w.list.CellText(r, kColumnCode) + "=" + w.list.CellText(r, kColumnText));
    return cells;
  };
  for (const char* code : {"000001", "000002", "000003"}) w.table.AppendRow(MakeResultRow("0", code, "空值", ""));
  w.view.Update(w.table);
  EXPECT_EQ(codes(), (std::vector<std::string>{"000001=", "000002=", "000003="}));
  w.table.SetCellText(2, kColumnText, "retried");
  w.table.AppendRow(MakeResultRow("1", "600000", "空值", ""));
  w.table.SetCellText(4, kColumnText, "new and retried");
  w.table.SetCellText(2, kColumnText, "retried twice");
  w.view.Update(w.table);
  EXPECT_EQ(codes(),
            (std::vector<std::string>{"000001=", "000002=retried twice", "000003=", "600000=new and retried"}));
  w.view.Update(w.table);  // nothing new
  EXPECT_EQ(w.list.RowCount(), 4);
  w.table.Clear();
  w.table.AppendRow(MakeResultRow("1", "600001", "空值", "x"));
  w.view.Update(w.table);
  EXPECT_EQ(codes(), std::vector<std::string>{"600001=x"});
}

// A row filled from the run history (its first cell holds the day its text
// was last seen) is grey, and its tooltip names the day; once its page
// answers again it reads as the others.
TEST(ResultList, RowsFilledFromTheHistoryAreGreyWithTheirDay) {
  ListHolder w;
  w.table.AppendRow(MakeResultRow("0", "000001", "空值", "答复的文字"));
  ResultRow filled = MakeResultRow("0", "000002", "空值", "上次的文字");
  filled[kColumnBlank - 1] = "2027-01-03";
  w.table.AppendRow(filled);
  w.table.AppendRow(MakeResultRow("0", "000003", "空值", ""));
  w.view.Update(w.table);
  EXPECT_EQ(w.list.RowColour(1), ToArgb(kRowText));
  EXPECT_EQ(w.list.RowColour(2), ToArgb(kFilledRowText));
  EXPECT_EQ(w.list.CellTooltip(1, kColumnText), "答复的文字");
  EXPECT_EQ(w.list.CellTooltip(2, kColumnText), "本次页面获取失败，沿用2027-01-03采集的数据：上次的文字");
  // The history fills a row after it was shown.
  w.table.SetCellText(3, kColumnText, "更早的文字");
  w.table.SetCellText(3, kColumnBlank, "2027-01-02");
  w.view.Update(w.table);
  EXPECT_EQ(w.list.RowColour(3), ToArgb(kFilledRowText));
  EXPECT_EQ(w.list.CellTooltip(3, kColumnCode), "本次页面获取失败，沿用2027-01-02采集的数据：000003");
  w.table.SetCellText(2, kColumnBlank, "");
  w.view.Update(w.table);
  EXPECT_EQ(w.list.RowColour(2), ToArgb(kRowText));
}

// A kind-2 run against the sample service fills the window's list as the
// user sees it: every cell, scrolled to the last row, which shows.
TEST(ResultList, MainBusinessRunFillsTheList) {
  JobRun<ListHolder> run(Stocks(60));
  ResultListView& view = run.holder.view;
  // The window brings its list up to the table and paints between records.
  run.display.onPendingMessages = [&] {
    view.Update(run.table);
    Pump();
  };
  // Rows of an earlier run go with the clear at the start of this one.
  run.table.AppendRow(MakeResultRow("1", "left over", "", ""));
  view.Update(run.table);
  EXPECT_EQ(run.Run(kKindMainBusiness).result, RunResult::Completed);
  DuiListView& list = run.holder.list;
  // The run's end: the last rows, and one repaint of the whole list.
  view.Update(run.table);
  list.Redraw();
  ASSERT_EQ(list.RowCount(), 60);
  for (int i = 1; i <= 60; ++i) {
    EXPECT_EQ(list.CellText(i, kColumnCode), run.universe().stock(i - 1).code);
    EXPECT_EQ(list.CellText(i, kColumnText), run.universe().MainBusiness(i - 1));
  }
  const int h = list.RowHeight();
  EXPECT_EQ(list.ScrollY(), -(60 * h - 356));
  EXPECT_EQ(list.LastVisible(), 60);
  // Within a frame the host shows what the jobs wrote: the code of the last
  // row is drawn at the bottom of the list.
  DuiHostWindow& host = run.holder.f.host;
  PumpUntil([&] { return host.framePainters.empty() && !host.pendingPresent; }, 500);
  EXPECT_TRUE(host.framePainters.empty());
  EXPECT_FALSE(host.pendingPresent);
  int lit = 0;
  const int bottom = 30 + 2 + 356;
  for (int y = bottom - h; y < bottom - 1; ++y) {
    for (int x = 10 + 2 + 20; x < 10 + 2 + 80; ++x) lit += host.backBuffer.Pixel(x, y).GetR() > 0xB0;
  }
  EXPECT_GT(lit, 20);
}

}  // namespace
}  // namespace vb::test
