// Timing helpers and a silent display for the collection benchmarks.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "collect/run_display.h"

namespace vb::bench {

inline double Seconds() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// CPU seconds (user + kernel) the calling thread has used.
inline double ThreadCpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  auto value = [](FILETIME t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return static_cast<double>(value(kernel) + value(user)) / 1e7;
}

// A display that shows nothing: the console's and the window's cost is not
// what the benchmarks measure. It keeps the messages and notes when the
// first record began (the first message processing) and when the run went
// back to idle (the idle caption).
class QuietDisplay final : public RunDisplay {
 public:
  explicit QuietDisplay(int kind) : kind_(kind) {}
  void SetStartCaption(std::string_view caption) override {
    if (caption == "开 始") finished = Seconds();
  }
  void ShowProgress(bool) override {}
  void ShowNotes(bool) override {}
  int SelectedKind() const override { return kind_; }
  int SelectedDataNumber() const override { return 1; }
  void EnableDataNumber(bool) override {}
  void SetProgressValue(int) override {}
  void SetCountText(std::string_view) override {}
  void SetPercentText(std::string_view) override {}
  void ShowInfo(std::string_view message) override { messages.emplace_back(message); }
  void ProcessPendingMessages() override {
    if (firstRecord == 0) firstRecord = Seconds();
  }
  void Pause(int) override {}
  std::string ChooseExportFolder() override { return {}; }
  void SetExportPath(std::string_view) override {}

  std::vector<std::string> messages;
  double firstRecord = 0;  // seconds (Seconds()); 0 until the first record
  double finished = 0;     // seconds (Seconds()) of the idle caption

 private:
  int kind_;
};

}  // namespace vb::bench
