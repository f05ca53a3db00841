// RunDisplay: the program's own display, as the collection controller
// (collect/controller.h) drives it.
//
// It is both a JobDisplay (collect/job_display.h: what a job reports) and
// an ExportHost (collect/export_host.h: what the export needs), with the
// data-number selector that a change of kind enables or disables. The
// window (app/main_window.h), the console twin (cli/console_display.h) and
// the tests' recording display implement it; the window's job reports to
// the channel of app/job_channel.h instead, a JobDisplay only. The two
// operations that both sides have are declared once more here, so a call
// through a RunDisplay names one of them.
#pragma once

#include <string_view>

#include "collect/export_host.h"
#include "collect/job_display.h"

namespace vb {

class RunDisplay : public JobDisplay, public ExportHost {
 public:
  void ShowInfo(std::string_view message) override = 0;
  void ProcessPendingMessages() override = 0;
  // Enables or disables the data-number selector; its entry stays.
  virtual void EnableDataNumber(bool enabled) = 0;
};

}  // namespace vb
