// The two choices of services: today's stock list, data centre and pages
// read from small answers written here, and whole runs of both choices
// against the sample service, which must give the same rows and files.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "base/slim_sync.h"
#include "base/text.h"
#include "collect/controller.h"
#include "collect/cost_job.h"
#include "collect/page_fetcher.h"
#include "collect/run_frame.h"
#include "collect/stock_universe.h"
#include "collect/ths_jobs.h"
#include "recording_display.h"
#include "test_folder.h"
#include "tests/web/loopback_server.h"
#include "tools/sample-service/sample_service.h"

namespace vb::test {
namespace {

// ---- Today's stock list pages ------------------------------------------------

TEST(StockListPage, ReadsBothShapesOfRowsAndLeavesOutOthers) {
  const struct {
    const char* name;
    const char* body;
    bool read;
    const char* total;
    int listed;
    std::vector<std::string> rows;  // market + "|" + code + "|" + name
  } cases[] = {
      {"rows as a list",
       R"({"rc":0,"data":{"total":4,"diff":[{"f12":"000001","f13":0,"f14":"平安银行"},)"
       R"({"f12":"600000","f13":1,"f14":"浦发银行"}]}})",
       true, "4", 2, {"0|000001|平安银行", "1|600000|浦发银行"}},
      {"rows as an object",
       R"({"rc":0,"data":{"total":2,"diff":{"0":{"f12":"300750","f13":0,"f14":"宁德时代"},)"
       R"("1":{"f12":"688981","f13":1,"f14":"中芯国际"}}}})",
       true, "2", 2, {"0|300750|宁德时代", "1|688981|中芯国际"}},
      {"codes not of six digits and other markets left out",
       R"({"data":{"total":5,"diff":[{"f12":"00001","f13":0,"f14":"a"},{"f12":"BK0477","f13":90,"f14":"b"},)"
       R"({"f12":"600519","f13":1,"f14":"贵州茅台"},{"f12":"000002","f13":2,"f14":"c"},{"f12":"0000011","f13":0}]}})",
       true, "5", 5, {"1|600519|贵州茅台"}},
      {"data null: past the end or refused", R"({"rc":0,"rt":6,"data":null})", true, "", 0, {}},
      {"no JSON", "<html>busy</html>", false, "", 0, {}},
      {"JSON of something else", R"({"message":"busy"})", false, "", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const StockListPage page = ReadStockListPage(c.body);
    EXPECT_EQ(page.read, c.read);
    EXPECT_EQ(page.totalText, c.total);
    EXPECT_EQ(page.listed, c.listed);
    std::vector<std::string> rows;
    for (const StockRow& row : page.rows) rows.push_back(row.market + "|" + row.code + "|" + row.name);
    EXPECT_EQ(rows, c.rows);
  }
}

// ---- Today's data centre -------------------------------------------------------

// Pages of today's data centre from a scripted server: null members read as
// missing ones, the rows are those of the older service's records, and a
// refused page (success false) fails the run once it failed again.
TEST(CostPages, NullMembersReadAsMissingAndARefusalFailsTheRun) {
  const std::string first =
      R"({"version":"a1","result":{"pages":2,"data":[)"
      R"({"SECURITY_CODE":"600000","TOTALSCORE":null,"ORG_PARTICIPATE":null,"PARTICIPATE_TYPE_CN":null,)"
      R"("PRIME_COST":7.125,"PRIME_COST_20DAYS":null,"PRIME_COST_60DAYS":null},)"
      R"({"SECURITY_CODE":"000001","TOTALSCORE":72,"ORG_PARTICIPATE":0.4538,"PARTICIPATE_TYPE_CN":"中度控盘",)"
      R"("PRIME_COST":12.3,"PRIME_COST_20DAYS":8,"PRIME_COST_60DAYS":6.849}],"count":3},)"
      R"("success":true,"message":"ok","code":0})";
  const std::string second =
      R"({"version":"a1","result":{"pages":2,"data":[{"SECURITY_CODE":"300750","TOTALSCORE":55.5,)"
      R"("ORG_PARTICIPATE":0.12345,"PARTICIPATE_TYPE_CN":"不控盘","PRIME_COST":10,"PRIME_COST_20DAYS":9.994,)"
      R"("PRIME_COST_60DAYS":1}],"count":3},"success":true,"message":"ok","code":0})";
  const std::string refused = R"({"version":null,"result":null,"success":false,"message":"返回数据为空","code":9201})";
  const struct {
    const char* name;
    std::string page2;
    RunResult result;
    std::vector<std::string> rows;  // market|code|text
    int requests;
  } cases[] = {
      {"two pages",
       second,
       RunResult::Completed,
       {"1|600000|行业内:分, 机构参与度为:0%, 属于[], 最近1日主力成本:7.13元, 最近20日成本0.00元, 最近60日成本0.00元",
        "0|000001|行业内:72分, 机构参与度为:45.38%, 属于[中度控盘], 最近1日主力成本:12.30元, 最近20日成本8.00元, "
        "最近60日成本6.85元",
        "0|300750|行业内:55.5分, 机构参与度为:12.35%, 属于[不控盘], 最近1日主力成本:10.00元, 最近20日成本9.99元, "
        "最近60日成本1.00元"},
       2},
      {"second page refused", refused, RunResult::SourceFailed, {}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> targets;
    SlimLock mutex;
    LoopbackServer server([&](const RecordedRequest& request) {
      std::lock_guard lock(mutex);
      targets.push_back(request.target);
      const bool one = request.target.find("&pageNumber=1&") != std::string::npos;
      return ScriptedResponse{.raw = HttpResponse(200, one ? first : c.page2, "Content-Type: application/json\r\n")};
    });
    Settings settings;
    settings.datacenterHost = server.Base();
    settings.restMs = 5;
    ResultTable table;
    RecordingDisplay display;
    display.kind = kKindMainForceCost;
    CollectionController controller(settings, table, display);
    controller.RunSelectedJob();
    EXPECT_EQ(controller.LastRun().result, c.result);
    std::vector<std::string> rows;
    if (c.result == RunResult::Completed) {
      for (int row = 1; row <= table.RowCount(); ++row) {
        rows.push_back(table.GetCellText(row, kColumnMarket) + "|" + table.GetCellText(row, kColumnCode) + "|" +
                       table.GetCellText(row, kColumnText));
      }
      EXPECT_EQ(controller.LastRun().message, "主控成本数据更新完毕！");
    } else {
      EXPECT_EQ(controller.LastRun().message, kCostDataFailed);
    }
    EXPECT_EQ(rows, c.rows);
    std::lock_guard lock(mutex);
    ASSERT_EQ(static_cast<int>(targets.size()), c.requests);
    EXPECT_TRUE(targets[0].starts_with("/api/data/v1/get?reportName=RPT_DMSK_TS_STOCKNEW&")) << targets[0];
    EXPECT_NE(targets[0].find("&pageSize=500&pageNumber=1&source=WEB&client=WEB&token=894050c76af8597a853f5b408b759f5d"),
              std::string::npos)
        << targets[0];
  }
}

// ---- Today's pages -----------------------------------------------------------

// Pieces of today's pages, GBK as the site sends them.
std::string Page(const std::string& title, const std::string& body) {
  return ToGbk("<html><head><meta charset=\"gbk\"><title>" + title + "</title></head><body>\n" + body +
               "\n</body></html>");
}

TEST(PageText, ConceptTableNamesAreTrimmedAndComeBeforeTheLinks) {
  RegexObject regex;
  const std::string table = Page("商业银行(600000) 概念题材_F10",
                                 "<table class=\"gnContent\"><tr>\n"
                                 "<td>1</td><td class=\"gnName\" clid=\"886078\">  商业航天\n  </td>\n"
                                 "<td class=\"gnStockList\">公司参与卫星制造。</td></tr>\n"
                                 "<tr><td>2</td><td class=\"gnName\" clid=\"885431\">\n\t新能源汽车　</td>"
                                 "<td>解释</td></tr></table>\n"
                                 "<li><a href=\"/gn/1\" tag=\"旧概念\">旧概念</a></li>");
  EXPECT_EQ(ConceptPageText(regex, table), "商业航天,新能源汽车,");

  // No gnName cell: the older entries, as before.
  const std::string links = Page("商业银行(600000) 概念题材_F10",
                                 "<td class=\"gnReason\">解释</td>"
                                 "<li><a href=\"/gn/1\" tag=\"融资融券\">融资融券(3)</a></li>"
                                 "<li><a href=\"/gn/2\" tag=\"MSCI概念\">MSCI概念(9)</a>\n</li>");
  EXPECT_EQ(ConceptPageText(regex, links), "融资融券,MSCI概念,");
}

TEST(PageText, APageNamesItsStockInItsTitleOrItsStockCode) {
  const struct {
    const char* name;
    std::string body;
    const char* stock;
    bool verification;
  } cases[] = {
      {"concept page title", Page("万辰生物(300972) 概念题材_F10", "<td>x</td>"), "300972", false},
      {"company page title", Page("平安银行(000001) 公司资料_F10_同花顺金融服务网", ""), "000001", false},
      {"hidden stockCode input",
       Page("公司资料", "<input id=\"stockCode\" type=\"hidden\" value=\"600519\"/>"), "600519", false},
      {"script variable", Page("公司资料", "<script>var stockcode = \"002594\";</script>"), "002594", false},
      {"script variable in single quotes", Page("公司资料", "<script>var stockcode = '601398';</script>"), "601398",
       false},
      {"quotes that do not pair", Page("公司资料", "<script>var stockcode = '601398\";</script>"), "", false},
      {"names none", Page("公司资料", "<span>(12345)</span>"), "", false},
      {"verification page", Page("安全验证", "<span>请完成验证</span>"), "", true},
      {"verification page in upper-case tags", ToGbk("<HTML><HEAD><TITLE>访问受限</TITLE></HEAD></HTML>"), "", true},
      {"a stock's title that speaks of checking", Page("验证科技(300001) 公司资料", ""), "300001", false},
      // The text ends at its first NUL: what follows it is not read.
      {"a NUL before the title", std::string("<html>\0", 7) + Page("平安银行(000001) 公司资料", ""), "", false},
      {"a NUL inside the title", ToGbk("<html><title>平安银行") + std::string("\0", 1) + ToGbk("(000001)</title>"), "",
       false},
      {"a stockCode after a NUL",
       ToGbk("<html><title>公司资料</title><p>") + std::string("\0", 1) + "<input id=\"stockCode\" value=\"600519\"/>",
       "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PageStockCode(c.body), c.stock);
    EXPECT_EQ(IsVerificationPage(c.body), c.verification);
  }
}

// ---- Whole runs against the sample service -------------------------------

// The jobs' requests, counted; `drop` abandons those of the given numbers
// (from 1) as if they got no answer.
struct DroppingRequests : RequestWait {
  std::string Fetch(const FetchArgs& args) override {
    ++count;
    urls.push_back(args.url);
    if (std::find(drop.begin(), drop.end(), count) != drop.end()) {
      if (args.status) *args.status = 0;
      if (args.answered) *args.answered = false;
      return {};
    }
    return vb::Fetch(args);
  }
  int count = 0;
  std::vector<int> drop;
  std::vector<std::string> urls;
};

struct ServicesRun {
  ServicesRun(Services services, SampleServiceOptions options) : service(std::move(options)) {
    EXPECT_TRUE(service.Start());
    settings.services = services;
    settings.quoteHost = settings.pageHost = settings.datacenterHost = "http://" + service.Host();
    settings.restMs = 5;
  }

  const RunOutcome& Run(int kind, int dataNumber = 1) {
    display.kind = kind;
    display.dataNumber = dataNumber;
    display.folder = folder.path();
    controller.RunSelectedJob();
    return controller.LastRun();
  }

  // The bytes the export of the last run wrote ("" when it wrote none).
  std::string Export() {
    controller.ExportResults();
    return ReadFileBytes(controller.LastExport().path);
  }

  void ExpectNoRejections() const {
    const SampleServiceStats stats = service.Stats();
    EXPECT_EQ(stats.rejected, 0) << (stats.rejections.empty() ? "" : stats.rejections.front());
  }

  SampleService service;
  Settings settings;
  ResultTable table;
  RecordingDisplay display;
  DroppingRequests requests;
  TestFolder folder;
  CollectionController controller{settings, table, display, &requests};
};

// Every kind gives the same file from both services for the same figures;
// today's list takes one request per 100 stocks and stops at the total,
// today's data centre one per 500 records.
TEST(Services, BothGiveTheSameExportOfEveryKind) {
  const struct {
    int kind;
    int dataNumber;
    PageLayout currentLayout;
    ListShape shape;
  } cases[] = {
      {kKindMainBusiness, 1, PageLayout::Label, ListShape::List},
      {kKindConceptTheme, 4, PageLayout::Table, ListShape::Object},
      {kKindMainConcept, 1, PageLayout::Table, ListShape::List},
      {kKindMainForceCost, 1, PageLayout::Table, ListShape::List},
  };
  const int stocks = 1234;
  for (const auto& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    ServicesRun classic(Services::Classic, {.stockCount = stocks});
    ServicesRun current(Services::Current,
                        {.stockCount = stocks, .pageLayout = c.currentLayout, .listShape = c.shape});
    ASSERT_EQ(classic.Run(c.kind, c.dataNumber).result, RunResult::Completed);
    ASSERT_EQ(current.Run(c.kind, c.dataNumber).result, RunResult::Completed) << current.controller.LastRun().message;
    EXPECT_EQ(current.controller.LastRun().message, classic.controller.LastRun().message);
    const std::string bytes = classic.Export();
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(current.Export(), bytes);
    classic.ExpectNoRejections();
    current.ExpectNoRejections();
    const SampleServiceStats stats = current.service.Stats();
    const int passes = c.kind == kKindMainConcept ? 2 : 1;
    if (c.kind == kKindMainForceCost) {
      EXPECT_EQ(stats.costPages, 3);  // 500 + 500 + 234
      EXPECT_EQ(stats.stockListPages, 0);
    } else {
      EXPECT_EQ(stats.stockListPages, 13 * passes);  // 12 of 100 and one of 34 each pass
    }
    EXPECT_EQ(stats.quoteTotal + stats.quoteList + stats.dataCentre, 0);
  }
}

// A failing page of today's list or data centre is asked once more after a
// rest; one that fails twice fails the run with the usual message.
TEST(Services, AFailingListOrCostPageIsAskedOnceMore) {
  const struct {
    const char* name;
    int kind;
    std::vector<int> drop;
    RunResult result;
    const char* message;
  } cases[] = {
      {"list page 2 once", kKindMainBusiness, {2}, RunResult::Completed, "主营业务数据更新完毕！"},
      {"list page 1 twice", kKindMainBusiness, {1, 2}, RunResult::SourceFailed, kStockListFailed},
      {"list page 3 twice", kKindMainBusiness, {3, 4}, RunResult::SourceFailed, kStockListFailed},
      {"cost page 2 once", kKindMainForceCost, {2}, RunResult::Completed, "主控成本数据更新完毕！"},
      {"cost page 2 twice", kKindMainForceCost, {2, 3}, RunResult::SourceFailed, kCostDataFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServicesRun run(Services::Current, {.stockCount = 650, .pageLayout = PageLayout::Label});
    run.requests.drop = c.drop;
    const RunOutcome& outcome = run.Run(c.kind);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.message, c.message);
    ASSERT_GT(run.requests.urls.size(), size_t(c.drop[0]));
    // The dropped request and the next one ask for the same page.
    EXPECT_EQ(run.requests.urls[size_t(c.drop[0] - 1)], run.requests.urls[size_t(c.drop[0])]);
    if (c.result == RunResult::Completed) {
      EXPECT_EQ(run.table.RowCount(), 650);
    }
    run.ExpectNoRejections();
  }
}

// A site that refuses every page from the 6th on: the run stops after 20
// refused pages in a row, as failed, with the rows it had.
TEST(Services, TwentyRefusedPagesInARowStopTheRun) {
  for (const Services services : {Services::Current, Services::Classic}) {
    SCOPED_TRACE(services == Services::Current ? "current" : "classic");
    ServicesRun run(services, {.stockCount = 80, .refuseAfter = 6});
    const RunOutcome& outcome = run.Run(kKindMainBusiness);
    EXPECT_EQ(outcome.result, RunResult::SourceFailed);
    EXPECT_EQ(outcome.message, kPagesRefused);
    EXPECT_EQ(run.table.RowCount(), 5 + 19);  // the 20th refused page ends the run before its row
    EXPECT_EQ(run.service.Stats().refused, 20);
    EXPECT_EQ(run.display.infos, std::vector<std::string>{kPagesRefused});
  }
}

// Pages of other stocks, whether served in their place or read off a
// connection that an unasked answer put out of step, never fill a row:
// every row holds its own stock's text, or its page counts as failed.
TEST(Services, EveryRowIsItsOwnStocksPage) {
  const struct {
    const char* name;
    SampleServiceOptions options;
    int connections;
  } cases[] = {
      {"wrong stock", {.stockCount = 200, .pageLayout = PageLayout::Label, .wrongStockShare = 0.1}, 1},
      {"wrong stock, four connections",
       {.stockCount = 200, .pageLayout = PageLayout::Label, .wrongStockShare = 0.1}, 4},
      {"surplus answers",
       {.stockCount = 200, .failingPageShare = 0.05, .pageFailure = PageFailure::SurplusAnswer,
        .pageLayout = PageLayout::Label},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServicesRun run(Services::Current, c.options);
    run.settings.connections = c.connections;
    run.settings.retries = 0;
    const RunOutcome& outcome = run.Run(kKindMainBusiness);
    EXPECT_NE(outcome.result, RunResult::Failed);
    int own = 0, failed = 0;
    for (int row = 1; row <= run.table.RowCount(); ++row) {
      const std::string code = run.table.GetCellText(row, kColumnCode);
      const long index = run.service.universe().Find(code);
      ASSERT_GE(index, 0);
      const std::string text = run.table.GetCellText(row, kColumnText);
      if (text == run.service.universe().MainBusiness(size_t(index))) {
        ++own;
      } else {
        EXPECT_EQ(text, "") << code;
        ++failed;
      }
    }
    EXPECT_EQ(run.table.RowCount(), 200);
    EXPECT_GT(failed, 0);
    EXPECT_EQ(own + failed, 200);
    run.ExpectNoRejections();
  }
}

}  // namespace
}  // namespace vb::test
