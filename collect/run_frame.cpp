#include "collect/run_frame.h"

#include "collect/history_store.h"
#include "collect/run_history.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace vb {
namespace {

constexpr char kIdleCaption[] = "开 始";
constexpr char kBusyCaption[] = "运 行";
// What every completion message says after the kind's name, before its "！".
constexpr char kDoneText[] = "数据更新完毕";

RunOutcome EndRun(JobContext& context, RunResult result, std::string message) {
  FinishRun(context);
  return {.result = result, .message = std::move(message)};
}

// An expected number as a plain integer ("3700", never "3700.0").
std::string IntegerText(double value) {
  // Converting NaN or an infinity to an integer is undefined, so those read "0"; 3700.9 reads
  // "3700".
  if (!std::isfinite(value)) return "0";
  return std::to_string(static_cast<long long>(std::trunc(value)));
}

}  // namespace

std::string_view CompletionMessage(int kind) {
  switch (kind) {
    case kKindMainConcept: return "［主营业务＋主题投资］数据更新完毕！";
    case kKindMainBusiness: return "主营业务数据更新完毕！";
    case kKindConceptTheme: return "概念题材数据更新完毕！";
    case kKindMainForceCost: return "主控成本数据更新完毕！";
    default: return {};
  }
}

void BeginRun(JobContext& context, bool clearTable, std::string_view waitingText) {
  JobDisplay& display = *context.display;
  display.SetStartCaption(kBusyCaption);
  if (clearTable) {
    context.expected = 0;
    context.table->Clear();
    context.failedPages = 0;
    context.failedPageStocks.clear();
    context.failedRows.clear();
    context.startedAt = NowText();
    context.refusedInRow = 0;
    context.refusedPages = 0;
    context.companyPages = {};
    context.conceptPages = {};
    context.clock.Start(SteadyMs());
    // Nothing of the last run stays on show while the stock list comes.
    display.SetProgressValue(0);
    display.SetCountText(waitingText);
    display.SetPercentText("");
  }
  display.ShowProgress(true);
  display.ShowNotes(false);
}

void FinishRun(JobContext& context) {
  JobDisplay& display = *context.display;
  display.ProcessPendingMessages();
  display.SetStartCaption(kIdleCaption);
  display.ShowProgress(false);
  display.ShowNotes(true);
}

bool CompletionCheck(int processed, double expected) { return std::fabs(processed - expected) <= 1e-7; }

void CountFailedPage(JobContext& context, const std::string& code, int row) {
  ++context.failedPages;
  context.failedPageStocks.insert(code);
  context.failedRows.push_back(row);
}

void CountAnsweredPage(PageTally& tally, const std::string& code, std::string_view text) {
  ++tally.answered;
  if (!text.empty()) return;
  ++tally.textless;
  tally.textlessStocks.insert(code);
}

int TextlessStocks(const JobContext& context) {
  std::set<std::string> stocks;
  for (const PageTally* tally : {&context.companyPages, &context.conceptPages}) {
    // Strictly more than half: 3 of 5 counts, 2 of 4 does not, and neither does a kind without
    // answers. The set counts a stock once even when both its pages gave no text.
    if (tally->textless * 2LL > tally->answered) stocks.insert(tally->textlessStocks.begin(), tally->textlessStocks.end());
  }
  return static_cast<int>(stocks.size());
}

RunOutcome CloseRun(JobContext& context, int kind, double expected) {
  const std::string failedStocks = std::to_string(context.failedPageStocks.size());
  const bool tooManyFailed = context.failedPages * 10LL > context.ProcessedCount;
  const bool counted = CompletionCheck(context.ProcessedCount, expected);
  const HistoryNote history =
      context.history ? context.history->AfterRun(context, kind, !tooManyFailed && counted) : HistoryNote{};
  auto noted = [&](RunOutcome outcome) {
    outcome.message.insert(0, history.unavailable);
    return outcome;
  };
  if (tooManyFailed) {
    return noted(EndRun(context, RunResult::Incomplete,
                        "数据采集未完成：" + failedStocks + "只股票的页面获取失败，请检查网络后重试！"));
  }
  if (!counted) return noted(IncompleteRun(context, expected));
  std::string message(CompletionMessage(kind));
  const int textless = TextlessStocks(context);
  if (textless > 0) {
    // The warning goes on from the kind's name: "主营业务数据更新完毕，但…".
    message.resize(message.rfind(kDoneText));
    message += kDoneText;
    message += "，但" + std::to_string(textless) + "只股票的页面未找到所需内容，网站页面可能已改版，请检查数据！";
  }
  if (context.failedPages > 0) {
    const size_t failed = context.failedPageStocks.size();
    const size_t filled = static_cast<size_t>(history.filledStocks);
    if (filled == 0) {
      message += "（其中" + failedStocks + "只股票的页面获取失败）";
    } else if (filled >= failed) {
      message += "（其中" + failedStocks + "只股票的页面获取失败，已沿用上次采集的数据）";
    } else {
      message += "（其中" + failedStocks + "只股票的页面获取失败，" + std::to_string(filled) +
                 "只已沿用上次采集的数据）";
    }
  }
  RunOutcome outcome = EndRun(context, RunResult::Completed, std::move(message));
  outcome.layoutWarning = textless > 0;
  outcome.textless = textless;
  return noted(std::move(outcome));
}

RunOutcome FailRun(JobContext& context, std::string_view message) {
  return EndRun(context, RunResult::SourceFailed, std::string(message));
}

RunOutcome IncompleteRun(JobContext& context, double expected) {
  return EndRun(context, RunResult::Incomplete,
                "数据采集未完成：已处理" + std::to_string(context.ProcessedCount) + "条，应为" +
                    IntegerText(expected) + "条，请重试！");
}

// Takes no context, so the display stays as it is, and the message is empty.
RunOutcome CancelledRun() { return {.result = RunResult::Cancelled}; }

void LogPage(JobContext& context, const PageLogEntry& entry) {
  if (context.log) context.log->Page(entry, *context.settings);
}

std::string UnusableAnswerError(int status, std::string_view failure) {
  // The status line says it all for an error status; else the client's
  // reason (a time-out, an answer too large or cut short), when it gave one.
  if (status != 0 && (status < 200 || status > 299)) return "error status";
  if (!failure.empty()) return std::string(failure);
  if (status == 0) return "no answer (no response, broken off or timed out)";
  return "unusable answer (encoded, incomplete, empty or another stock's page)";
}

RunOutcome ThrownRun(std::string_view what) {
  return {.result = RunResult::Failed, .message = "数据采集出错：" + std::string(what) + "，请重试！"};
}

// With 3700 expected, 3690 processed and 4 failed stocks this gives 4 + 10 = 14. Records beyond
// the expected number count as 0, not as a negative.
int MissingRecords(const JobContext& context) {
  const int notReached = std::max(0, context.expected - context.ProcessedCount);
  return static_cast<int>(context.failedPageStocks.size()) + notReached;
}

std::string JobFetch(JobContext& context, const FetchArgs& args) {
  // Both out-values are optional; they are overwritten here so that the caller does not read those
  // of an earlier request.
  if (context.cancelled) {
    if (args.status) *args.status = 0;
    if (args.answered) *args.answered = false;
    return {};
  }
  return context.requests ? context.requests->Fetch(args) : Fetch(args);
}

}  // namespace vb
