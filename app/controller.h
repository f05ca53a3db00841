// CollectionController: what the start button, the kind selector and the
// export button do.
//
// `RunSelectedJob` reads the selected kind and data number once and runs
// the kind's job (kind 1
// main concept, 2 main business, 3 concept theme, 4 main-force cost) inside
// the frame of collect/run_frame.h. One job at a time: because a job keeps
// the window alive by processing messages between records, a second click
// on the start button can arrive in the middle of a run; it is ignored, and
// so is a click that arrives while an export is writing the table's rows
// (the run would clear them under it). An export may run between two
// records of a job, as the job only appends rows; a second export click
// during an export is ignored.
// `OnKindChanged` disables the data-number selector for kind 1, which
// writes its own data numbers. `ExportResults` writes the table's rows; it
// first asks about rows of a run that is still going, failed or did not
// complete, or that were collected with another kind or data number than
// the one selected now, from the record `Collected()` the controller keeps
// of the table's run (collect/export.h).
// `CancelRun` stops a running job at its next step (the program is
// closing): no further request is sent and nothing more is shown.
//
// The window and vellbrook-cli each own one controller over their own
// result table and display.
#pragma once

#include <atomic>
#include <mutex>

#include "collect/export.h"
#include "collect/job_context.h"

namespace vb {

class CollectionController {
 public:
  // None is owned; all must outlive the controller. Without `requests`
  // every request runs inline.
  CollectionController(const Settings& settings, ResultTable& table, RunDisplay& display,
                       RequestWait* requests = nullptr);

  // Runs the job of the selected kind; does nothing while a job runs or for
  // a kind outside 1 to 4. Returns when the job has ended.
  void RunSelectedJob();
  // Handler of a change of the kind selector (the new 1-based index).
  void OnKindChanged(int kind);
  // Handler of the export button.
  void ExportResults();
  // Ends the running job at its next step, without a message; nothing
  // when no job runs. Any thread may call it.
  void CancelRun();

  bool IsRunning() const { return running_; }
  bool IsExporting() const { return exporting_; }
  bool IsCancelled() const { return context_.cancelled; }
  // How the last run and the last export ended.
  const RunOutcome& LastRun() const { return lastRun_; }
  const ExportOutcome& LastExport() const { return lastExport_; }
  // What the table's rows were collected with and how far their run got;
  // any thread may call it.
  CollectedRun Collected() const;

  // Records processed by the current (or last) run.
  int ProcessedCount() const { return context_.ProcessedCount; }

 private:
  JobContext context_;  // what the jobs share from run to run
  // Read from the window thread while the job runs on its own.
  std::atomic<bool> running_{false};    // a job is running
  std::atomic<bool> exporting_{false};  // an export is writing
  RunOutcome lastRun_;
  ExportOutcome lastExport_;
  mutable std::mutex collectedMutex_;
  CollectedRun collected_;  // guarded by collectedMutex_; `expected` is read from the context while running
};

}  // namespace vb
