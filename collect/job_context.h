// JobContext: what the four collection jobs share during and between runs.
//
// The controller owns one and hands it to the job of the selected kind. It
// points at the settings, the result table and the job's display (none
// owned; the display is the one of the thread that runs the job),
// and holds the objects the jobs keep from one step to the next: the
// processed count, the three regex objects (quote-list total, quote-list
// rows for the whole run, the current page), the data-centre document and
// its record names, the pages that failed and the answered pages that gave
// no text (for the layout warning), the run history it keeps (none:
// runs without history) and the failure log the run writes to
// (collect/run_log.h). Its requests go through
// `requests` (request_wait.h); `cancelled` stops a run at its next step,
// without any further request, row or message.
#pragma once

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "collect/progress.h"
#include "collect/request_wait.h"
#include "collect/result_table.h"
#include "collect/job_display.h"
#include "collect/run_log.h"
#include "collect/settings.h"
#include "web/json_object.h"
#include "web/regex_object.h"

namespace vb {

class RunHistory;

// The collection kinds, as the 1-based entries of the kind selector.
enum CollectionKind : int {
  kKindMainConcept = 1,    // "同花顺 - 主营概念": main business and concepts, two rows per stock
  kKindMainBusiness = 2,   // "同花顺 - 主营业务"
  kKindConceptTheme = 3,   // "同花顺 - 概念题材"
  kKindMainForceCost = 4,  // "东  财 - 主控成本"
};

// The answered pages of one page kind (company or concept) in a run, and
// those of them from which nothing could be read (no labelled or sixth
// span, no concept link).
struct PageTally {
  int answered = 0;
  int textless = 0;
  std::set<std::string> textlessStocks;  // codes of the stocks of the textless pages
};

// One stock of the stock list: its market flag as the list gave it ("1"
// Shanghai; "2" or "0" Shenzhen), its six-digit code and its name.
struct StockRow {
  std::string market;
  std::string code;
  std::string name;
};

struct JobContext {
  const Settings* settings = nullptr;  // not owned
  ResultTable* table = nullptr;        // not owned
  JobDisplay* display = nullptr;       // not owned
  RequestWait* requests = nullptr;     // not owned; null: each request runs inline
  RunHistory* history = nullptr;       // not owned; null: no run history
  RunLog* log = nullptr;               // not owned; null: nothing is logged
  // Set (by any thread) to end the current run at its next step; cleared
  // by the controller when the next run is started, before its job runs.
  std::atomic<bool> cancelled{false};

  int ProcessedCount = 0;  // records processed by the current run (the job's thread only)
  // Records the current run expects (the total of its count label), once
  // it knows; 0 before. Also read by the display's thread during a run.
  std::atomic<int> expected{0};
  RunClock clock;          // when the current run's records were done: its time left
  // The data number (1 to 20) as the selector stood when the run was
  // started; a change of the selector during a run does not change the run.
  int dataNumber = 1;
  RegexObject TotalRegex;  // the total of the quote list
  RegexObject QuoteRegex;  // the rows of the older quote list
  std::vector<StockRow> stocks;  // the stock universe of the current pass, in list order
  RegexObject PageRegex;   // the company or concept page of the current stock
  JsonObject CostJson;     // the data-centre document, until the next kind-4 run
  std::vector<std::string> JsonKeyList;  // its record names when it is an object (an array's go by index)
  std::string quoteListText;             // text of the last quote-list answer (UTF-8)

  // The pages of this run that gave no usable answer (no response, an
  // error status, an empty or encoded body, no end of the document, more
  // than the bound of a page) even when asked for again, and
  // the codes of their stocks.
  int failedPages = 0;
  std::set<std::string> failedPageStocks;
  std::vector<int> failedRows;  // their rows, which the history may fill
  std::string startedAt;        // when the run started, "YYYY-MM-DD HH:MM:SS" (local)
  int refusedInRow = 0;    // pages refused one after the other (403, 401, a verification page)
  int refusedPages = 0;    // of the failed pages, those the site refused at their last request
  PageTally companyPages;  // the answered pages of this run, by kind
  PageTally conceptPages;
};

// How a run ended.
enum class RunResult {
  Completed,     // the completion check passed
  SourceFailed,  // the stock list or the cost data could not be had
  Incomplete,    // the completion check failed, or too many pages failed
  Failed,        // the job stopped on an error of its own (an exception)
  Cancelled,     // stopped on request: no message, the display left as it was
};

// The end of a run as the job hands it over: the controller shows the
// message (none for a cancelled run) once the run has ended.
struct RunOutcome {
  RunResult result = RunResult::Completed;
  std::string message;  // the message shown at the end (UTF-8)
  // Completed, but more than half of the answered pages of one kind gave
  // no text: the site's layout may have changed (the message says so).
  bool layoutWarning = false;
  // The stocks whose pages gave no text, when the layout warning applies.
  int textless = 0;
  // What the run got, in records (the count label's scale): expected, and
  // without usable data or never reached. Filled by the controller.
  int expected = 0;
  int missing = 0;
};

}  // namespace vb
