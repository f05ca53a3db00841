// The channel from the window's job to the window: the calls reach the
// window's display in the job's order (progress shortened to its latest
// values), the job hands everything over without ever waiting for the
// window, and the outcome comes last.
#include "app/job_channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "app/window_messages.h"
#include "tests/collect/recording_display.h"
#include "tests/ui/ui_test_support.h"

namespace vb::test {
namespace {

// Makes one call of the form the recording display logs ("caption 运 行",
// "progress on", "notes off", "count [1/2]", "info ..."), or "value N" and
// "percent ...", which it keeps without logging.
void Replay(JobDisplay& display, const std::string& call) {
  const size_t space = call.find(' ');
  const std::string what = call.substr(0, space), arg = call.substr(space + 1);
  if (what == "caption") display.SetStartCaption(arg);
  else if (what == "progress") display.ShowProgress(arg == "on");
  else if (what == "notes") display.ShowNotes(arg == "on");
  else if (what == "count") display.SetCountText(arg);
  else if (what == "percent") display.SetPercentText(arg);
  else if (what == "value") display.SetProgressValue(std::stoi(arg));
  else if (what == "info") display.ShowInfo(arg);
  else ADD_FAILURE() << "no such call: " << call;
}

// What one Take gives the window for the calls kept since the last one.
TEST(JobChannel, KeepsTheJobsOrderAndOnlyTheLatestProgress) {
  const struct {
    const char* name;
    std::vector<std::string> calls;
    std::vector<std::string> log;  // what the window's display logs
    int value;
    std::string percent;
  } cases[] = {
      {"a run's start, records and end",
       {"caption 运 行", "progress on", "notes off", "value 1", "count [1/3]", "percent 已完成：34%", "value 67",
        "count [2/3]", "percent 已完成：67%", "value 100", "count [3/3]", "percent 已完成：100%", "caption 开 始",
        "progress off", "notes on"},
       {"caption 运 行", "progress on", "notes off", "count [3/3]", "caption 开 始", "progress off", "notes on"},
       100,
       "已完成：100%"},
      {"progress on both sides of a caption",
       {"count [1/2]", "count [2/2]", "caption 运 行", "count [1/4]", "value 9"},
       {"count [2/2]", "caption 运 行", "count [1/4]"},
       9,
       ""},
      {"kind 1's second start between its passes",
       {"caption 运 行", "progress on", "notes off", "count [2/4]", "caption 运 行", "progress on", "notes off",
        "count [3/4]", "count [4/4]"},
       {"caption 运 行", "progress on", "notes off", "count [2/4]", "caption 运 行", "progress on", "notes off",
        "count [4/4]"},
       0,
       ""},
      {"a message is kept in its place", {"count [1/1]", "info 完毕", "count [1/1]"},
       {"count [1/1]", "info 完毕", "count [1/1]"}, 0, ""},
      {"nothing", {}, {}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JobChannel channel;
    channel.Open(nullptr, {.kind = 3, .dataNumber = 7});
    for (const std::string& call : c.calls) Replay(channel, call);
    RecordingDisplay shown;
    channel.Take(shown);
    EXPECT_EQ(shown.log, c.log);
    EXPECT_EQ(shown.progressValue, c.value);
    EXPECT_EQ(shown.percentText, c.percent);
    // Taken once: a second Take gives nothing.
    RecordingDisplay again;
    channel.Take(again);
    EXPECT_TRUE(again.log.empty());
    EXPECT_EQ(channel.SelectedKind(), 3);
    EXPECT_EQ(channel.SelectedDataNumber(), 7);
  }
}

// A job on its own thread hands over its calls and its outcome while the
// window thread does not look at all; the window then takes them: the
// calls in order, one wake-up message for them, and the end.
TEST(JobChannel, TheJobNeverWaitsForTheWindow) {
  HostFixture f(100, 100);
  JobChannel channel;
  channel.Open(f.window, {.kind = 2, .dataNumber = 1});
  RecordingDisplay shown;
  int changed = 0;
  bool ended = false;
  std::optional<RunOutcome> outcome;
  f.host.SetMessageFilter([&](HWND, UINT message, WPARAM, LPARAM) -> FilterResult {
    if (message == kMsgJobChanged) {
      ++changed;
      channel.Take(shown);
      return Handled(0);
    }
    if (message == kMsgJobEnded) {
      channel.Take(shown);
      outcome = channel.TakeEnd();
      ended = true;
      return Handled(0);
    }
    return kNotHandled;
  });
  std::atomic<bool> done{false};
  std::jthread job([&] {
    channel.SetStartCaption("运 行");
    for (int i = 1; i <= 500; ++i) channel.SetCountText(std::string("[").append(std::to_string(i)).append("/500]"));
    channel.Pause(0);
    channel.SetStartCaption("开 始");
    channel.End({.result = RunResult::Incomplete, .message = "未完成"});
    done = true;
  });
  // The window thread dispatches nothing meanwhile.
  const ULONGLONG end = GetTickCount64() + 5000;
  while (!done && GetTickCount64() < end) Sleep(5);
  EXPECT_TRUE(done) << "the job waited for the window";
  job.join();
  EXPECT_TRUE(PumpUntil([&] { return ended; }, 5000));
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(shown.log, (std::vector<std::string>{"caption 运 行", "count [500/500]", "caption 开 始"}));
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->result, RunResult::Incomplete);
  EXPECT_EQ(outcome->message, "未完成");
  EXPECT_FALSE(channel.TakeEnd().has_value());
}

// A rest of the job ends at once when the program is closing, and the next
// ones do not start; the next run rests again.
TEST(JobChannel, StopEndsARestAtOnce) {
  JobChannel channel;
  channel.Open(nullptr, {});
  std::jthread job([&] { channel.Pause(20000); });
  Sleep(50);
  const ULONGLONG stoppedAt = GetTickCount64();
  channel.Stop();
  job.join();
  EXPECT_LT(GetTickCount64() - stoppedAt, 2000u);
  ULONGLONG start = GetTickCount64();
  channel.Pause(20000);
  EXPECT_LT(GetTickCount64() - start, 2000u);
  channel.Open(nullptr, {});
  start = GetTickCount64();
  channel.Pause(100);
  EXPECT_GE(GetTickCount64() - start, 90u);
}

TEST(JobThread, RunsOneJobAtATime) {
  JobThread thread;
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> runs{0};
  ASSERT_TRUE(thread.Start([&] {
    WaitForSingleObject(go, 5000);
    ++runs;
  }));
  EXPECT_TRUE(thread.Running());
  EXPECT_FALSE(thread.Start([&] { runs += 10; }));
  SetEvent(go);
  thread.Join();
  EXPECT_FALSE(thread.Running());
  EXPECT_EQ(runs, 1);
  ASSERT_TRUE(thread.Start([&] { ++runs; }));
  thread.Join();
  EXPECT_EQ(runs, 2);
  CloseHandle(go);
}

}  // namespace
}  // namespace vb::test
