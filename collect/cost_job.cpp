#include "collect/cost_job.h"

#include <array>
#include <thread>

#include "collect/number_text.h"
#include "collect/progress.h"
#include "collect/run_frame.h"
#include "web/http_client.h"
#include "web/response_decoding.h"

namespace vb {

std::string CostUrl(const Settings& settings) {
  return "http://" + settings.datacenterHost + "/em_mutisvcexpandinterface/api/js/get?type=QGQP_LB&token=" +
         settings.datacenterToken + "&cmd=&st=Code&sr=1&p=1&ps=100000&filter=&rt=10248570";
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

  // The previous run's document is released on a helper thread while the
  // request is out: freeing a hundred thousand records takes tens of
  // milliseconds, and the run waits for the answer anyway. The thread is
  // joined before the document is used again.
  std::string body;
  bool answered = false;
  {
    std::jthread release;
    try {
      release = std::jthread([&json = context.CostJson] { json.Clear(); });
    } catch (...) {
      context.CostJson.Clear();  // no thread to be had: release it here
    }
    body = JobFetch(context, {.url = CostUrl(*context.settings),
                              .timeout = context.settings->timeoutSeconds,
                              .answered = &answered});
  }
  if (context.cancelled) return CancelledRun();
  return CostRowsOfAnswer(context, std::move(body), answered);
}

RunOutcome CostRowsOfAnswer(JobContext& context, std::string&& body, bool answered) {
  RunDisplay& display = *context.display;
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
  const std::string countText = std::to_string(count);
  // The record "[<index>]" or "['<name>']" and its members, read in one go into one buffer
  // each; the row's text into one more: a record allocates nothing, and
  // the table copies the row's cells into its own blocks.
  static constexpr std::array<std::string_view, 7> kMembers = {"Code",  "TotalScore", "JGCYD",  "JGCYDType",
                                                               "ZLCB", "ZLCB20R",    "ZLCB60R"};
  std::array<std::string, kMembers.size()> members;
  std::string path;
  std::string text;
  const std::string dataNumber = DataNumberCell(context.dataNumber);

  for (int i = 1; i <= count; ++i) {
    display.ProcessPendingMessages();
    if (context.cancelled) return CancelledRun();
    ++context.ProcessedCount;
    if (byIndex) path.assign("[").append(std::to_string(i - 1)).append("]");
    else path.assign("['").append(context.JsonKeyList[size_t(i - 1)]).append("']");
    context.CostJson.GetMemberTextsInto(path, kMembers, members);

    const std::string_view code = members[0];
    text.clear();
    AppendCostText(text, {.totalScore = members[1],
                          .jgcyd = members[2],
                          .jgcydType = members[3],
                          .zlcb = members[4],
                          .zlcb20r = members[5],
                          .zlcb60r = members[6]});
    table.AppendRow(ResultRowView{{{}, CodeMarketFlag(code), code, dataNumber, text, kValueCell}});

    UpdateProgress(display, context.ProcessedCount, count, countText, &context.clock);
  }

  return CloseRun(context, kKindMainForceCost, count);
}

}  // namespace vb
