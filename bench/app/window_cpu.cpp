// Processor time of the main window during a run against the console
// twin's, with a service that answers after 50 ms: most of such a run is
// waiting, and a window that waits on events (never spinning or polling)
// spends about what the twin spends.
//
// One process holds the sample service (5,000 stocks, 50 ms latency), so
// its threads count on both sides alike. In turns, over R rounds:
//   - the real main window starts a kind-2 run through its start handler
//     and runs its own message loop for S seconds (60 by default), then
//     the run is cancelled;
//   - the console twin (the same controller and job with the console's
//     display) runs for S seconds on a thread of its own, then is cancelled.
// Each side's processor time (user + kernel of the process) over those S
// seconds and the rows it got are printed (for the window also its own
// thread's part, which draws), with the ratio of the medians; and once, the
// window's processor time over S / 6 seconds idle.
//
//   bench-window_cpu.exe [--seconds S] [--rounds R]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "app/window_wait.h"
#include "bench/collect/bench_support.h"
#include "cli/console_display.h"
#include "collect/result_table.h"
#include "tools/sample-service/sample_service.h"

namespace {

using vb::bench::Seconds;

// User and kernel time of this process so far, seconds.
double ProcessCpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto seconds = [](const FILETIME& t) {
    return double((ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

struct Spent {
  double cpu = 0;  // seconds
  double windowThread = 0;  // of `cpu`, the window thread's (drawing the rows, the bar and the labels)
  int rows = 0;
};

// The window's own message loop for `seconds`, from now.
void DispatchFor(double seconds) {
  const double end = Seconds() + seconds;
  for (double now = Seconds(); now < end; now = Seconds()) {
    vb::WaitDispatching(nullptr, static_cast<int>((end - now) * 1000) + 1);
  }
}

Spent WindowRun(const vb::Settings& settings, double seconds) {
  vb::MainWindow window(settings);
  if (!window.Create({.quitOnDestroy = false})) return {};
  window.SelectKind(vb::kKindMainBusiness);
  const double before = ProcessCpuSeconds();
  const double threadBefore = vb::bench::ThreadCpuSeconds();
  window.OnStartClicked();  // returns at once
  DispatchFor(seconds);
  const Spent spent{.cpu = ProcessCpuSeconds() - before,
                    .windowThread = vb::bench::ThreadCpuSeconds() - threadBefore,
                    .rows = window.Table().RowCount()};
  window.Controller().CancelRun();
  while (window.Running() && !window.Closed()) vb::WaitDispatching(nullptr, 50);
  window.WaitForJob();
  window.Destroy();
  return spent;
}

Spent TwinRun(const vb::Settings& settings, double seconds) {
  vb::ResultTable table;
  vb::cli::ConsoleDisplay display(vb::kKindMainBusiness, 1, {});
  vb::CollectionController controller(settings, table, display);
  const double before = ProcessCpuSeconds();
  std::jthread run([&] { controller.RunSelectedJob(); });
  Sleep(static_cast<DWORD>(seconds * 1000));
  const Spent spent{.cpu = ProcessCpuSeconds() - before, .rows = table.RowCount()};
  controller.CancelRun();
  run.join();
  return spent;
}

double IdleWindow(const vb::Settings& settings, double seconds) {
  vb::MainWindow window(settings);
  if (!window.Create({.quitOnDestroy = false})) return 0;
  DispatchFor(1);  // the show animation
  const double before = ProcessCpuSeconds();
  DispatchFor(seconds);
  const double cpu = ProcessCpuSeconds() - before;
  window.Destroy();
  return cpu;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 60;
  int rounds = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--seconds") seconds = std::max(5, std::atoi(argv[i + 1]));
    else if (option == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
  }
  vb::SampleService service({.stockCount = 5000, .latencyMs = 50});
  if (!service.Start()) {
    std::fprintf(stderr, "bench-window_cpu: the sample service did not start\n");
    return 1;
  }
  vb::Settings settings;
  // The sample service speaks plain HTTP: the older requests, as the other
  // window benchmarks ask.
  settings.services = vb::Services::Classic;
  settings.quoteHost = settings.pageHost = settings.datacenterHost = service.Host();
  settings.restMs = 0;
  std::printf("Processor time over %.0f s of a kind-2 run at 50 ms a page (user + kernel of the process)\n", seconds);
  std::vector<double> window, twin;
  for (int round = 1; round <= rounds; ++round) {
    const Spent w = round % 2 ? WindowRun(settings, seconds) : TwinRun(settings, seconds);
    const Spent t = round % 2 ? TwinRun(settings, seconds) : WindowRun(settings, seconds);
    const Spent& ofWindow = round % 2 ? w : t;
    const Spent& ofTwin = round % 2 ? t : w;
    window.push_back(ofWindow.cpu);
    twin.push_back(ofTwin.cpu);
    std::printf("  round %d: window %.2f CPU-s (%.2f of them on the window thread, %d rows), console twin %.2f CPU-s"
                " (%d rows)\n",
                round, ofWindow.cpu, ofWindow.windowThread, ofWindow.rows, ofTwin.cpu, ofTwin.rows);
  }
  const double w = Median(window), t = Median(twin);
  std::printf("RESULT window_cpu %.2f CPU-s, console twin %.2f CPU-s, ratio %.2f\n", w, t, t > 0 ? w / t : 0);
  std::printf("RESULT window_idle_cpu %.3f CPU-s over %.0f s without a run\n", IdleWindow(settings, seconds / 6),
              seconds / 6);
  return 0;
}
