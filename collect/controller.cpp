/*
 * Runs one collection job at a time and keeps what the last run and export gave. A run passes
 * through StartRun, RunJob and EndRun in that order; RunSelectedJob does all three on the calling
 * thread, while a caller with a job thread can give it RunJob alone. The job and the controller
 * share context_, which carries the cancel flag and the counts, and the outcome brings the final
 * counts back to EndRun.
 */
#include "collect/controller.h"

#include <exception>

#include "collect/cost_job.h"
#include "collect/run_frame.h"
#include "collect/ths_jobs.h"

namespace vb {
namespace {

using Job = RunOutcome (*)(JobContext&);

// Null for an unknown kind. StartRun refuses such a kind, which is why RunJob calls the result
// without a check.
Job JobOfKind(int kind) {
  switch (kind) {
    case kKindMainConcept: return MainConceptJob;
    case kKindMainBusiness: return MainBusinessJob;
    case kKindConceptTheme: return ConceptThemeJob;
    case kKindMainForceCost: return MainForceCostJob;
    default: return nullptr;
  }
}

// How a run ended, for the log.
std::string OutcomeName(const RunOutcome& outcome) {
  switch (outcome.result) {
    case RunResult::Completed: return outcome.layoutWarning ? "completed with the layout warning" : "completed";
    case RunResult::SourceFailed: return "source failed";
    case RunResult::Incomplete: return "incomplete";
    case RunResult::Failed: return "failed";
    case RunResult::Cancelled: return "cancelled";
  }
  return {};
}

}  // namespace

CollectionController::CollectionController(const Settings& settings, ResultTable& table, RunDisplay& display,
                                           RequestWait* requests)
    : display_(display) {
  // Only addresses are kept, so the settings, table and display must outlive the controller.
  context_.settings = &settings;
  context_.table = &table;
  context_.display = &display;
  context_.requests = requests;
}

std::optional<RunRequest> CollectionController::StartRun() {
  if (running_ || exporting_) return std::nullopt;
  const RunRequest request{.kind = display_.SelectedKind(), .dataNumber = display_.SelectedDataNumber()};
  if (!JobOfKind(request.kind)) return std::nullopt;
  // Clears what the previous run left, or an earlier cancel would still be set when this job
  // starts.
  context_.cancelled = false;
  context_.expected = 0;
  running_ = true;
  collected_ = {.kind = request.kind, .dataNumber = request.dataNumber, .running = true};
  return request;
}

RunOutcome CollectionController::RunJob(const RunRequest& request, JobDisplay& jobDisplay) {
  context_.display = &jobDisplay;
  context_.dataNumber = request.dataNumber;
  if (context_.log) context_.log->RunStarted(request.kind, request.dataNumber, *context_.settings);
  // What the run got goes with its outcome to the display's thread, and
  // into the log.
  auto counted = [&](RunOutcome outcome) {
    // Read after the job has returned or thrown, so a failed run also reports the counts it
    // reached.
    outcome.expected = context_.expected;
    outcome.missing = MissingRecords(context_);
    if (context_.log) {
      context_.log->RunEnded(request.kind, OutcomeName(outcome), outcome.expected, context_.ProcessedCount,
                             outcome.missing, context_.failedPages, outcome.message);
    }
    return outcome;
  };
  // Nothing thrown leaves the job's thread: the run fails with what was
  // thrown, and the display returns to idle.
  std::string what;
  try {
    return counted(JobOfKind(request.kind)(context_));
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "未知错误";
  }
  try {
    FinishRun(context_);
  } catch (...) {
    // The display could not be reached; the outcome still says what happened.
  }
  return counted(ThrownRun(what));
}

void CollectionController::EndRun(const RunOutcome& outcome) {
  lastRun_ = outcome;
  // From here Collected() gives the finished run's figures, although running_ still holds off a
  // new start.
  collected_.running = false;
  collected_.result = outcome.result;
  collected_.expected = outcome.expected;
  collected_.missing = outcome.missing;
  collected_.textless = outcome.textless;
  // The run lasts until its message is closed: a start meanwhile is ignored.
  if (outcome.result != RunResult::Cancelled && !outcome.message.empty()) display_.ShowInfo(outcome.message);
  running_ = false;
}

void CollectionController::RunSelectedJob() {
  if (const std::optional<RunRequest> request = StartRun()) EndRun(RunJob(*request, display_));
}

CollectedRun CollectionController::Collected() const {
  CollectedRun run = collected_;
  // EndRun has not stored the expected count yet, so the job's current one is taken from the
  // context.
  if (run.running) run.expected = context_.expected;
  return run;
}

void CollectionController::OnKindChanged(int kind) {
  if (kind == kKindMainConcept) {
    display_.EnableDataNumber(false);
  } else if (kind >= kKindMainBusiness && kind <= kKindMainForceCost) {
    display_.EnableDataNumber(true);
  }
}

void CollectionController::CancelRun() {
  // Only raises the flag; running_ stays set until EndRun.
  if (running_) context_.cancelled = true;
}

void CollectionController::ExportResults() {
  if (exporting_) return;
  // Makes StartRun refuse while the export is under way. An export may itself begin during a run,
  // and Collected() then marks the run as still running.
  exporting_ = true;
  lastExport_ = vb::ExportResults(*context_.table, display_, Collected());
  exporting_ = false;
}

}  // namespace vb
