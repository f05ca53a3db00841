// The frame around every collection job: the busy display at the start,
// the completion check at the end and the messages that close a run.
//
// Busy: caption "运 行", progress shown, notes hidden. Idle: caption
// "开 始", progress hidden, notes shown. Every way a run ends returns to
// idle and hands back one message in its outcome, which the controller
// shows once the run has ended (collect/controller.h): the kind's
// completion message (with the number of stocks whose page failed, when
// there were any; turned into the layout warning when more than half of
// the answered pages of one kind gave no text, naming how many stocks'
// pages did, and how many failed rows got the last text kept in the run
// history), the failure to get the stock list or cost data, or why the
// run did not complete: more than a tenth of its pages failed, or the
// processed and expected counts differ. Every run keeps the rows it
// collected. A cancelled run ends without any of this: its job returns
// `CancelledRun()` at the next step, and every request it still asks for
// is not sent.
#pragma once

#include <string>
#include <string_view>

#include "collect/job_context.h"

namespace vb {

inline constexpr char kStockListFailed[] = "获取股票列表失败，请检查网络后重试！";
inline constexpr char kCostDataFailed[] = "获取主控成本数据失败，请检查网络后重试！";
// The count label of a new run until its first record is counted.
inline constexpr char kFetchingStockList[] = "正在获取股票列表…";
inline constexpr char kFetchingCostData[] = "正在获取成本数据…";

// The completion message of a kind; empty for any other value.
std::string_view CompletionMessage(int kind);

// Switches the display to busy; clears the table when asked, which starts a
// new run: the failed pages of the last one are forgotten, the bar goes to
// 0, the count label reads `waitingText` until the first record is counted
// and the percentage label is empty.
void BeginRun(JobContext& context, bool clearTable, std::string_view waitingText = kFetchingStockList);

// A page of the stock with this code gave no usable answer (after its
// retries); `row` is the row waiting for it.
void CountFailedPage(JobContext& context, const std::string& code, int row);

// Writes one failed or refused page into the run's failure log (none:
// nothing), with its code, URL (tokens hidden), status and what went
// wrong (collect/run_log.h). Any thread.
void LogPage(JobContext& context, const PageLogEntry& entry);
// What went wrong with a request that got no usable answer, for the log:
// by its status (0: no response), or the client's `failure` reason.
std::string UnusableAnswerError(int status, std::string_view failure = {});

// A page of the stock with this code answered; `text` is what was read
// from it. Counted for the layout warning.
void CountAnsweredPage(PageTally& tally, const std::string& code, std::string_view text);

// The stocks whose answered pages gave no text, over each page kind of
// which more than half the answered pages did; 0 when no kind did.
int TextlessStocks(const JobContext& context);

// Returns to idle (the message goes into the run's outcome).
void FinishRun(JobContext& context);

// True when the processed count equals the expected number (within 1e-7).
bool CompletionCheck(int processed, double expected);

// The ends of a run; each returns to idle and tells how the run ended.
// After the last record: incomplete when more than a tenth of the run's
// pages failed, or when the processed count is not `expected`; otherwise
// the kind's completion message, or the layout warning in its place. Here
// the rows are final, and the run history (collect/run_history.h) fills
// and records them; a history that cannot be used puts its note first.
RunOutcome CloseRun(JobContext& context, int kind, double expected);
RunOutcome FailRun(JobContext& context, std::string_view message);  // a source failed
RunOutcome IncompleteRun(JobContext& context, double expected);     // the check failed
RunOutcome CancelledRun();  // the run was cancelled: nothing shown
// A job that threw: "数据采集出错：<what>，请重试！".
RunOutcome ThrownRun(std::string_view what);

// Records of the run so far without usable data: the stocks whose pages
// failed, and the expected records never reached.
int MissingRecords(const JobContext& context);

// One request of a job, through the context's RequestWait (inline when it
// has none). After a cancel nothing is sent: empty body, status 0, no
// usable answer.
std::string JobFetch(JobContext& context, const FetchArgs& args);

}  // namespace vb
