// CollectionController: what the start button, the kind selector and the
// export button do, for the window program and the console twin alike.
//
// A run goes in three steps (StartRun, RunJob, EndRun, told at StartRun),
// so that each program decides where its job runs and the job never waits
// for the program's display. The export, the kind change, the history,
// the log and the cancel are told at their operations.
#pragma once

#include <atomic>
#include <optional>

#include "collect/export.h"
#include "collect/job_context.h"
#include "collect/run_display.h"

namespace vb {

// What a run is started with, read from the selectors at the start.
struct RunRequest {
  int kind = kKindMainConcept;  // CollectionKind
  int dataNumber = 1;           // 1 to 20
};

class CollectionController {
 public:
  // None is owned; all must outlive the controller. `display` is the
  // program's own display, used on its thread. Without `requests` every
  // request runs inline.
  CollectionController(const Settings& settings, ResultTable& table, RunDisplay& display,
                       RequestWait* requests = nullptr);

  // A run goes in three steps, so that each program decides where its job
  // runs and the job never waits for the program's display:
  //  1. `StartRun`, on the display's thread, reads the selected kind and data
  //     number once and marks the run started (a cancel from now on is kept);
  //     nothing starts while a job runs or an export writes (the run would
  //     clear the rows under it), nor for a kind outside 1 to 4.
  //  2. `RunJob`, on any thread, runs the kind's job (kind 1 main concept, 2
  //     main business, 3 concept theme, 4 main-force cost) inside the frame of
  //     collect/run_frame.h, with the display it is given: the program's own,
  //     or a one-way channel to it (the window's, app/job_channel.h). An
  //     exception out of the job ends the run as failed: idle display, rows
  //     kept, the message "数据采集出错：<what>，请重试！".
  //  3. `EndRun`, back on the display's thread, keeps the outcome, shows its
  //     message (none for a cancelled run) and marks the run over.
  // `RunSelectedJob` takes the three steps in a row on the calling thread
  // (the console twin and the tests).
  // RunJob and EndRun only for a request StartRun gave. RunJob writes the
  // run's start and end to the failure log given by SetLog
  // (collect/run_log.h), also for a run cancelled or thrown.
  std::optional<RunRequest> StartRun();
  RunOutcome RunJob(const RunRequest& request, JobDisplay& jobDisplay);
  void EndRun(const RunOutcome& outcome);
  // The three in a row, with the program's own display.
  void RunSelectedJob();

  // Handler of a change of the kind selector (the new 1-based index): it
  // disables the data-number selector for kind 1, which writes its own
  // data numbers.
  void OnKindChanged(int kind);
  // Handler of the export button: writes the table's rows. It may run
  // during a run (the table hands it whole rows) but not during another
  // export. It first asks about rows of a run that is still going, failed
  // or did not complete, or that were collected with another kind or data
  // number than the one selected now, from the record `Collected()` that
  // the controller keeps of the table's run (collect/export.h).
  void ExportResults();
  // The run history the jobs fill from and record into (not owned; null:
  // none). Set before the first run.
  void SetHistory(RunHistory* history) { context_.history = history; }

  // Ends the started run at its next step, without a message (the program
  // is closing: no further request is sent and nothing more is shown);
  // nothing when no run was started. Any thread may call it.
  void CancelRun();
  // The failure log every later run writes its start, end and failed pages
  // to (not owned; null: none). Not during a run.
  void SetLog(RunLog* log) { context_.log = log; }

  // From StartRun to EndRun.
  bool IsRunning() const { return running_; }
  bool IsExporting() const { return exporting_; }
  bool IsCancelled() const { return context_.cancelled; }
  // How the last run and the last export ended (the display's thread).
  const RunOutcome& LastRun() const { return lastRun_; }
  const ExportOutcome& LastExport() const { return lastExport_; }
  // What the table's rows were collected with and how far their run got
  // (the display's thread).
  CollectedRun Collected() const;

  // Records processed by the last run; for the thread that ran it, once
  // RunJob has returned.
  int ProcessedCount() const { return context_.ProcessedCount; }

 private:
  RunDisplay& display_;  // not owned: the program's own display
  JobContext context_;   // what the jobs share from run to run (the job's thread during a run)
  std::atomic<bool> running_{false};    // StartRun to EndRun
  std::atomic<bool> exporting_{false};  // an export is writing
  RunOutcome lastRun_;
  ExportOutcome lastExport_;
  // The table's run, from StartRun to EndRun (the display's thread); while
  // it runs, the expected count comes from the context.
  CollectedRun collected_;
};

}  // namespace vb
