// RunHistory: what a collection run does with the run history
// (collect/history_store.h), for the window program and the console twin.
//
// The controller's jobs call `AfterRun` once, from the frame that closes a
// run (collect/run_frame.h), when the run's rows are final: the rows of
// kinds 1 to 3 whose page still failed after the retries get the last text
// kept for their stock (unless `fill` is off), marked by the day it was
// last seen in their blank first cell, which the export never writes; then
// the run is recorded in one transaction, with the values of its answered
// pages and, for kinds 1 to 3, its stock list (the codes and names of the
// quote list). Kind 4's figures are daily and are never filled. A run that
// did not complete is recorded without values.
#pragma once

#include <memory>
#include <string>

#include "collect/history_store.h"

namespace vb {

struct JobContext;

struct HistoryOptions {
  std::string path;  // the database file (UTF-8); empty: no history at all
  bool fill = true;  // fill failed pages with the last text kept
};

// What the history did for a run.
struct HistoryNote {
  int filledStocks = 0;     // stocks whose failed rows got their last text
  std::string unavailable;  // the note when the history could not be used, else empty
  int64_t run = 0;          // the run's id in the history; 0: not recorded
};

// The database is opened at the first run and kept open. When it cannot be
// opened or written, the run goes on without history and `AfterRun` hands
// back the one note the run's message starts with ("历史记录不可用：…，本次
// 采集不使用历史数据"); a damaged file is set aside (HistoryStore::Open) and
// the next run starts a new one. Used on the job's thread; the window reads
// the report through `Store` only between runs.
class RunHistory {
 public:
  explicit RunHistory(HistoryOptions options) : options_(std::move(options)) {}

  // After the last record of a run of `kind`; `completed` when its checks
  // passed.
  HistoryNote AfterRun(JobContext& context, int kind, bool completed);

  // The open database, opening it when needed; null when it cannot be
  // used (`problem` then says why).
  HistoryStore* Store(std::string* problem = nullptr);
  const HistoryOptions& Options() const { return options_; }

 private:
  int FillFailedRows(JobContext& context, int kind, HistoryStore& store);
  HistoryOptions options_;
  std::unique_ptr<HistoryStore> store_;
};

// The note of a history that could not be used.
std::string HistoryUnavailableNote(const std::string& problem);

// The kind of text of a row of `kind`: kind 1's rows carry data number "2"
// (company page) or "3" (concept page) in `dataNumberCell`.
TextField FieldOfRow(int kind, std::string_view dataNumberCell);

}  // namespace vb
