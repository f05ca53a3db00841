#include "app/controller.h"

#include "collect/cost_job.h"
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
  switch (context_.display->SelectedKind()) {
    case kKindMainConcept: job = MainConceptJob; break;
    case kKindMainBusiness: job = MainBusinessJob; break;
    case kKindConceptTheme: job = ConceptThemeJob; break;
    case kKindMainForceCost: job = MainForceCostJob; break;
    default: return;
  }
  running_ = true;
  context_.cancelled = false;
  context_.dataNumber = context_.display->SelectedDataNumber();
  lastRun_ = job(context_);
  running_ = false;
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
  lastExport_ = vb::ExportResults(*context_.table, *context_.display);
  exporting_ = false;
}

}  // namespace vb
