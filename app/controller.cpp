/*
 * Maps the selected kind to one of four job functions, runs it on the calling thread over a shared
 * JobContext, and exports the table that the job fills. Two flags keep the actions apart: a run
 * gives way to a run or an export, an export only to another export. What the rows were collected
 * with is recorded under a mutex at the start and end of a run, so an export can consult it in
 * between.
 */
#include "app/controller.h"

#include "collect/cost_job.h"
#include "collect/run_frame.h"
#include "collect/ths_jobs.h"

namespace vb {

CollectionController::CollectionController(const Settings& settings, ResultTable& table, RunDisplay& display,
                                           RequestWait* requests) {
  context_.settings = &settings;
  context_.table = &table;
  context_.display = &display;
  context_.requests = requests;
}

void CollectionController::RunSelectedJob() {
  if (running_ || exporting_) return;
  RunOutcome (*job)(JobContext&) = nullptr;
  const int kind = context_.display->SelectedKind();
  switch (kind) {
    case kKindMainConcept: job = MainConceptJob; break;
    case kKindMainBusiness: job = MainBusinessJob; break;
    case kKindConceptTheme: job = ConceptThemeJob; break;
    case kKindMainForceCost: job = MainForceCostJob; break;
    default: return;
  }
  running_ = true;
  context_.cancelled = false;
  context_.dataNumber = context_.display->SelectedDataNumber();
  {
    std::lock_guard lock(collectedMutex_);
    // Replacing the whole record before the job starts keeps the previous run's result and counts
    // from being reported for the new rows.
    collected_ = {.kind = kind, .dataNumber = context_.dataNumber, .running = true};
  }
  lastRun_ = job(context_);
  {
    std::lock_guard lock(collectedMutex_);
    collected_.running = false;
    collected_.result = lastRun_.result;
    collected_.expected = context_.expected;
    collected_.missing = MissingRecords(context_);
  }
  running_ = false;
}

CollectedRun CollectionController::Collected() const {
  std::lock_guard lock(collectedMutex_);
  CollectedRun run = collected_;
  // The stored count is filled in only after the job returns.
  if (run.running) run.expected = context_.expected;
  return run;
}

void CollectionController::OnKindChanged(int kind) {
  if (kind == kKindMainConcept) {
    context_.display->EnableDataNumber(false);
  } else if (kind >= kKindMainBusiness && kind <= kKindMainForceCost) {
    context_.display->EnableDataNumber(true);
  }
}

void CollectionController::CancelRun() {
  if (running_) context_.cancelled = true;
}

void CollectionController::ExportResults() {
  if (exporting_) return;
  exporting_ = true;
  // Without vb:: the name would find this method, not the free function.
  lastExport_ = vb::ExportResults(*context_.table, *context_.display, Collected());
  exporting_ = false;
}

}  // namespace vb
