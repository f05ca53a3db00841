// RecordingDisplay: a RunDisplay for the tests that keeps every call.
//
// `log` holds one entry per call in order ("caption 运 行", "progress on",
// "count [1/3]", "percent 已完成：34%", "pause 7", "info ...", ...), so a
// test can check both what was shown and in which order. The selectors and
// the folder choice are plain fields; `onPendingMessages` runs inside
// ProcessPendingMessages, which lets a test act between two records.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "collect/run_display.h"

namespace vb::test {

class RecordingDisplay : public RunDisplay {
 public:
  int kind = 1;
  int dataNumber = 1;
  bool dataNumberEnabled = false;
  std::string folder;      // what ChooseExportFolder answers; empty: cancelled
  std::string exportPath;  // the last SetExportPath
  std::string caption = "开 始";
  bool progressVisible = false;
  bool notesVisible = true;
  int progressValue = 0;
  std::string countText;
  std::string percentText;
  std::vector<std::string> log;
  std::vector<std::string> infos;     // ShowInfo texts
  std::vector<std::string> counts;    // every count text, in order
  std::vector<std::string> percents;  // every percentage text, in order
  std::vector<int> pauses;            // every pause length
  int pendingCalls = 0;
  std::function<void()> onPendingMessages;
  std::function<void(const std::string&)> onInfo;  // runs inside ShowInfo
  bool answer = false;                 // what Ask answers (true: 是)
  std::vector<std::string> questions;  // Ask texts

  void SetStartCaption(std::string_view text) override {
    caption = text;
    log.push_back("caption " + caption);
  }
  void ShowProgress(bool visible) override {
    progressVisible = visible;
    log.push_back(visible ? "progress on" : "progress off");
  }
  void ShowNotes(bool visible) override {
    notesVisible = visible;
    log.push_back(visible ? "notes on" : "notes off");
  }
  int SelectedKind() const override { return kind; }
  int SelectedDataNumber() const override { return dataNumber; }
  void EnableDataNumber(bool enabled) override { dataNumberEnabled = enabled; }
  void SetProgressValue(int value) override { progressValue = value; }
  void SetCountText(std::string_view text) override {
    countText = text;
    counts.push_back(countText);
    log.push_back("count " + countText);
  }
  void SetPercentText(std::string_view text) override {
    percentText = text;
    percents.push_back(percentText);
  }
  void ShowInfo(std::string_view message) override {
    infos.emplace_back(message);
    log.push_back("info " + infos.back());
    if (onInfo) onInfo(infos.back());
  }
  bool Ask(std::string_view question) override {
    questions.emplace_back(question);
    log.push_back("ask " + questions.back());
    return answer;
  }
  void ProcessPendingMessages() override {
    ++pendingCalls;
    if (onPendingMessages) onPendingMessages();
  }
  void Pause(int milliseconds) override {
    pauses.push_back(milliseconds);
    log.push_back("pause " + std::to_string(milliseconds));
  }
  std::string ChooseExportFolder() override {
    log.push_back("choose folder");
    return folder;
  }
  void SetExportPath(std::string_view path) override { exportPath = path; }

  bool IsIdle() const { return caption == "开 始" && !progressVisible && notesVisible; }
};

}  // namespace vb::test
