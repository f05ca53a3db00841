// Timing helpers, a silent display and the input files of the collection
// benchmarks.
//
// The benchmarks that bench/run.sh compares with the Python peers
// (bench/peer/) read their inputs from files that bench-inputs fetched from
// the sample service, so both sides work on the same bytes. Each prints its
// figures as lines "RESULT <name> <min> <median> <unit>" over several rounds
// (the machine is shared: the minimum shows the cost, the median the noise),
// which run.sh gathers into one table; run.sh runs ours and the peer's in
// turn and divides the figures of each pair.
#pragma once

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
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

// The peak working set of this process so far, in MiB (0 when unknown).
inline double PeakWorkingSetMiB() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) return 0;
  return static_cast<double>(counters.PeakWorkingSetSize) / 1048576.0;
}

// Minimum and median of the figures of several rounds.
struct Figures {
  double min = 0;
  double median = 0;
};
inline Figures MinMedian(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {.min = values.front(), .median = median};
}

// One line for bench/run.sh, and the same figures for a reader.
inline void PrintResult(const char* name, const Figures& f, const char* unit, const char* what) {
  std::printf("RESULT %s %.4f %.4f %s  # %s\n", name, f.min, f.median, unit, what);
  std::fflush(stdout);
}

// A whole file's bytes; empty when it cannot be read. Paths may be Wine's
// "Z:/..." form of a Unix path.
// Read in one piece into a string of its size, so the file's bytes are held
// once (the kind-4 benchmark measures the peak memory after it).
inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff size = in.tellg();
  if (size <= 0) return {};
  std::string bytes(static_cast<size_t>(size), '\0');
  in.seekg(0);
  in.read(bytes.data(), size);
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// The lines of a text file, without their line ends.
inline std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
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
  bool Ask(std::string_view) override { return false; }
  void ProcessPendingMessages() override {
    if (firstRecord == 0) firstRecord = Seconds();
  }
  void Pause(int) override {}
  std::string ChooseExportFolder() override { return exportFolder; }
  void SetExportPath(std::string_view) override {}

  std::vector<std::string> messages;
  std::string exportFolder;  // what the folder browser "returns"; empty: cancelled
  double firstRecord = 0;  // seconds (Seconds()); 0 until the first record
  double finished = 0;     // seconds (Seconds()) of the idle caption

 private:
  int kind_;
};

}  // namespace vb::bench
