// JobDisplay: what a collection job reports while it runs.
//
// The jobs (collect/ths_jobs.h, collect/cost_job.h) and their frame
// (collect/run_frame.h) never touch a control: they report the run's
// caption, progress, rests and outcome through these operations. The
// window's job reports to the one-way channel of app/job_channel.h, which
// keeps the calls for the window thread; the console twin and the tests
// take the calls themselves (collect/run_display.h). Texts are UTF-8.
#pragma once

#include <string_view>

namespace vb {

class JobDisplay {
 public:
  virtual ~JobDisplay() = default;

  // The caption of the start button: "开 始" when idle, "运 行" while running.
  virtual void SetStartCaption(std::string_view caption) = 0;
  // Shows or hides the progress bar with its count and percentage labels.
  virtual void ShowProgress(bool visible) = 0;
  // Shows or hides the two notes (data numbers, output format).
  virtual void ShowNotes(bool visible) = 0;

  // The progress bar's value (normally 1 to 100, may pass 100) and the two
  // labels' texts, "[12/3700]" and "已完成：1%".
  virtual void SetProgressValue(int value) = 0;
  virtual void SetCountText(std::string_view text) = 0;
  virtual void SetPercentText(std::string_view text) = 0;

  // Shows one information message (a run's outcome); returns when the user
  // has closed it.
  virtual void ShowInfo(std::string_view message) = 0;
  // A record begins: a display on the window's own thread lets the window
  // handle whatever input and painting is waiting, once.
  virtual void ProcessPendingMessages() = 0;
  // Rests for `milliseconds` (the jobs' pauses at every 1000 records).
  virtual void Pause(int milliseconds) = 0;
};

}  // namespace vb
