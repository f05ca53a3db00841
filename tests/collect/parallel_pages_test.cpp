// Pages over several connections: the ordered page fetcher on its own
// (requests that end out of order, holds, cancel), and the THS jobs with
// `connections` above 1 against the sample service, which must give what a
// one-connection run gives: the same rows, progress, rests, failures,
// messages and export bytes. Nothing here is timed; every wait is bounded.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "base/slim_sync.h"
#include "collect/controller.h"
#include "collect/export.h"
#include "collect/result_table.h"
#include "collect/page_fetcher.h"
#include "recording_display.h"
#include "test_folder.h"
#include "tools/sample-service/sample_service.h"

namespace vb::test {
namespace {

using namespace std::chrono_literals;

// Requests answered without a network, from any thread: the body is the
// URL. `gate`, when set, runs inside each request (on its thread) before it
// answers.
struct FakeRequests : RequestWait {
  std::string Fetch(const FetchArgs& args) override {
    const int now = ++out;
    {
      std::lock_guard lock(mutex);
      mostOut = std::max(mostOut, now);
      asked.push_back(args.url);
      threads.insert(std::this_thread::get_id());
    }
    changed.WakeAll();
    if (gate) gate(args.url);
    --out;
    if (args.answered) *args.answered = true;
    if (args.status) *args.status = 200;
    return args.url;
  }
  // Waits (at most 10 s) until `n` requests have been asked for.
  bool WaitForAsked(size_t n) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    std::lock_guard lock(mutex);
    while (asked.size() < n) {
      const unsigned long left = MillisecondsUntil(deadline);
      if (left == 0) return false;
      changed.Wait(mutex, left);
    }
    return true;
  }
  size_t AskedCount() {
    std::lock_guard lock(mutex);
    return asked.size();
  }

  std::atomic<int> out{0};
  SlimLock mutex;  // guards the fields below
  SlimCondition changed;
  int mostOut = 0;
  std::vector<std::string> asked;
  std::set<std::thread::id> threads;
  std::function<void(const std::string&)> gate;
};

std::string Url(int k) { return "http://127.0.0.1:9/" + std::to_string(k); }

struct FetcherRun {
  explicit FetcherRun(int count, int connections) : count(count), connections(connections) {
    context.settings = &settings;
    context.requests = &requests;
  }
  OrderedPageFetcher Make() {
    return OrderedPageFetcher(context, {.count = count, .connections = connections, .urlOf = Url});
  }
  int count;
  int connections;
  Settings settings;
  FakeRequests requests;
  JobContext context;
};

TEST(PageFetcher, OneConnectionAsksForEachPageWhenTakenOnTheCallersThread) {
  FetcherRun run(5, 1);
  OrderedPageFetcher pages = run.Make();
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(run.requests.AskedCount(), static_cast<size_t>(k));  // nothing runs ahead
    const FetchedPage page = pages.Take(k);
    EXPECT_TRUE(page.answered);
    EXPECT_EQ(page.body, Url(k));
  }
  EXPECT_EQ(run.requests.threads, std::set<std::thread::id>{std::this_thread::get_id()});
  EXPECT_EQ(run.requests.mostOut, 1);
}

// Page 0 of each group of four answers only once the three after it are
// out: four requests are out at once, they end out of order, and the pages
// still come back in list order, each with its own body.
TEST(PageFetcher, PagesComeBackInListOrderWhateverOrderTheyEndIn) {
  FetcherRun run(12, 4);
  std::atomic<bool> allOut{true};
  run.requests.gate = [&](const std::string& url) {
    const int k = std::stoi(url.substr(url.rfind('/') + 1));
    if (k % 4 == 0 && !run.requests.WaitForAsked(static_cast<size_t>(k + 4))) allOut = false;
  };
  OrderedPageFetcher pages = run.Make();
  for (int k = 0; k < 12; ++k) {
    const FetchedPage page = pages.Take(k);
    EXPECT_TRUE(page.answered) << k;
    EXPECT_EQ(page.body, Url(k));
  }
  EXPECT_TRUE(allOut);
  EXPECT_LE(run.requests.mostOut, 4);
  EXPECT_EQ(run.requests.asked.size(), 12u);
  EXPECT_EQ(std::set<std::string>(run.requests.asked.begin(), run.requests.asked.end()).size(), 12u);
}

// A hold keeps every connection from asking past it: with page 3 held
// back until page 2 is taken and the hold lifted, page 2's request is the
// last one before the lift, however long the connections wait.
TEST(PageFetcher, HoldKeepsEveryConnectionBack) {
  FetcherRun run(8, 4);
  OrderedPageFetcher pages = run.Make();
  pages.HoldFrom(3);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(pages.Take(k).body, Url(k));
  Sleep(50);  // time for a connection that would ask past the hold to do so
  EXPECT_EQ(run.requests.AskedCount(), 3u);
  pages.HoldFrom(8);
  for (int k = 3; k < 8; ++k) EXPECT_EQ(pages.Take(k).body, Url(k));
  EXPECT_EQ(run.requests.AskedCount(), 8u);
}

// A cancel while pages are out: the page being waited for comes back at
// once with no answer, nothing more is asked for, and the fetcher goes
// once the requests still out have ended.
TEST(PageFetcher, CancelReturnsAtOnceAndAsksForNothingMore) {
  FetcherRun run(20, 4);
  std::timed_mutex release;  // held by the test: the requests stay out until it lets them go
  release.lock();
  run.requests.gate = [&](const std::string&) {
    if (release.try_lock_for(10s)) release.unlock();
  };
  {
    OrderedPageFetcher pages = run.Make();
    std::jthread canceller([&] {
      run.requests.WaitForAsked(4);
      run.context.cancelled = true;
    });
    const FetchedPage page = pages.Take(0);
    canceller.join();
    EXPECT_FALSE(page.answered);
    EXPECT_TRUE(page.body.empty());
    EXPECT_EQ(run.requests.AskedCount(), 4u);
    release.unlock();
  }
  EXPECT_EQ(run.requests.AskedCount(), 4u);
  EXPECT_EQ(run.requests.out, 0);
}

// ---------------------------------------------------------------------------
// The jobs over several connections, against the sample service.

// Counts the requests (from any thread) and notes how many were asked for
// when each rest began.
struct CountingWait : RequestWait {
  std::string Fetch(const FetchArgs& args) override {
    const int n = ++count;
    if (onRequest && !onRequest(n)) {
      if (args.status) *args.status = 0;
      if (args.answered) *args.answered = false;
      return {};
    }
    return vb::Fetch(args);
  }
  std::atomic<int> count{0};
  std::function<bool(int)> onRequest;  // called on the requests' threads
};

struct ParallelRun {
  explicit ParallelRun(SampleServiceOptions options) : service(std::move(options)) {
    EXPECT_TRUE(service.Start());
    settings.services = Services::Classic;
    settings.quoteHost = settings.pageHost = settings.datacenterHost = service.Host();
    settings.restMs = 3;
    settings.timeoutSeconds = 2;
  }

  // One run of `kind` with `connections`: its rows, display log and export.
  struct Result {
    RunOutcome outcome;
    std::vector<ResultRow> rows;
    std::vector<std::string> log;
    std::vector<int> requestsAtRests;  // requests asked for when each rest began
    std::string exported;
  };
  Result Run(int kind, int connections) {
    settings.connections = connections;
    ResultTable table;
    RecordingDisplay display;
    display.kind = kind;
    TestFolder folder;
    display.folder = folder.path();
    CountingWait requests;
    CollectionController controller(settings, table, display, &requests);
    Result result;
    display.onPendingMessages = [&] {  // the job looks at its messages right after each rest
      if (display.pauses.size() > result.requestsAtRests.size()) result.requestsAtRests.push_back(requests.count);
    };
    controller.RunSelectedJob();
    result.outcome = controller.LastRun();
    result.rows = table.Rows();
    result.log = display.log;
    if (table.RowCount() > 0) {
      controller.ExportResults();
      result.exported = ReadFileBytes(folder.File(ExportFileName(kind)));
      display.log.clear();
    }
    return result;
  }

  SampleService service;
  Settings settings;
};

void ExpectSameRun(const ParallelRun::Result& one, const ParallelRun::Result& more) {
  EXPECT_EQ(more.outcome.result, one.outcome.result);
  EXPECT_EQ(more.outcome.message, one.outcome.message);
  EXPECT_EQ(more.rows, one.rows);
  EXPECT_EQ(more.log, one.log);  // progress, rests and messages in the same order
  EXPECT_EQ(more.exported, one.exported);
}

TEST(ParallelPages, EveryKindGivesWhatOneConnectionGives) {
  const struct {
    int kind;
    int stocks;
  } cases[] = {{kKindMainBusiness, 60}, {kKindConceptTheme, 45}, {kKindMainConcept, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    ParallelRun run({.stockCount = c.stocks});
    const ParallelRun::Result one = run.Run(c.kind, 1);
    ASSERT_EQ(one.outcome.result, RunResult::Completed);
    ASSERT_FALSE(one.exported.empty());
    for (int connections : {2, 8}) {
      SCOPED_TRACE(connections);
      ExpectSameRun(one, run.Run(c.kind, connections));
    }
  }
}

// At a rest no page after it has been asked for, on any connection: the
// requests so far are the two of the stock list and the thousand pages
// before the rest. Kind 1 rests in its concept pass on the run's count.
TEST(ParallelPages, RestsHoldEveryConnection) {
  {
    ParallelRun run({.stockCount = 1003});
    const ParallelRun::Result one = run.Run(kKindMainBusiness, 1);
    const ParallelRun::Result four = run.Run(kKindMainBusiness, 4);
    EXPECT_EQ(four.requestsAtRests, std::vector<int>{2 + 1000});
    ExpectSameRun(one, four);
  }
  {
    ParallelRun run({.stockCount = 600});
    const ParallelRun::Result four = run.Run(kKindMainConcept, 4);
    EXPECT_EQ(four.outcome.result, RunResult::Completed);
    // 600 company pages, the concept pass's stock list, 400 concept pages.
    EXPECT_EQ(four.requestsAtRests, std::vector<int>{2 + 600 + 2 + 400});
  }
}

// Failing pages fail as they do with one connection: the same empty cells,
// counts and messages, also for answers that time out.
TEST(ParallelPages, FailuresAndTimeOutsCountAsWithOneConnection) {
  const SampleUniverse universe(40, 1);
  const struct {
    const char* name;
    PageFailure failure;
    int failing;  // stocks whose pages fail
  } cases[] = {
      {"no answer", PageFailure::ConnectionReset, 3},
      {"server error", PageFailure::ServerError, 2},
      {"trickled headers", PageFailure::TrickledHeaders, 2},
      {"malformed chunk", PageFailure::MalformedChunk, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> codes;
    for (int i = 0; i < c.failing; ++i) codes.push_back(universe.stock(3 + 11 * i).code);
    ParallelRun run({.stockCount = 40, .failingPageCodes = codes, .pageFailure = c.failure, .trickleMs = 400});
    run.settings.timeoutSeconds = 1;
    const ParallelRun::Result one = run.Run(kKindMainBusiness, 1);
    EXPECT_NE(one.outcome.message.find("只股票的页面获取失败"), std::string::npos) << one.outcome.message;
    ExpectSameRun(one, run.Run(kKindMainBusiness, 4));
  }
}

// Over seeded page failures and a server that drops its connections
// without a word every few answers, runs with 1, 4 and 8 connections give
// the same rows, messages and export bytes: a dropped kept connection
// costs no page, whichever connection meets it.
TEST(ParallelPages, SeededFailuresAndDroppedConnectionsGiveOneExportAtAnyCount) {
  const struct {
    const char* name;
    PageFailure failure;
    int failingTimes;  // 0: always
  } cases[] = {
      {"pages that always fail", PageFailure::ServerError, 0},
      // Always: a page reset once may be sent again at once (on a kept
      // connection) or wait for the retry pass (on a new one), which the
      // display's log would tell apart.
      {"pages always reset", PageFailure::ConnectionReset, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SampleServiceOptions options{.stockCount = 150,
                                       .failingPageShare = 0.05,
                                       .pageFailure = c.failure,
                                       .failingPageTimes = c.failingTimes,
                                       .dropConnectionEvery = 7};
    // The service counts each page's failures: a service of its own per run.
    ParallelRun first(options);
    const ParallelRun::Result one = first.Run(kKindMainBusiness, 1);
    ASSERT_FALSE(one.exported.empty());
    EXPECT_EQ(one.outcome.result, RunResult::Completed);
    for (int connections : {4, 8}) {
      SCOPED_TRACE(connections);
      ParallelRun other(options);
      ExpectSameRun(one, other.Run(kKindMainBusiness, connections));
    }
  }
}

// The retry pass over several connections: pages that fail once answer
// when asked again at the end of the pass, fill their own rows, and the run
// is what a one-connection run against a like service gives. (The service
// counts each page's failures, so each run has a service of its own.)
TEST(ParallelPages, RetriedPagesFillTheirRowsAsWithOneConnection) {
  const SampleUniverse universe(50, 1);
  const std::vector<std::string> codes = {universe.stock(2).code, universe.stock(17).code, universe.stock(40).code};
  const SampleServiceOptions options{.stockCount = 50,
                                     .failingPageCodes = codes,
                                     .pageFailure = PageFailure::ServerError,
                                     .failingPageTimes = 1};
  ParallelRun first(options), second(options);
  const ParallelRun::Result one = first.Run(kKindMainBusiness, 1);
  EXPECT_EQ(one.outcome.result, RunResult::Completed);
  EXPECT_EQ(one.outcome.message, "主营业务数据更新完毕！");
  EXPECT_EQ(one.rows[2][kColumnText - 1], universe.MainBusiness(2));
  ExpectSameRun(one, second.Run(kKindMainBusiness, 4));
}

// A cancel during a page request with four connections: the run ends
// cancelled with no message, asks for nothing after the cancel (but for
// requests of the other connections already on their way), keeps only rows
// of pages it had taken, and the next run completes.
TEST(ParallelPages, CancelStopsTheRunAtOnce) {
  ParallelRun run({.stockCount = 200});
  run.settings.connections = 4;
  ResultTable table;
  RecordingDisplay display;
  display.kind = kKindMainBusiness;
  CountingWait requests;
  CollectionController controller(run.settings, table, display, &requests);
  requests.onRequest = [&](int n) {
    if (n == 30) controller.CancelRun();
    return n != 30;
  };
  controller.RunSelectedJob();
  EXPECT_EQ(controller.LastRun().result, RunResult::Cancelled);
  EXPECT_TRUE(display.infos.empty());
  EXPECT_LE(requests.count, 30 + 3);
  EXPECT_LT(table.RowCount(), 30 - 2);
  EXPECT_FALSE(controller.IsRunning());

  requests.onRequest = nullptr;
  controller.RunSelectedJob();
  EXPECT_EQ(controller.LastRun().result, RunResult::Completed);
  EXPECT_EQ(table.RowCount(), 200);
}

}  // namespace
}  // namespace vb::test
