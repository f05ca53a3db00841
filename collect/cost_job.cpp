#include "collect/cost_job.h"

#include <algorithm>
#include <climits>
#include <thread>

#include "collect/number_text.h"
#include "collect/progress.h"
#include "collect/run_frame.h"
#include "web/http_client.h"
#include "web/response_decoding.h"

namespace vb {

namespace {

// The names of the seven members a record is read from.
struct CostMemberNames {
  const char* code;
  const char* totalScore;
  const char* jgcyd;
  const char* jgcydType;
  const char* zlcb;
  const char* zlcb20r;
  const char* zlcb60r;
};

constexpr CostMemberNames kClassicNames{"Code", "TotalScore", "JGCYD", "JGCYDType", "ZLCB", "ZLCB20R", "ZLCB60R"};
constexpr CostMemberNames kCurrentNames{"SECURITY_CODE",   "TOTALSCORE",        "ORG_PARTICIPATE",  "PARTICIPATE_TYPE_CN",
                                        "PRIME_COST",      "PRIME_COST_20DAYS", "PRIME_COST_60DAYS"};

// Records of today's data centre per page.
constexpr int kCostPageSize = 500;
// More pages than this are never asked for.
constexpr int kMaxCostPages = 1000;

// Appends one row per record of `json` below `recordsPath` ("" for the
// document itself, "result.data" for a page of today's): `keys` names the
// records. Counts each, against `expected` records in all. False when the
// run was cancelled meanwhile.
bool AppendCostRows(JobContext& context, const JsonObject& json, std::string_view recordsPath,
                    const std::vector<std::string>& keys, const CostMemberNames& names, int expected) {
  RunDisplay& display = *context.display;
  const std::string countText = std::to_string(expected);
  // "<records>['<key>']." and then the member name; one buffer for every read.
  std::string path;
  size_t prefixLength = 0;
  std::string text;  // the row's text, one buffer for every record
  auto member = [&](std::string_view name) {
    path.resize(prefixLength);
    path += name;
    return json.GetText(path);
  };
  for (const std::string& key : keys) {
    display.ProcessPendingMessages();
    if (context.cancelled) return false;
    ++context.ProcessedCount;
    path.assign(recordsPath).append("['").append(key).append("'].");
    prefixLength = path.size();

    std::string code = member(names.code);
    const std::string score = member(names.totalScore);
    const std::string share = member(names.jgcyd);
    const std::string shareClass = member(names.jgcydType);
    const std::string cost1 = member(names.zlcb);
    const std::string cost20 = member(names.zlcb20r);
    const std::string cost60 = member(names.zlcb60r);
    text.clear();
    AppendCostText(text, {.totalScore = score,
                          .jgcyd = share,
                          .jgcydType = shareClass,
                          .zlcb = cost1,
                          .zlcb20r = cost20,
                          .zlcb60r = cost60});
    std::string market = CodeMarketFlag(code);
    context.table->AppendRow(
        MakeResultRow(std::move(market), std::move(code), DataNumberCell(context.dataNumber), text));

    UpdateProgress(display, context.ProcessedCount, expected, countText, &context.clock);
  }
  return true;
}

// One page of today's data centre, parsed into `CostJson`, asked once
// more after a rest when it fails. False when it still failed: no usable
// answer, no JSON, or no `result` object with `success` true.
bool FetchCostPage(JobContext& context, int page) {
  const Settings& settings = *context.settings;
  for (int attempt = 0; attempt < 2 && !context.cancelled; ++attempt) {
    if (attempt > 0) RestWithCountdown(context, settings.restMs);
    bool answered = false;
    std::string body = JobFetch(
        context, {.url = CostPageUrl(settings, page),
                  .timeout = settings.timeoutSeconds,
                  .answered = &answered,
                  .maxBodyBytes = ListAnswerLimit(settings)});
    if (!answered || context.cancelled) continue;
    if (context.CostJson.ParseTaken(Utf8ToGbkTaken(std::move(body))) &&
        context.CostJson.GetText("success") == "true" &&
        context.CostJson.TypeOf({.path = "result"}) == kJsonObject) {
      return true;
    }
  }
  context.CostJson.Clear();
  return false;
}

// Today's data centre: pages 1 to K (`result.pages`), each record a row;
// complete when the records counted are `result.count`.
RunOutcome CurrentCostJob(JobContext& context) {
  context.CostJson.Clear();
  context.JsonKeyList.clear();
  int pages = 1;
  int expected = 0;
  for (int page = 1; page <= pages; ++page) {
    if (!FetchCostPage(context, page)) {
      if (context.cancelled) return CancelledRun();
      return FailRun(context, kCostDataFailed);
    }
    if (page == 1) {
      pages = std::clamp(WholeNumber(context.CostJson.GetText("result.pages"), 0, kMaxCostPages).value_or(0), 0,
                         kMaxCostPages);
      expected = WholeNumber(context.CostJson.GetText("result.count"), 0, INT_MAX).value_or(0);
      // No records at all brought nothing: the run failed like one that got
      // no document.
      if (expected == 0 || pages == 0) return FailRun(context, kCostDataFailed);
      context.expected = expected;
    }
    context.CostJson.Keys(context.JsonKeyList, {.path = "result.data"});
    if (!AppendCostRows(context, context.CostJson, "result.data", context.JsonKeyList, kCurrentNames, expected)) {
      return CancelledRun();
    }
  }
  return CloseRun(context, kKindMainForceCost, expected);
}

}  // namespace

std::string CostUrl(const Settings& settings) {
  return ServiceBase(settings, Service::DataCentre) + "/em_mutisvcexpandinterface/api/js/get?type=QGQP_LB&token=" +
         ServiceToken(settings, Service::DataCentre) + "&cmd=&st=Code&sr=1&p=1&ps=100000&filter=&rt=10248570";
}

std::string CostPageUrl(const Settings& settings, int page) {
  return ServiceBase(settings, Service::DataCentre) +
         "/api/data/v1/get?reportName=RPT_DMSK_TS_STOCKNEW&columns=SECURITY_CODE,TOTALSCORE,ORG_PARTICIPATE,"
         "PARTICIPATE_TYPE_CN,PRIME_COST,PRIME_COST_20DAYS,PRIME_COST_60DAYS&sortColumns=SECURITY_CODE&sortTypes=1"
         "&pageSize=" +
         std::to_string(kCostPageSize) + "&pageNumber=" + std::to_string(page) +
         "&source=WEB&client=WEB&token=" + ServiceToken(settings, Service::DataCentre);
}

std::string CostText(const CostMembers& members) {
  std::string text;
  text.reserve(200);
  AppendCostText(text, members);
  return text;
}

void AppendCostText(std::string& text, const CostMembers& members) {
  text += "行业内:";
  text += members.totalScore;
  text += "分, 机构参与度为:";
  AppendNumberText(text, RoundHalfAway(LeadingNumber(members.jgcyd) * 100, 2));
  text += "%, 属于[";
  text += members.jgcydType;
  text += "], 最近1日主力成本:";
  AppendFixedText(text, LeadingNumber(members.zlcb), 2);
  text += "元, 最近20日成本";
  AppendFixedText(text, LeadingNumber(members.zlcb20r), 2);
  text += "元, 最近60日成本";
  AppendFixedText(text, LeadingNumber(members.zlcb60r), 2);
  text += "元";
}

RunOutcome MainForceCostJob(JobContext& context) {
  context.ProcessedCount = 0;
  BeginRun(context, true, kFetchingCostData);
  if (context.settings->services != Services::Classic) return CurrentCostJob(context);

  // The previous run's document is released on a helper thread while the
  // request is out: freeing a hundred thousand records takes tens of
  // milliseconds, and the run waits for the answer anyway. The thread is
  // joined before the document is used again.
  std::string body;
  bool answered = false;
  int status = 0;
  {
    std::jthread release;
    try {
      release = std::jthread([&json = context.CostJson] { json.Clear(); });
    } catch (...) {
      context.CostJson.Clear();  // no thread to be had: release it here
    }
    body = JobFetch(context, {.url = CostUrl(*context.settings),
                              .status = &status,
                              .timeout = context.settings->timeoutSeconds,
                              .answered = &answered,
                              .maxBodyBytes = ListAnswerLimit(*context.settings)});
  }
  if (context.cancelled) return CancelledRun();
  RunOutcome outcome = CostRowsOfAnswer(context, std::move(body), answered);
  if (outcome.result == RunResult::SourceFailed) {
    LogPage(context, {.code = "cost data",
                      .url = CostUrl(*context.settings),
                      .status = status,
                      .error = answered ? "no records in the answer" : UnusableAnswerError(status)});
  }
  return outcome;
}

RunOutcome CostRowsOfAnswer(JobContext& context, std::string&& body, bool answered) {
  ResultTable& table = *context.table;
  if (!answered || !context.CostJson.ParseTaken(Utf8ToGbkTaken(std::move(body)))) {
    context.CostJson.Clear();
    context.JsonKeyList.clear();
    return FailRun(context, kCostDataFailed);
  }
  table.Clear();

  const int count = context.CostJson.Keys(context.JsonKeyList);
  // A document without records brought nothing: the run failed like one
  // that got no document.
  if (count == 0) return FailRun(context, kCostDataFailed);
  context.expected = count;
  if (!AppendCostRows(context, context.CostJson, "", context.JsonKeyList, kClassicNames, count)) {
    return CancelledRun();
  }
  return CloseRun(context, kKindMainForceCost, count);
}

}  // namespace vb
