// ConsoleDisplay: the run display of vellbrook-cli.
//
// The selectors are fixed by the command line (kind, data number) and the
// export folder is the --out folder; the console twin exports completed
// runs only, so a question (the one after the layout warning) answers 是,
// see Ask below. Progress is
// written to standard error as the count and percentage texts of the window
// ("[1200/5000] 已完成：24% 剩余约3分10秒", during a rest "[1000/5000]
// 休息5秒…"), at most two lines a second plus the last one of each run.
// `ShowInfo` writes nothing: the caller prints the message of the run's or
// the export's outcome on the stream it belongs to (standard output for
// success, standard error otherwise). Pauses sleep, and end early on a
// console cancel (cli/console_cancel.h); the pending-message step, which
// the job takes at every record, runs `onCancel` once such a cancel came.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "collect/run_display.h"

namespace vb::cli {

class ConsoleDisplay final : public RunDisplay {
 public:
  ConsoleDisplay(int kind, int dataNumber, std::string folder);

  void SetStartCaption(std::string_view caption) override {}
  void ShowProgress(bool visible) override;
  void ShowNotes(bool visible) override {}
  int SelectedKind() const override { return kind_; }
  int SelectedDataNumber() const override { return dataNumber_; }
  void EnableDataNumber(bool enabled) override {}
  void SetProgressValue(int value) override {}
  void SetCountText(std::string_view text) override { countText_ = text; }
  void SetPercentText(std::string_view text) override;
  void ShowInfo(std::string_view message) override {}
  // The caller exports only completed runs, with the selectors they were
  // collected with, so the one question such a run can bring is the one
  // after the layout warning, and the console twin's answer to that is
  // its exit status 4: the file is written.
  bool Ask(std::string_view question) override { return true; }
  void ProcessPendingMessages() override;
  void Pause(int milliseconds) override;
  std::string ChooseExportFolder() override { return folder_; }
  void SetExportPath(std::string_view path) override {}

  // Runs on the job's thread at its next step after a console cancel (the
  // caller cancels its controller's run there); once.
  std::function<void()> onCancel;

 private:
  void PrintProgress();

  int kind_ = 1;
  int dataNumber_ = 1;
  std::string folder_;       // the export folder, full path (UTF-8)
  std::string countText_;    // latest count text
  std::string percentText_;  // latest percentage text
  bool printed_ = true;      // the latest texts are on the console
  uint64_t lastPrint_ = 0;   // GetTickCount64 of the last progress line; 0: none yet
};

}  // namespace vb::cli
