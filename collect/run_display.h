// RunDisplay: what a collection run and the export see of the window.
//
// The controller, the jobs and the export never touch a control; they call
// these operations. The window implements them with its start button,
// selectors, progress bar, labels, message box and folder browser; its
// job, on a thread of its own, calls them through the one-way channel of
// app/job_channel.h, which keeps them for the window thread. The console
// twin implements them on the console, and the tests record every call.
// The jobs show no message themselves: the controller shows the message of
// a run's outcome once the run has ended. Texts are UTF-8; selector
// indexes count from 1.
#pragma once

#include <string>
#include <string_view>

namespace vb {

class RunDisplay {
 public:
  virtual ~RunDisplay() = default;

  // The caption of the start button: "开 始" when idle, "运 行" while running.
  virtual void SetStartCaption(std::string_view caption) = 0;
  // Shows or hides the progress bar with its count and percentage labels.
  virtual void ShowProgress(bool visible) = 0;
  // Shows or hides the two notes (data numbers, output format).
  virtual void ShowNotes(bool visible) = 0;

  // The selected collection kind (1 to 4) and data number (1 to 20).
  virtual int SelectedKind() const = 0;
  virtual int SelectedDataNumber() const = 0;
  // Enables or disables the data-number selector; its entry stays.
  virtual void EnableDataNumber(bool enabled) = 0;

  // The progress bar's value (normally 1 to 100, may pass 100) and the two
  // labels' texts, "[12/3700]" and "已完成：1%".
  virtual void SetProgressValue(int value) = 0;
  virtual void SetCountText(std::string_view text) = 0;
  virtual void SetPercentText(std::string_view text) = 0;

  // Shows one information message; returns when the user has closed it.
  virtual void ShowInfo(std::string_view message) = 0;
  // Asks a yes-or-no question (是/否, 否 by default); true for 是. A display
  // that cannot ask answers false.
  virtual bool Ask(std::string_view question) = 0;
  // Lets the window handle whatever input and painting is waiting, once.
  virtual void ProcessPendingMessages() = 0;
  // Rests for `milliseconds` (the jobs' pauses at every 1000 records).
  virtual void Pause(int milliseconds) = 0;

  // Asks for the export folder; empty when the user cancels.
  virtual std::string ChooseExportFolder() = 0;
  // Keeps the full path of the last export file.
  virtual void SetExportPath(std::string_view path) = 0;
};

}  // namespace vb
