#include "collect/cost_job.h"

#include <algorithm>
#include <array>
#include <climits>
#include <thread>

#include "collect/number_text.h"
#include "collect/progress.h"
#include "collect/run_frame.h"
#include "web/http_client.h"
#include "web/response_decoding.h"

namespace vb {

namespace {

// The names of the seven members a record is read from, in the order of
// CostMembers after the code: Code, TotalScore, JGCYD, JGCYDType, ZLCB,
// ZLCB20R, ZLCB60R.
using CostMemberNames = std::array<std::string_view, 7>;

constexpr CostMemberNames kClassicNames{"Code", "TotalScore", "JGCYD", "JGCYDType", "ZLCB", "ZLCB20R", "ZLCB60R"};
constexpr CostMemberNames kCurrentNames{"SECURITY_CODE",   "TOTALSCORE",        "ORG_PARTICIPATE",  "PARTICIPATE_TYPE_CN",
                                        "PRIME_COST",      "PRIME_COST_20DAYS", "PRIME_COST_60DAYS"};

// Records of today's data centre per page.
constexpr int kCostPageSize = 500;
// More pages than this are never asked for.
constexpr int kMaxCostPages = 1000;

// Which records of a document a run reads: those `keys` names, or, with
// no keys, the `count` elements of an array by index (a hundred thousand
// names "0", "1", ... are not kept for them).
struct CostRecords {
  std::string_view path;                         // "" for the document itself, "result.data" for a page of today's
  const std::vector<std::string>* keys = nullptr;  // not owned
  int count = 0;                                 // without keys
};

// Appends one row per record of `json`, counting each against `expected`
// records in all. The seven members of a record are read in one go into
// one buffer each, the row's text into one more: a record allocates
// nothing, and the table copies the row's cells into its own blocks.
// False when the run was cancelled meanwhile.
bool AppendCostRows(JobContext& context, const JsonObject& json, const CostRecords& records,
                    const CostMemberNames& names, int expected) {
  JobDisplay& display = *context.display;
  const std::string countText = std::to_string(expected);
  const std::string dataNumber = DataNumberCell(context.dataNumber);
  const int count = records.keys ? int(records.keys->size()) : records.count;
  std::array<std::string, kClassicNames.size()> members;
  std::string path;
  std::string text;
  for (int i = 0; i < count; ++i) {
    display.ProcessPendingMessages();
    if (context.cancelled) return false;
    ++context.ProcessedCount;
    path.assign(records.path);
    if (records.keys) path.append("['").append((*records.keys)[size_t(i)]).append("']");
    else path.append("[").append(std::to_string(i)).append("]");
    json.GetMemberTextsInto(path, names, members);

    const std::string_view code = members[0];
    text.clear();
    AppendCostText(text, {.totalScore = members[1],
                          .jgcyd = members[2],
                          .jgcydType = members[3],
                          .zlcb = members[4],
                          .zlcb20r = members[5],
                          .zlcb60r = members[6]});
    context.table->AppendRow(ResultRowView{{{}, CodeMarketFlag(code), code, dataNumber, text, kValueCell}});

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
    if (!AppendCostRows(context, context.CostJson, {.path = "result.data", .keys = &context.JsonKeyList}, kCurrentNames,
                        expected)) {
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

  // Records of an array are read by their index, with no list of the
  // hundred thousand names "0", "1", ... beside them; those of an object
  // by their names.
  const bool byIndex = context.CostJson.TypeOf() == kJsonArray;
  context.JsonKeyList.clear();
  const int count = byIndex ? context.CostJson.GetCount() : context.CostJson.Keys(context.JsonKeyList);
  // A document without records brought nothing: the run failed like one
  // that got no document.
  if (count == 0) return FailRun(context, kCostDataFailed);
  context.expected = count;
  const CostRecords records{.keys = byIndex ? nullptr : &context.JsonKeyList, .count = count};
  if (!AppendCostRows(context, context.CostJson, records, kClassicNames, count)) return CancelledRun();
  return CloseRun(context, kKindMainForceCost, count);
}

}  // namespace vb
