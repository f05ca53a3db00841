// The four collection jobs end to end against the sample service, through
// the controller as the start button runs them, as typed test suites over a
// table holder: a type with `ResultTable& Table()`, run on the result
// table both programs share (table_cases_test.cpp).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "base/text.h"
#include "collect/controller.h"
#include "collect/export.h"
#include "collect/progress.h"
#include "collect/result_table.h"
#include "collect/run_frame.h"
#include "recording_display.h"
#include "test_folder.h"
#include "tools/sample-service/sample_service.h"

namespace vb::test {

// The jobs' requests as the window's wait sees them: each is counted and
// made inline, and `onRequest` runs before one is made; it may answer
// false to abandon the request (no answer: empty body, status 0).
struct CountingRequests : RequestWait {
  std::string Fetch(const FetchArgs& args) override {
    ++count;
    if (onRequest && !onRequest(count)) {
      if (args.status) *args.status = 0;
      if (args.answered) *args.answered = false;
      return {};
    }
    return vb::Fetch(args);
  }
  int count = 0;
  std::function<bool(int)> onRequest;
};

// A sample service, a table, a recording display and a controller over them.
template <class Holder>
struct JobRun {
  explicit JobRun(SampleServiceOptions options) : service(std::move(options)) {
    EXPECT_TRUE(service.Start());
    settings.services = Services::Classic;
    settings.quoteHost = settings.pageHost = settings.datacenterHost = service.Host();
    settings.restMs = 7;
  }

  const RunOutcome& Run(int kind, int dataNumber = 1) {
    display.kind = kind;
    display.dataNumber = dataNumber;
    controller.RunSelectedJob();
    return controller.LastRun();
  }

  // The six cells of a row.
  std::array<std::string, kColumnCount> Row(int row) const {
    std::array<std::string, kColumnCount> cells;
    for (int c = 1; c <= kColumnCount; ++c) cells[size_t(c - 1)] = table.GetCellText(row, c);
    return cells;
  }
  const SampleUniverse& universe() const { return service.universe(); }

  // Every request met what the services expect.
  void ExpectNoRejections() const {
    const SampleServiceStats stats = service.Stats();
    EXPECT_EQ(stats.rejected, 0) << (stats.rejections.empty() ? "" : stats.rejections.front());
  }

  SampleService service;
  Settings settings;
  Holder holder;
  ResultTable& table = holder.Table();
  test::RecordingDisplay display;
  CountingRequests requests;
  CollectionController controller{settings, table, display, &requests};
};

inline SampleServiceOptions Stocks(int count) { return {.stockCount = count}; }

// The busy display at the start and the idle one with a single message at
// the end.
inline void ExpectFrame(const test::RecordingDisplay& display, const std::string& message) {
  ASSERT_GE(display.log.size(), 8u);
  EXPECT_EQ(display.log[0], "caption 运 行");
  // A new run shows nothing of the last one while its data comes.
  const bool cost = display.kind == kKindMainForceCost;
  EXPECT_EQ(display.log[1], std::string("count ") + (cost ? kFetchingCostData : kFetchingStockList));
  EXPECT_EQ(display.log[2], "progress on");
  EXPECT_EQ(display.log[3], "notes off");
  const size_t n = display.log.size();
  EXPECT_EQ(display.log[n - 4], "caption 开 始");
  EXPECT_EQ(display.log[n - 3], "progress off");
  EXPECT_EQ(display.log[n - 2], "notes on");
  EXPECT_EQ(display.log[n - 1], "info " + message);
  EXPECT_EQ(display.infos, std::vector<std::string>{message});
  EXPECT_TRUE(display.IsIdle());
}

template <class Holder>
class JobCases : public ::testing::Test {};
TYPED_TEST_SUITE_P(JobCases);

template <class Holder>
class ControllerCases : public ::testing::Test {};
TYPED_TEST_SUITE_P(ControllerCases);

TYPED_TEST_P(JobCases, MainBusinessTakesTheSixthSpanOfEveryCompanyPage) {
  JobRun<TypeParam> run(Stocks(40));
  const RunOutcome& outcome = run.Run(kKindMainBusiness);
  EXPECT_EQ(outcome.result, RunResult::Completed);
  ExpectFrame(run.display, "主营业务数据更新完毕！");
  ASSERT_EQ(run.table.RowCount(), 40);
  bool shanghai = false, shenzhen = false;
  for (int i = 1; i <= 40; ++i) {
    const SampleStock& stock = run.universe().stock(i - 1);
    const auto row = run.Row(i);
    EXPECT_EQ(row[0], "");
    EXPECT_EQ(row[1], stock.market == "2" ? "0" : "1") << stock.code;
    EXPECT_EQ(row[2], stock.code);
    EXPECT_EQ(row[3], "空值");
    EXPECT_EQ(row[4], run.universe().MainBusiness(i - 1)) << stock.code;
    EXPECT_EQ(row[5], "0.000");
    (stock.market == "1" ? shanghai : shenzhen) = true;
  }
  EXPECT_TRUE(shanghai && shenzhen);
  ASSERT_GE(run.display.counts.size(), 2u);
  EXPECT_EQ(run.display.counts[1], "[1/40]");
  EXPECT_EQ(run.display.counts.back(), "[40/40]");
  EXPECT_EQ(run.display.percents.back(), "已完成：100%");
  EXPECT_TRUE(run.display.pauses.empty());
  EXPECT_EQ(run.controller.ProcessedCount(), 40);
  run.ExpectNoRejections();
}

TYPED_TEST_P(JobCases, ConceptThemeJoinsConceptNamesWithTrailingCommas) {
  JobRun<TypeParam> run(Stocks(30));
  EXPECT_EQ(run.Run(kKindConceptTheme, 7).result, RunResult::Completed);
  ExpectFrame(run.display, "概念题材数据更新完毕！");
  ASSERT_EQ(run.table.RowCount(), 30);
  int withoutConcepts = 0;
  for (int i = 1; i <= 30; ++i) {
    EXPECT_EQ(run.Row(i)[3], "7");
    EXPECT_EQ(run.Row(i)[4], run.universe().ExpectedConceptText(i - 1)) << run.Row(i)[2];
    if (run.Row(i)[4].empty()) ++withoutConcepts;
  }
  EXPECT_LT(withoutConcepts, 30);
  run.ExpectNoRejections();
}

TYPED_TEST_P(JobCases, MainConceptRunsBothPassesOnOneScale) {
  JobRun<TypeParam> run(Stocks(20));
  // The data-number selector kept 5 from another kind: kind 1 still writes
  // its own 2 and 3.
  EXPECT_EQ(run.Run(kKindMainConcept, 5).result, RunResult::Completed);
  ExpectFrame(run.display, "［主营业务＋主题投资］数据更新完毕！");
  ASSERT_EQ(run.table.RowCount(), 40);
  for (int i = 1; i <= 20; ++i) {
    const SampleStock& stock = run.universe().stock(i - 1);
    EXPECT_EQ(run.Row(i)[2], stock.code);
    EXPECT_EQ(run.Row(i)[3], "2");
    EXPECT_EQ(run.Row(i)[4], run.universe().MainBusiness(i - 1));
    EXPECT_EQ(run.Row(20 + i)[2], stock.code);
    EXPECT_EQ(run.Row(20 + i)[3], "3");
    EXPECT_EQ(run.Row(20 + i)[4], run.universe().ExpectedConceptText(i - 1));
  }
  // The waiting text, then one count per record.
  ASSERT_EQ(run.display.counts.size(), 41u);
  EXPECT_EQ(run.display.counts[20], "[20/40]");
  // From the 20th record on, the time left follows.
  EXPECT_EQ(run.display.percents[20].rfind("已完成：50% 剩余约", 0), 0u) << run.display.percents[20];
  EXPECT_EQ(run.display.counts.back(), "[40/40]");
  EXPECT_EQ(run.display.percents.back(), "已完成：100%");
  // The second pass keeps the table and the busy display, with no message between.
  EXPECT_EQ(std::count(run.display.log.begin(), run.display.log.end(), "caption 运 行"), 2);
  EXPECT_EQ(run.service.Stats().quoteTotal, 2);
  run.ExpectNoRejections();
}

TYPED_TEST_P(JobCases, MainForceCostMakesOneRowPerRecord) {
  JobRun<TypeParam> run(Stocks(50));
  EXPECT_EQ(run.Run(kKindMainForceCost, 5).result, RunResult::Completed);
  ExpectFrame(run.display, "主控成本数据更新完毕！");
  ASSERT_EQ(run.table.RowCount(), 50);
  for (int i = 1; i <= 50; ++i) {
    const std::string& code = run.universe().stock(i - 1).code;
    EXPECT_EQ(run.Row(i)[1], SampleUniverse::CostMarketFlag(code)) << code;
    EXPECT_EQ(run.Row(i)[2], code);
    EXPECT_EQ(run.Row(i)[3], "5");
    EXPECT_EQ(run.Row(i)[4], run.universe().ExpectedCostText(i - 1)) << code;
    EXPECT_EQ(run.Row(i)[5], "0.000");
  }
  EXPECT_EQ(run.display.counts.back(), "[50/50]");
  run.ExpectNoRejections();
}

TYPED_TEST_P(JobCases, RestsAtEveryThousandthRecord) {
  {
    JobRun<TypeParam> run(Stocks(1001));
    EXPECT_EQ(run.Run(kKindMainBusiness).result, RunResult::Completed);
    EXPECT_EQ(run.display.pauses, std::vector<int>{7});
    const auto pause = std::find(run.display.log.begin(), run.display.log.end(), "pause 7");
    ASSERT_NE(pause, run.display.log.begin());
    EXPECT_EQ(*(pause - 1), "count [1000/1001]");
    EXPECT_EQ(*(pause + 1), "count [1001/1001]");
    // The rest says so on the percentage label, then it reads as before.
    const auto rest = std::find(run.display.percents.begin(), run.display.percents.end(), "休息1秒…");
    ASSERT_NE(rest, run.display.percents.end());
    ASSERT_NE(rest, run.display.percents.begin());
    ASSERT_NE(rest + 1, run.display.percents.end());
    EXPECT_EQ(*(rest + 1), *(rest - 1));
    EXPECT_EQ((rest - 1)->rfind("已完成：", 0), 0u) << *(rest - 1);
  }
  {
    // Kind 1 rests on its continuing count, here in the concept pass.
    JobRun<TypeParam> run(Stocks(600));
    EXPECT_EQ(run.Run(kKindMainConcept).result, RunResult::Completed);
    EXPECT_EQ(run.display.pauses, std::vector<int>{7});
    const auto pause = std::find(run.display.log.begin(), run.display.log.end(), "pause 7");
    ASSERT_NE(pause, run.display.log.begin());
    EXPECT_EQ(*(pause - 1), "count [1000/1200]");
  }
}

// A run that cannot get its stock list or cost data stops at once, with no
// rows, the idle display and a message.
TYPED_TEST_P(JobCases, MissingSourceStopsTheRunWithAMessage) {
  const struct {
    const char* what;
    SampleServiceOptions options;
    bool listRequested;
  } quoteCases[] = {
      {"total without answer", {.stockCount = 10, .quoteFailure = QuoteFailure::TotalNoResponse}, false},
      {"no total:", {.stockCount = 10, .quoteFailure = QuoteFailure::NoTotal}, false},
      {"list without answer", {.stockCount = 10, .quoteFailure = QuoteFailure::ListNoResponse}, true},
      {"list without rows", {.stockCount = 10, .quoteFailure = QuoteFailure::NoRows}, true},
      // A total that is no positive whole number.
      {"total abc", {.stockCount = 10, .totalText = "abc"}, false},
      {"total 0", {.stockCount = 10, .totalText = "0"}, false},
      {"total -5", {.stockCount = 10, .totalText = "-5"}, false},
      {"empty total", {.stockCount = 10, .totalText = ""}, false},
      {"total 3.5", {.stockCount = 10, .totalText = "3.5"}, false},
  };
  for (const auto& c : quoteCases) {
    for (int kind : {kKindMainBusiness, kKindConceptTheme, kKindMainConcept}) {
      SCOPED_TRACE(testing::Message() << c.what << ", kind " << kind);
      JobRun<TypeParam> run(c.options);
      run.table.AppendRow(MakeResultRow("", "left over", "", ""));
      EXPECT_EQ(run.Run(kind).result, RunResult::SourceFailed);
      ExpectFrame(run.display, kStockListFailed);
      EXPECT_EQ(run.table.RowCount(), 0);
      // (A list request reset on a kept-alive connection goes out once more on a fresh one.)
      EXPECT_EQ(run.service.Stats().quoteList > 0, c.listRequested);
      EXPECT_EQ(run.service.Stats().companyPages + run.service.Stats().conceptPages, 0);
      run.ExpectNoRejections();
    }
  }
  {
    // Kind 1 whose second pass finds no list fails, and keeps the rows of
    // its first pass.
    JobRun<TypeParam> run({.stockCount = 10, .quoteFailure = QuoteFailure::ListNoResponse, .quoteFailureFromPass = 1});
    EXPECT_EQ(run.Run(kKindMainConcept).result, RunResult::SourceFailed);
    ExpectFrame(run.display, kStockListFailed);
    ASSERT_EQ(run.table.RowCount(), 10);
    for (int i = 1; i <= 10; ++i) {
      EXPECT_EQ(run.Row(i)[2], run.universe().stock(i - 1).code);
      EXPECT_EQ(run.Row(i)[3], "2");
      EXPECT_EQ(run.Row(i)[4], run.universe().MainBusiness(i - 1));
    }
  }
  // A document without records brought nothing either.
  for (DataCentreFailure failure : {DataCentreFailure::NoResponse, DataCentreFailure::ServerError,
                                    DataCentreFailure::MalformedJson, DataCentreFailure::Empty}) {
    SCOPED_TRACE(static_cast<int>(failure));
    JobRun<TypeParam> run({.stockCount = 10, .dataCentreFailure = failure});
    EXPECT_EQ(run.Run(kKindMainForceCost).result, RunResult::SourceFailed);
    ExpectFrame(run.display, kCostDataFailed);
    EXPECT_EQ(run.table.RowCount(), 0);
  }
}

// A run whose count does not match returns to idle and says by how much.
TYPED_TEST_P(JobCases, IncompleteRunSaysWhatWasMissing) {
  {
    JobRun<TypeParam> run({.stockCount = 20, .listChange = 3});  // announces 17, lists 20
    EXPECT_EQ(run.Run(kKindMainBusiness).result, RunResult::Incomplete);
    ExpectFrame(run.display, "数据采集未完成：已处理20条，应为17条，请重试！");
    EXPECT_EQ(run.table.RowCount(), 20);
    EXPECT_EQ(run.display.percents.back(), "已完成：118%");
    // The next click starts afresh: the table is cleared first.
    run.display.infos.clear();
    run.Run(kKindConceptTheme);
    EXPECT_EQ(run.table.RowCount(), 20);
  }
  {
    // Kind 1 whose first pass does not match ends without a concept pass.
    JobRun<TypeParam> run({.stockCount = 12, .listChange = 2});
    EXPECT_EQ(run.Run(kKindMainConcept).result, RunResult::Incomplete);
    ExpectFrame(run.display, "数据采集未完成：已处理12条，应为10条，请重试！");
    EXPECT_EQ(run.service.Stats().conceptPages, 0);
  }
  {
    // The list grows between the passes: 8 stocks, then 10, against twice 10.
    JobRun<TypeParam> run({.stockCount = 10, .listChangeBetweenPasses = 2});
    EXPECT_EQ(run.Run(kKindMainConcept).result, RunResult::Incomplete);
    ExpectFrame(run.display, "数据采集未完成：已处理18条，应为20条，请重试！");
    EXPECT_EQ(run.table.RowCount(), 18);
  }
}

// Every way a page can fail makes it a failed page: its row keeps an empty
// cell, the message counts its stock, and the next stock's page is
// unharmed, with one connection and with four. Each request ends within
// its time-out, however slowly the answer trickles, and the failing page is
// asked for once per round (1 + retries), a time-out included; only a
// reset before any answer on a kept connection is sent again at once, on
// each kept connection it meets until one is opened for it (one connection:
// twice per round; four: up to five).
TYPED_TEST_P(JobCases, EveryBadPageCountsAsFailed) {
  const SampleUniverse universe(20, 1);
  const std::string failing = universe.stock(4).code;
  const struct {
    const char* name;
    PageFailure failure;
    int status = 500;  // of ServerError
    bool resent = false;  // asked again on every kept connection it meets
  } cases[] = {
      {"no answer", PageFailure::ConnectionReset, 500, true},
      {"404", PageFailure::ServerError, 404},
      {"500", PageFailure::ServerError, 500},
      {"503", PageFailure::ServerError, 503},
      {"empty body", PageFailure::EmptyBody},
      {"unasked content encoding", PageFailure::ContentEncoding},
      {"status line, then closed", PageFailure::StatusLineThenClose},
      {"malformed chunk size", PageFailure::MalformedChunk},
      {"chunked page cut short", PageFailure::CutChunk},
      {"announced length shorter than the page", PageFailure::ShortLength},
      {"trickled headers", PageFailure::TrickledHeaders},
      {"trickled body", PageFailure::TrickledBody},
  };
  for (const auto& c : cases) {
    for (int connections : {1, 4}) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << connections << " connections");
      JobRun<TypeParam> run({.stockCount = 20,
                             .failingPageCodes = {failing},
                             .pageFailure = c.failure,
                             .failingPageStatus = c.status,
                             .trickleMs = 300});
      run.settings.timeoutSeconds = 1;
      run.settings.connections = connections;
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(run.Run(kKindMainBusiness).result, RunResult::Completed);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      ExpectFrame(run.display, "主营业务数据更新完毕！（其中1只股票的页面获取失败）");
      ASSERT_EQ(run.table.RowCount(), 20);
      for (int i = 1; i <= 20; ++i) {
        EXPECT_EQ(run.Row(i)[2], universe.stock(i - 1).code);
        EXPECT_EQ(run.Row(i)[4], i == 5 ? "" : universe.MainBusiness(i - 1)) << i;
      }
      int asked = 0;
      for (const SampleRequestRecord& r : run.service.RequestLog()) asked += r.target == "/" + failing + "/company.html";
      EXPECT_GE(asked, 1 + run.settings.retries);
      EXPECT_LE(asked, (c.resent ? 1 + connections : 1) * (1 + run.settings.retries));
      // One time-out of one second per round at most, and a generous margin.
      EXPECT_LT(seconds, 2 + 5.0);
      run.ExpectNoRejections();
    }
  }
}

// A server that sends the next stock's page unasked after a page, a
// moment later, on the same connection: the request that reads it as its
// answer finds another stock named and fails; that connection is closed
// before anything more is read from it, and the retry fills the row. Every
// row ends right, with one connection and with four.
TYPED_TEST_P(JobCases, AnUnaskedAnswerIsNeverReadAsAnotherStocksPage) {
  const SampleUniverse universe(20, 1);
  for (int connections : {1, 4}) {
    SCOPED_TRACE(testing::Message() << connections << " connections");
    JobRun<TypeParam> run(
        {.stockCount = 20, .failingPageCodes = {universe.stock(4).code}, .pageFailure = PageFailure::SurplusAnswer});
    run.settings.connections = connections;
    EXPECT_EQ(run.Run(kKindMainBusiness).result, RunResult::Completed);
    ExpectFrame(run.display, "主营业务数据更新完毕！");
    ASSERT_EQ(run.table.RowCount(), 20);
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(run.Row(i)[4], universe.MainBusiness(i - 1)) << i;
    run.ExpectNoRejections();
  }
}

// Up to a tenth of a run's pages may fail: the run completes and counts
// their stocks. More, and the run is incomplete; its rows stay.
TYPED_TEST_P(JobCases, MoreThanATenthOfThePagesFailedLeavesTheRunIncomplete) {
  const SampleUniverse universe(20, 1);
  auto codes = [&](int n) {
    std::vector<std::string> list;
    for (int i = 0; i < n; ++i) list.push_back(universe.stock((7 * i + 1) % 20).code);  // all distinct
    return list;
  };
  const struct {
    int kind;
    int failingStocks;  // both pages of each fail
    RunResult result;
    const char* message;
  } cases[] = {
      {kKindMainBusiness, 2, RunResult::Completed, "主营业务数据更新完毕！（其中2只股票的页面获取失败）"},
      {kKindMainBusiness, 3, RunResult::Incomplete, "数据采集未完成：3只股票的页面获取失败，请检查网络后重试！"},
      {kKindConceptTheme, 20, RunResult::Incomplete, "数据采集未完成：20只股票的页面获取失败，请检查网络后重试！"},
      // 4 of 40 pages.
      {kKindMainConcept, 2, RunResult::Completed, "［主营业务＋主题投资］数据更新完毕！（其中2只股票的页面获取失败）"},
      {kKindMainConcept, 3, RunResult::Incomplete, "数据采集未完成：3只股票的页面获取失败，请检查网络后重试！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    JobRun<TypeParam> run(
        {.stockCount = 20, .failingPageCodes = codes(c.failingStocks), .pageFailure = PageFailure::ServerError});
    EXPECT_EQ(run.Run(c.kind).result, c.result);
    ExpectFrame(run.display, c.message);
    EXPECT_EQ(run.table.RowCount(), c.kind == kKindMainConcept ? 40 : 20);
  }
  {
    // Only the pages of this run count: a run after a hopeless one completes.
    JobRun<TypeParam> run({.stockCount = 20, .failingPageCodes = codes(3)});
    EXPECT_EQ(run.Run(kKindMainBusiness).result, RunResult::Incomplete);
    run.display.infos.clear();
    EXPECT_EQ(run.Run(kKindMainForceCost).result, RunResult::Completed);
    EXPECT_EQ(run.display.infos, std::vector<std::string>{"主控成本数据更新完毕！"});
  }
}

// The main business and the concepts of every stock, read from the pages
// in the layout of the older site and of the current one.
TYPED_TEST_P(JobCases, EachPageLayoutGivesTheRightCells) {
  const struct {
    PageLayout layout;
    int kind;
    const char* message;
  } cases[] = {
      {PageLayout::Classic, kKindMainBusiness, "主营业务数据更新完毕！"},
      {PageLayout::Label, kKindMainBusiness, "主营业务数据更新完毕！"},
      {PageLayout::Label, kKindConceptTheme, "概念题材数据更新完毕！"},
      {PageLayout::Label, kKindMainConcept, "［主营业务＋主题投资］数据更新完毕！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "layout " << static_cast<int>(c.layout) << ", kind " << c.kind);
    JobRun<TypeParam> run({.stockCount = 12, .pageLayout = c.layout});
    const RunOutcome& outcome = run.Run(c.kind);
    EXPECT_EQ(outcome.result, RunResult::Completed);
    EXPECT_FALSE(outcome.layoutWarning);
    ExpectFrame(run.display, c.message);
    const bool company = c.kind != kKindConceptTheme;
    const bool concepts = c.kind != kKindMainBusiness;
    ASSERT_EQ(run.table.RowCount(), company && concepts ? 24 : 12);
    for (int i = 1; i <= 12; ++i) {
      if (company) {
        EXPECT_EQ(run.Row(i)[4], run.universe().MainBusiness(i - 1)) << i;
      }
      if (concepts) {
        EXPECT_EQ(run.Row(company ? 12 + i : i)[4], run.universe().ExpectedConceptText(i - 1)) << i;
      }
    }
    run.ExpectNoRejections();
  }
}

// Pages without a usable answer are asked for again at the end of their
// pass, after one rest, in list order, and fill their own rows; only the
// pages still failed are counted.
TYPED_TEST_P(JobCases, FailedPagesAreAskedForAgainAtTheEndOfTheirPass) {
  const SampleUniverse universe(20, 1);
  const std::vector<std::string> failing{universe.stock(2).code, universe.stock(11).code, universe.stock(16).code};
  const struct {
    const char* what;
    int kind;
    int failingTimes;  // each failing page fails this often, then answers
    int retries;
    bool filled;           // the failing pages' rows hold their text in the end
    int extraRequests;     // page requests beyond one per stock and pass
    int rests;             // rests of the retry pass
    RunResult result;
    const char* message;
  } cases[] = {
      {"fails once, answers the retry", kKindMainBusiness, 1, 1, true, 3, 1, RunResult::Completed,
       "主营业务数据更新完毕！"},
      {"fails twice, one retry", kKindMainBusiness, 2, 1, false, 3, 1, RunResult::Incomplete,
       "数据采集未完成：3只股票的页面获取失败，请检查网络后重试！"},
      {"fails twice, two retries", kKindConceptTheme, 2, 2, true, 6, 2, RunResult::Completed,
       "概念题材数据更新完毕！"},
      {"fails always, three retries", kKindConceptTheme, 0, 3, false, 9, 3, RunResult::Incomplete,
       "数据采集未完成：3只股票的页面获取失败，请检查网络后重试！"},
      {"no retries: no second request", kKindMainBusiness, 1, 0, false, 0, 0, RunResult::Incomplete,
       "数据采集未完成：3只股票的页面获取失败，请检查网络后重试！"},
      // Each pass retries its own pages: 3 company and 3 concept pages.
      {"kind 1, fails once", kKindMainConcept, 1, 1, true, 6, 2, RunResult::Completed,
       "［主营业务＋主题投资］数据更新完毕！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    JobRun<TypeParam> run({.stockCount = 20,
                           .failingPageCodes = failing,
                           .pageFailure = PageFailure::ServerError,
                           .failingPageTimes = c.failingTimes});
    run.settings.retries = c.retries;
    EXPECT_EQ(run.Run(c.kind).result, c.result);
    ExpectFrame(run.display, c.message);
    const bool kind1 = c.kind == kKindMainConcept;
    ASSERT_EQ(run.table.RowCount(), kind1 ? 40 : 20);
    for (int row = 1; row <= run.table.RowCount(); ++row) {
      const int i = (row - 1) % 20;
      const bool concepts = c.kind == kKindConceptTheme || row > 20;
      const std::string text = concepts ? universe.ExpectedConceptText(i) : universe.MainBusiness(i);
      const bool failed = std::count(failing.begin(), failing.end(), universe.stock(i).code) > 0;
      EXPECT_EQ(run.Row(row)[2], universe.stock(i).code);
      EXPECT_EQ(run.Row(row)[4], failed && !c.filled ? "" : text) << row;
    }
    const SampleServiceStats stats = run.service.Stats();
    EXPECT_EQ(stats.companyPages + stats.conceptPages, (kind1 ? 40 : 20) + c.extraRequests);
    EXPECT_EQ(run.display.pauses, std::vector<int>(size_t(c.rests), 7));
    EXPECT_EQ(run.controller.ProcessedCount(), kind1 ? 40 : 20);
    // Each round's rest shows what is going on, not a finished "[20/20]":
    // the count label names the pages retried, right before the rest.
    std::vector<std::string> beforeRests;
    for (size_t k = 1; k < run.display.log.size(); ++k) {
      if (run.display.log[k].starts_with("pause ")) beforeRests.push_back(run.display.log[k - 1]);
    }
    EXPECT_EQ(beforeRests, std::vector<std::string>(size_t(c.rests), "count 重试失败的页面：3只"));

    // The retries come after the pass's last page, in list order, before
    // the next pass asks for its list.
    const std::vector<SampleRequestRecord> log = run.service.RequestLog();
    std::vector<std::string> pageTargets;
    for (const SampleRequestRecord& r : log) {
      if (r.endpoint == SampleEndpoint::QuoteTotal && !pageTargets.empty()) pageTargets.push_back("next pass");
      if (r.endpoint == SampleEndpoint::CompanyPage || r.endpoint == SampleEndpoint::ConceptPage) {
        pageTargets.push_back(r.target);
      }
    }
    const std::string page = c.kind == kKindConceptTheme ? "/concept.html" : "/company.html";
    std::vector<std::string> retried;
    for (int round = 0; round < c.extraRequests / (kind1 ? 6 : 3); ++round)
      for (const std::string& code : failing) retried.push_back("/" + code + page);
    ASSERT_GE(pageTargets.size(), 20 + retried.size());
    EXPECT_EQ(std::vector<std::string>(pageTargets.begin() + 20, pageTargets.begin() + 20 + long(retried.size())),
              retried);
    if (kind1) {
      EXPECT_EQ(pageTargets[20 + retried.size()], "next pass");
    }
    run.ExpectNoRejections();
  }
  {
    // No failed page: no extra request and no rest.
    JobRun<TypeParam> run(Stocks(20));
    run.settings.retries = 3;
    EXPECT_EQ(run.Run(kKindMainConcept).result, RunResult::Completed);
    EXPECT_EQ(run.service.Stats().companyPages + run.service.Stats().conceptPages, 40);
    EXPECT_TRUE(run.display.pauses.empty());
  }
}

// When most answered pages of a kind give no text the run still completes
// and keeps its rows, but its message warns that the site has changed.
TYPED_TEST_P(JobCases, PagesWithoutTheSoughtTextWarnOfAChangedLayout) {
  const struct {
    int kind;
    const char* message;
  } cases[] = {
      {kKindMainBusiness, "主营业务数据更新完毕，但8只股票的页面未找到所需内容，网站页面可能已改版，请检查数据！"},
      {kKindConceptTheme, "概念题材数据更新完毕，但8只股票的页面未找到所需内容，网站页面可能已改版，请检查数据！"},
      {kKindMainConcept,
       "［主营业务＋主题投资］数据更新完毕，但8只股票的页面未找到所需内容，网站页面可能已改版，请检查数据！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    JobRun<TypeParam> run({.stockCount = 8, .pageLayout = PageLayout::Empty});
    const RunOutcome& outcome = run.Run(c.kind);
    EXPECT_EQ(outcome.result, RunResult::Completed);
    EXPECT_TRUE(outcome.layoutWarning);
    EXPECT_EQ(outcome.textless, 8);
    ExpectFrame(run.display, c.message);
    ASSERT_EQ(run.table.RowCount(), c.kind == kKindMainConcept ? 16 : 8);
    for (int row = 1; row <= run.table.RowCount(); ++row) EXPECT_EQ(run.Row(row)[4], "") << row;
  }
  {
    // A failed page is no answered page; the failure note follows the warning.
    const SampleUniverse universe(20, 1);
    JobRun<TypeParam> run({.stockCount = 20, .failingPageCodes = {universe.stock(3).code},
                           .pageLayout = PageLayout::Empty});
    const RunOutcome& outcome = run.Run(kKindMainBusiness);
    EXPECT_TRUE(outcome.layoutWarning);
    EXPECT_EQ(outcome.message,
              "主营业务数据更新完毕，但19只股票的页面未找到所需内容，网站页面可能已改版，请检查数据！"
              "（其中1只股票的页面获取失败）");
  }
}

TYPED_TEST_P(ControllerCases, OneJobAtATime) {
  JobRun<TypeParam> run(Stocks(6));
  int nestedClicks = 0;
  run.display.onPendingMessages = [&] {
    if (nestedClicks < 3 && run.controller.IsRunning()) {
      ++nestedClicks;
      run.display.kind = kKindMainForceCost;  // the user picks another kind mid-run...
      run.controller.RunSelectedJob();        // ...and clicks start again
    }
  };
  EXPECT_EQ(run.Run(kKindMainBusiness).result, RunResult::Completed);
  EXPECT_EQ(nestedClicks, 3);
  EXPECT_EQ(run.display.infos, std::vector<std::string>{"主营业务数据更新完毕！"});
  EXPECT_EQ(std::count(run.display.log.begin(), run.display.log.end(), "caption 运 行"), 1);
  EXPECT_EQ(run.table.RowCount(), 6);
  EXPECT_EQ(run.service.Stats().dataCentre, 0);
  EXPECT_FALSE(run.controller.IsRunning());

  // A data number chosen during a run does not change the run's rows.
  for (int kind : {kKindMainBusiness, kKindMainForceCost}) {
    SCOPED_TRACE(kind);
    run.display.dataNumber = 5;
    run.display.onPendingMessages = [&] { run.display.dataNumber = 9; };
    run.Run(kind, 5);
    ASSERT_EQ(run.table.RowCount(), 6);
    for (int row = 1; row <= 6; ++row) EXPECT_EQ(run.Row(row)[3], "5") << row;
  }

  run.display.onPendingMessages = nullptr;
  run.display.infos.clear();
  run.Run(0);  // no such kind: nothing happens
  EXPECT_TRUE(run.display.infos.empty());
}

// Every request of every kind goes through the context's RequestWait.
TYPED_TEST_P(JobCases, EveryRequestGoesThroughTheRequestWait) {
  for (int kind : {kKindMainConcept, kKindMainBusiness, kKindConceptTheme, kKindMainForceCost}) {
    SCOPED_TRACE(kind);
    JobRun<TypeParam> run(Stocks(5));
    EXPECT_EQ(run.Run(kind).result, RunResult::Completed);
    EXPECT_EQ(run.requests.count, run.service.Stats().requests);
    EXPECT_GT(run.requests.count, 0);
  }
}

// A cancel (the program is closing) ends the run at its next step: no
// further request, no further row, no message, and the display is left as
// it stood. A cancel while a request is out abandons that request. The
// next run starts normally.
TYPED_TEST_P(ControllerCases, CancelStopsTheRunAtOnce) {
  const struct {
    const char* name;
    int kind;
    int cancelAtPending;  // the n-th ProcessPendingMessages cancels (0: never)
    int cancelAtRequest;  // the n-th request cancels while it is out (0: never)
    int requests;         // requests the run made (the abandoned one included)
    int rows;
  } cases[] = {
      {"between two stocks", kKindMainBusiness, 3, 0, 4, 2},
      {"during a page request", kKindConceptTheme, 0, 5, 5, 2},
      {"during the stock list", kKindMainBusiness, 0, 2, 2, 0},
      {"before kind 1 begins", kKindMainConcept, 1, 0, 0, 0},
      {"during kind 1's second list", kKindMainConcept, 0, 9, 9, 6},
      {"during the data-centre request", kKindMainForceCost, 0, 1, 1, 0},
      {"between two cost records", kKindMainForceCost, 4, 0, 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JobRun<TypeParam> run(Stocks(6));
    int pending = 0;
    run.display.onPendingMessages = [&] {
      if (++pending == c.cancelAtPending) run.controller.CancelRun();
    };
    run.requests.onRequest = [&](int n) {
      if (n != c.cancelAtRequest) return true;
      run.controller.CancelRun();
      return false;
    };
    EXPECT_EQ(run.Run(c.kind).result, RunResult::Cancelled);
    EXPECT_TRUE(run.display.infos.empty());
    EXPECT_EQ(run.requests.count, c.requests);
    EXPECT_EQ(run.service.Stats().requests, c.requests - (c.cancelAtRequest ? 1 : 0));
    EXPECT_EQ(run.table.RowCount(), c.rows);
    EXPECT_FALSE(run.controller.IsRunning());

    run.display.onPendingMessages = nullptr;
    run.requests.onRequest = nullptr;
    EXPECT_EQ(run.Run(c.kind).result, RunResult::Completed);
    EXPECT_EQ(run.display.infos.size(), 1u);
  }
  {
    // During the retry pass: the retried request (the 9th, after 2 list
    // requests and 6 pages) is abandoned and nothing follows.
    const SampleUniverse universe(6, 1);
    JobRun<TypeParam> run(
        {.stockCount = 6, .failingPageCodes = {universe.stock(1).code}, .pageFailure = PageFailure::ServerError});
    run.requests.onRequest = [&](int n) {
      if (n != 9) return true;
      run.controller.CancelRun();
      return false;
    };
    EXPECT_EQ(run.Run(kKindMainBusiness).result, RunResult::Cancelled);
    EXPECT_TRUE(run.display.infos.empty());
    EXPECT_EQ(run.requests.count, 9);
    EXPECT_EQ(run.display.pauses, std::vector<int>{7});
  }
  // No run: nothing to cancel, and the next run is not cancelled by it.
  JobRun<TypeParam> run(Stocks(2));
  run.controller.CancelRun();
  EXPECT_EQ(run.Run(kKindMainBusiness).result, RunResult::Completed);
}

// A cancel between the start of a run and its job's first step (the
// window's job has not begun on its thread yet) is kept: the job sends no
// request and shows nothing, whatever the kind.
TYPED_TEST_P(ControllerCases, CancelBeforeTheJobsFirstStepIsKept) {
  for (int kind : {kKindMainConcept, kKindMainBusiness, kKindConceptTheme, kKindMainForceCost}) {
    SCOPED_TRACE(kind);
    JobRun<TypeParam> run(Stocks(4));
    run.display.kind = kind;
    const std::optional<RunRequest> request = run.controller.StartRun();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->kind, kind);
    run.controller.CancelRun();
    const RunOutcome outcome = run.controller.RunJob(*request, run.display);
    run.controller.EndRun(outcome);
    EXPECT_EQ(outcome.result, RunResult::Cancelled);
    EXPECT_EQ(run.requests.count, 0);
    EXPECT_EQ(run.service.Stats().requests, 0);
    EXPECT_TRUE(run.display.infos.empty());
    EXPECT_FALSE(run.controller.IsRunning());
  }
}

// An exception out of a job ends the run as failed: the idle display, the
// message with what was thrown, and the rows collected so far. The next
// run goes as usual.
TYPED_TEST_P(ControllerCases, AJobThatThrowsFailsTheRunWithItsMessage) {
  const struct {
    int kind;
    int throwAtRequest;
    int rows;
  } cases[] = {
      {kKindMainBusiness, 5, 2},    // the third page (after the two list requests)
      {kKindMainConcept, 12, 7},    // the second concept page
      {kKindMainForceCost, 1, 0},   // the data-centre request
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    JobRun<TypeParam> run(Stocks(6));
    run.requests.onRequest = [&](int n) -> bool {
      if (n == c.throwAtRequest) throw std::runtime_error("boom");
      return true;
    };
    const RunOutcome& outcome = run.Run(c.kind);
    EXPECT_EQ(outcome.result, RunResult::Failed);
    EXPECT_EQ(outcome.message, "数据采集出错：boom，请重试！");
    ExpectFrame(run.display, "数据采集出错：boom，请重试！");
    EXPECT_EQ(run.table.RowCount(), c.rows);
    EXPECT_FALSE(run.controller.IsRunning());

    run.requests.onRequest = nullptr;
    run.display.infos.clear();
    EXPECT_EQ(run.Run(c.kind).result, RunResult::Completed);
  }
}

TYPED_TEST_P(ControllerCases, NoRunStartsWhileAnExportWrites) {
  JobRun<TypeParam> run(Stocks(3));
  run.Run(kKindMainBusiness);
  test::TestFolder folder;
  run.display.folder = folder.path();
  int clicks = 0;
  run.display.onPendingMessages = [&] {
    ++clicks;
    run.controller.RunSelectedJob();  // would clear the rows being written
    run.controller.ExportResults();   // a second export
  };
  run.display.infos.clear();
  run.controller.ExportResults();
  EXPECT_EQ(clicks, 3);  // once per line
  EXPECT_EQ(run.display.infos, std::vector<std::string>{ExportDoneMessage(3, folder.File("主营业务.txt"))});
  EXPECT_EQ(run.service.Stats().quoteTotal, 1);
  EXPECT_EQ(test::ReadFileBytes(folder.File("主营业务.txt")).size(), [&] {
    size_t bytes = 0;
    for (const ResultRow& row : run.table.Rows()) bytes += ToGbk(ExportLine(row, 2, 1)).size() + 2;
    return bytes;
  }());
  EXPECT_FALSE(run.controller.IsExporting());
}

TYPED_TEST_P(ControllerCases, KindChangeTogglesTheDataNumberSelector) {
  JobRun<TypeParam> run(Stocks(1));
  run.display.dataNumberEnabled = true;
  run.controller.OnKindChanged(1);
  EXPECT_FALSE(run.display.dataNumberEnabled);
  for (int kind : {2, 3, 4}) {
    run.display.dataNumberEnabled = false;
    run.controller.OnKindChanged(kind);
    EXPECT_TRUE(run.display.dataNumberEnabled) << kind;
  }
  run.controller.OnKindChanged(9);
  EXPECT_TRUE(run.display.dataNumberEnabled);
  run.controller.OnKindChanged(1);
  run.controller.OnKindChanged(0);
  EXPECT_FALSE(run.display.dataNumberEnabled);
}

REGISTER_TYPED_TEST_SUITE_P(JobCases, MainBusinessTakesTheSixthSpanOfEveryCompanyPage,
                            ConceptThemeJoinsConceptNamesWithTrailingCommas,
                            MainConceptRunsBothPassesOnOneScale, MainForceCostMakesOneRowPerRecord,
                            RestsAtEveryThousandthRecord, MissingSourceStopsTheRunWithAMessage,
                            IncompleteRunSaysWhatWasMissing, EveryBadPageCountsAsFailed,
                            AnUnaskedAnswerIsNeverReadAsAnotherStocksPage,
                            MoreThanATenthOfThePagesFailedLeavesTheRunIncomplete,
                            EveryRequestGoesThroughTheRequestWait, EachPageLayoutGivesTheRightCells,
                            FailedPagesAreAskedForAgainAtTheEndOfTheirPass,
                            PagesWithoutTheSoughtTextWarnOfAChangedLayout);
REGISTER_TYPED_TEST_SUITE_P(ControllerCases, OneJobAtATime, CancelStopsTheRunAtOnce,
                            CancelBeforeTheJobsFirstStepIsKept, AJobThatThrowsFailsTheRunWithItsMessage,
                            NoRunStartsWhileAnExportWrites, KindChangeTogglesTheDataNumberSelector);

}  // namespace vb::test
