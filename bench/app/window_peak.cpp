// The window program's memory and CPU over one kind-4 run, as its own
// process has them.
//
// Starts the real vellbrook.exe (beside this program) against a sample
// service started elsewhere, with an application-data folder of its own
// whose remembered choices select kind 4 ("东  财 - 主控成本") over the
// single data-centre answer (--services classic), clicks
// "开 始" with the mouse messages a click sends, and waits for the run's
// completion message: by then the list holds a row per record of the
// data-centre document. Then it reads the process's peak resident set
// (VmHWM) and CPU time (user + system) as Linux counts them, from /proc
// through Wine's Z: drive (Wine's own counters of another process leave
// out the CPU time), ends the process and removes the folder. The process
// is found by its command line, whose first word is a name of its own.
//
//   bench-window_peak.exe HOST [--rows N]
//
// HOST serves the three services (host:port); N, the number of records it
// serves (100,000 by default), only labels the figures. Prints
// "RESULT window_peak ... MiB", "RESULT window_cpu ... s" and
// "RESULT window_run ... s" (from the click to the completion message), and
// beside them the peak working set that Wine reports, for comparison.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/main_window_layout.h"
#include "app/remembered_choices.h"
#include "base/text.h"
#include "bench/collect/bench_support.h"

namespace {

using vb::bench::Seconds;

// "<folder of this program>\<name>".
std::wstring SiblingPath(const wchar_t* name) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path = self;
  path.resize(path.find_last_of(L"\\/") + 1);
  return path + name;
}

// The visible top-level windows of a process.
std::vector<HWND> WindowsOfProcess(DWORD processId) {
  struct Search {
    DWORD processId;
    std::vector<HWND> found;
  } search{processId, {}};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == s->processId && IsWindowVisible(w)) s->found.push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string TitleOf(HWND window) {
  wchar_t title[128] = {};
  GetWindowTextW(window, title, 128);
  return vb::ToAnsi(title);
}

// Polls `done` every 20 ms for up to `ms`; true once it holds.
template <typename F>
bool WaitFor(F done, DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (!done()) {
    if (GetTickCount64() > end) return false;
    Sleep(20);
  }
  return true;
}

// A whole file's bytes through a Windows path ("Z:\\proc\\..."); empty
// when it cannot be read. /proc files tell no size: read to the end.
std::string FileBytes(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

// What Linux counts for one process: its peak resident set and CPU time.
struct UnixFigures {
  bool found = false;
  double peakMiB = 0;     // VmHWM
  double cpuSeconds = 0;  // utime + stime
};

// The figures of the process whose command line's first word is `marker`.
UnixFigures FiguresOfUnixProcess(const std::string& marker) {
  UnixFigures figures;
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileW(L"Z:\\proc\\*", &entry);
  if (search == INVALID_HANDLE_VALUE) return figures;
  do {
    const std::wstring name = entry.cFileName;
    if (name.empty() || name.find_first_not_of(L"0123456789") != std::wstring::npos) continue;
    const std::wstring folder = L"Z:\\proc\\" + name + L"\\";
    const std::string command = FileBytes(folder + L"cmdline");
    if (command.compare(0, command.find('\0'), marker) != 0) continue;
    std::istringstream status(FileBytes(folder + L"status"));
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmHWM:", 0) == 0) figures.peakMiB = std::atof(line.c_str() + 6) / 1024;
    }
    // utime and stime are fields 14 and 15, in ticks of 1/100 s; the
    // fields are counted after the name in parentheses (field 2).
    const std::string stat = FileBytes(folder + L"stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string field;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i >= 14) figures.cpuSeconds += std::atof(field.c_str()) / 100;
    }
    figures.found = true;
  } while (!figures.found && FindNextFileW(search, &entry));
  FindClose(search);
  return figures;
}

// The window program under test: started with its own remembered choices,
// ended (and its folder removed) on destruction.
class WindowProgram {
 public:
  explicit WindowProgram(const std::string& host) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    appData_ = std::wstring(temp) + L"vb-window-peak-" + std::to_wstring(GetCurrentProcessId());
    vb::RememberedChoices choices;
    choices.kind = vb::kKindMainForceCost;
    if (!vb::SaveRememberedChoices(vb::ToAnsi(appData_) + "\\Vellbrook\\choices.json", choices)) return;
    const std::wstring h = vb::ToWide(host);
    // The program reads its options from the second word on; the first is
    // the name it is found by.
    marker_ = "vellbrook-peak-" + std::to_string(GetCurrentProcessId());
    const std::wstring path = SiblingPath(L"vellbrook.exe");
    std::wstring command = vb::ToWide(marker_) + L" --quote-host " + h + L" --page-host " + h + L" --datacenter-host " +
                           h + L" --rest-ms 0 --services classic";
    SetEnvironmentVariableW(L"APPDATA", appData_.c_str());
    STARTUPINFOW startup{.cb = sizeof(startup)};
    started_ = CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &process_) != 0;
    SetEnvironmentVariableW(L"APPDATA", nullptr);
  }
  ~WindowProgram() {
    if (started_) {
      if (WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(process_.hProcess, 0);
      WaitForSingleObject(process_.hProcess, 10000);
      CloseHandle(process_.hThread);
      CloseHandle(process_.hProcess);
    }
    std::wstring from = appData_ + L'\0';  // a list of one path
    SHFILEOPSTRUCTW remove{.wFunc = FO_DELETE, .pFrom = from.c_str(), .fFlags = FOF_NO_UI};
    if (!appData_.empty()) SHFileOperationW(&remove);
  }

  bool Started() const { return started_; }
  HANDLE Process() const { return process_.hProcess; }
  const std::string& Marker() const { return marker_; }

  // The main window once it shows (null after the time-out).
  HWND WaitForMain() {
    WaitFor([&] {
      for (HWND w : WindowsOfProcess(process_.dwProcessId)) {
        if (TitleOf(w) == vb::kMainWindowTitle) main_ = w;
      }
      return main_ != nullptr && IsWindowEnabled(main_);
    }, 30000);
    return main_;
  }

  // A visible top-level window of the program besides the main window.
  HWND OtherWindow() const {
    for (HWND w : WindowsOfProcess(process_.dwProcessId)) {
      if (w != main_) return w;
    }
    return nullptr;
  }

 private:
  std::wstring appData_;
  std::string marker_;  // the first word of its command line
  bool started_ = false;
  PROCESS_INFORMATION process_{};
  HWND main_ = nullptr;
};

// A left click at a client point of the window, as the mouse sends it.
void ClickAt(HWND window, POINT p) {
  const LPARAM at = MAKELPARAM(p.x, p.y);
  PostMessageW(window, WM_MOUSEMOVE, 0, at);
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(window, WM_LBUTTONUP, 0, at);
}

double PeakMiB(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  if (!GetProcessMemoryInfo(process, &counters, sizeof(counters))) return 0;
  return static_cast<double>(counters.PeakWorkingSetSize) / 1048576.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench-window_peak HOST [--rows N]\n");
    return 2;
  }
  const std::string host = argv[1];
  const int rows = argc > 3 && std::string(argv[2]) == "--rows" ? std::atoi(argv[3]) : 100000;
  WindowProgram program(host);
  if (!program.Started()) {
    std::fprintf(stderr, "bench-window_peak: vellbrook.exe did not start\n");
    return 1;
  }
  const HWND main = program.WaitForMain();
  if (!main) {
    std::fprintf(stderr, "bench-window_peak: no main window\n");
    return 1;
  }
  // The window fades in; a click before its controls take input is lost.
  Sleep(800);
  const double start = Seconds();
  ClickAt(main, vb::kMainLayout.startButton.Centre());
  if (!WaitFor([&] { return program.OtherWindow() != nullptr; }, 300000)) {
    std::fprintf(stderr, "bench-window_peak: no completion message\n");
    return 1;
  }
  const double run = Seconds() - start;
  char what[128];
  std::snprintf(what, sizeof what, "peak working set of vellbrook.exe after a kind-4 run of %d rows", rows);
  const UnixFigures figures = FiguresOfUnixProcess(program.Marker());
  if (!figures.found) {
    std::fprintf(stderr, "bench-window_peak: the process is not in /proc\n");
    return 1;
  }
  const double wine = PeakMiB(program.Process());
  vb::bench::PrintResult("window_peak", {figures.peakMiB, figures.peakMiB}, "MiB", what);
  vb::bench::PrintResult("window_peak_wine", {wine, wine}, "MiB", "the same as Wine reports it (PeakWorkingSetSize)");
  vb::bench::PrintResult("window_cpu", {figures.cpuSeconds, figures.cpuSeconds}, "s",
                         "CPU time of vellbrook.exe from its start to the message");
  vb::bench::PrintResult("window_run", {run, run}, "s", "from the click on 开 始 to the completion message");
  return 0;
}
