// The window's run off the window thread: the collection, controller and
// export cases on the row buffer the window's jobs write, its mirror into
// the list while a writer goes on beside it, and the job display's calls
// reaching the window thread in the job's order.
#include "app/job_thread.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/controller.h"
#include "collect/memory_table.h"
#include "tests/collect/export_cases.h"
#include "tests/collect/job_cases.h"
#include "tests/collect/recording_display.h"
#include "tests/ui/ui_test_support.h"

namespace vb::test {
namespace {

struct RowBufferHolder {
  ResultTable& Table() { return rows; }
  RowBuffer rows;
};

INSTANTIATE_TYPED_TEST_SUITE_P(RowBuffer, JobCases, RowBufferHolder);
INSTANTIATE_TYPED_TEST_SUITE_P(RowBuffer, ControllerCases, RowBufferHolder);
INSTANTIATE_TYPED_TEST_SUITE_P(RowBuffer, ExportCases, RowBufferHolder);

std::vector<std::vector<std::string>> Rows(const ResultTable& table) {
  std::vector<std::vector<std::string>> rows;
  for (int r = 1; r <= table.RowCount(); ++r) {
    rows.emplace_back();
    for (int c = 1; c <= kColumnCount; ++c) rows.back().push_back(table.GetCellText(r, c));
  }
  return rows;
}

// A writer appends rows, changes cells of rows the view already has, and
// clears, while the view is brought up to date now and then: at the end
// the view holds what the buffer holds, and the changed callback came once
// per mirror at most.
TEST(RowBuffer, TheMirrorKeepsUpWithAWriterBesideIt) {
  RowBuffer rows;
  std::atomic<int> changes{0};
  rows.SetChangedCallback([&] { ++changes; });
  MemoryTable view;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int pass = 0; pass < 3; ++pass) {
      rows.Clear();
      for (int i = 1; i <= 700; ++i) {
        const int r = rows.AddRow();
        rows.SetCellText(r, kColumnCode, std::to_string(pass * 1000 + i));
        rows.SetCellText(r, kColumnText, "text " + std::to_string(i));
        if (i % 50 == 0) rows.SetCellText(r / 2, kColumnValue, "changed " + std::to_string(i));
        rows.EnsureVisible(r);
      }
    }
    done = true;
  });
  int mirrors = 0;
  while (!done) {
    rows.MirrorInto(view);
    ++mirrors;
    Sleep(1);
  }
  writer.join();
  rows.MirrorInto(view);
  ++mirrors;
  EXPECT_EQ(Rows(view), Rows(rows));
  EXPECT_EQ(view.RowCount(), 700);
  EXPECT_EQ(view.GetCellText(1, kColumnCode), "2001");
  EXPECT_LE(changes.load(), mirrors);
  rows.MirrorInto(view);  // nothing new: nothing changes
  EXPECT_EQ(Rows(view), Rows(rows));
}

// A view whose changes run a frame that mirrors again (as the window's
// list can) is brought up to date once, without waiting on itself.
TEST(RowBuffer, AMirrorFromInsideTheViewReturnsAtOnce) {
  struct ReenteringView final : ResultTable {
    void Clear() override { table.Clear(); }
    int AddRow() override {
      if (rows) rows->MirrorInto(*this);
      return table.AddRow();
    }
    void SetCellText(int row, int column, std::string_view text) override { table.SetCellText(row, column, text); }
    std::string GetCellText(int row, int column) const override { return table.GetCellText(row, column); }
    int RowCount() const override { return table.RowCount(); }
    void EnsureVisible(int) override {}
    void Redraw() override {}
    MemoryTable table;
    RowBuffer* rows = nullptr;
  };
  RowBuffer rows;
  ReenteringView view;
  view.rows = &rows;
  for (int i = 0; i < 3; ++i) rows.SetCellText(rows.AddRow(), kColumnCode, std::to_string(i));
  rows.MirrorInto(view);
  EXPECT_EQ(Rows(view), Rows(rows));
}

// Calls of the job's display from its thread run on the window thread,
// after the progress kept before them has been handed on, and in the
// job's order; progress alone waits for the window to take it.
TEST(JobDisplay, CallsRunOnTheWindowThreadInTheJobsOrder) {
  HostFixture f(100, 100);
  RecordingDisplay shown;
  JobDisplay display;
  display.Attach(f.window, &shown);
  // The window's procedure as the main window has it.
  f.host.SetMessageFilter([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == kMsgJobChanged) {
      display.ShowKept();
      return 0;
    }
    if (message == kMsgJobCall) {
      display.ShowKept();
      display.RunWaitingCall();
      return 0;
    }
    return -1;
  });
  const DWORD windowThread = GetCurrentThreadId();
  DWORD callThread = 0;
  std::thread job([&] {
    display.SetCountText("[1/2]");
    display.SetProgressValue(50);
    display.SetStartCaption("运 行");  // after the count, which goes first
    callThread = GetCurrentThreadId();
    display.SetPercentText("已完成：100%");
    display.ShowInfo("完毕");
  });
  EXPECT_TRUE(PumpUntil([&] { return !shown.infos.empty(); }, 5000));
  job.join();
  EXPECT_NE(callThread, windowThread);
  // The count went on before the caption, and the percentage, kept after
  // it, before the message.
  EXPECT_EQ(shown.log, (std::vector<std::string>{"count [1/2]", "caption 运 行", "info 完毕"}));
  EXPECT_EQ(shown.progressValue, 50);
  EXPECT_EQ(shown.percentText, "已完成：100%");
}

// Waiting for the job takes the display calls it sends meanwhile (the
// window's destruction waits for a job that may be calling it).
TEST(JobThread, JoinTakesTheCallsTheJobWaitsFor) {
  HostFixture f(100, 100);
  RecordingDisplay shown;
  JobDisplay display;
  display.Attach(f.window, &shown);
  f.host.SetMessageFilter([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message != kMsgJobCall) return -1;
    display.RunWaitingCall();
    return 0;
  });
  JobThread job;
  ASSERT_TRUE(job.Start([&] {
    Sleep(50);  // the join below is waiting by now
    display.SetStartCaption("运 行");
  }));
  job.Join();
  EXPECT_FALSE(job.Running());
  EXPECT_EQ(shown.log, std::vector<std::string>{"caption 运 行"});
}

}  // namespace
}  // namespace vb::test
