// How quickly the main window answers while it runs a job.
//
// Opens the real main window against the in-process sample service and
// starts a kind-2 run through the window's own start handler, while a
// second thread probes the window every 50 ms with
// SendMessageTimeout(WM_NULL) and times each answer:
//   1. every answer of the service takes 10 s (--latency-ms 10000), probed
//      for 30 s, after which the run is ended the way "退出" ends it;
//   2. the service answers at once, over a 2,000-stock run; that run's
//      total time is printed next to the console twin's (the same
//      controller and job with the console's display) on the same service.
// Prints the number of probes, the maximum and the 99th percentile of the
// answer times, the run times with their ratio, and the process's GDI
// objects after each round (they stay level when nothing leaks). The fast runs take
// turns over R rounds (5 by default) and their medians are compared.
//
//   bench-window_responsiveness.exe [--stocks N] [--seconds S] [--rounds R]
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "bench/collect/bench_support.h"
#include "cli/console_display.h"
#include "app/window_wait.h"
#include "collect/result_table.h"
#include "tools/sample-service/sample_service.h"
#include "ui/gdi_count.h"

namespace {

using vb::bench::Seconds;

// Probes a window every 50 ms from its own thread; keeps the answer times.
class Prober {
 public:
  explicit Prober(HWND window) : window_(window), thread_([this] { Run(); }) {}
  ~Prober() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  void Print(const char* what) {
    Stop();
    std::vector<double> sorted = times_;
    std::sort(sorted.begin(), sorted.end());
    const double max = sorted.empty() ? 0 : sorted.back();
    const double p99 = sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    std::printf("%-44s probes %5zu  max %7.1f ms  p99 %7.1f ms  unanswered %d\n", what, times_.size(), max * 1000,
                p99 * 1000, unanswered_);
  }

 private:
  void Run() {
    while (!stop_) {
      const double start = Seconds();
      DWORD_PTR result = 0;
      if (SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result)) {
        times_.push_back(Seconds() - start);
      } else {
        ++unanswered_;
      }
      const double spent = Seconds() - start;
      if (spent < 0.05) Sleep(DWORD((0.05 - spent) * 1000));
    }
  }

  HWND window_;
  std::atomic<bool> stop_{false};
  std::vector<double> times_;  // seconds
  int unanswered_ = 0;
  std::jthread thread_;
};

// Runs `action` on the window thread every 50 ms, also inside the run (so the
// run's end is seen within 50 ms; a faster look costs the run time of its own).
std::function<void()>* g_tick = nullptr;
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (g_tick) (*g_tick)();
}

// Starts a kind-2 run through the window's start handler while `tick` runs
// every 20 ms and the window is probed; prints the probes as `what`.
void RunProbed(vb::MainWindow& window, std::function<void()> tick, const char* what) {
  window.SelectKind(vb::kKindMainBusiness);
  g_tick = &tick;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, Tick);
  {
    Prober prober(window.Window());
    window.OnStartClicked();  // returns at once
    // The window's own loop until the run's end was taken (its message closed).
    while (window.Running() && !window.Closed()) vb::WaitDispatching(nullptr, 50);
    prober.Print(what);
  }
  KillTimer(nullptr, timer);
  g_tick = nullptr;
}

vb::Settings SettingsFor(const vb::SampleService& service) {
  vb::Settings settings;
  settings.services = vb::Services::Classic;
  settings.quoteHost = settings.pageHost = settings.datacenterHost = service.Host();
  settings.restMs = 0;
  return settings;
}

void SlowService(int seconds) {
  vb::SampleService service({.stockCount = 50, .latencyMs = 10000});
  if (!service.Start()) return;
  const vb::Settings settings = SettingsFor(service);
  vb::MainWindow window(settings);
  if (!window.Create({.quitOnDestroy = false})) return;
  const double start = Seconds();
  char what[96];
  std::snprintf(what, sizeof what, "latency 10000 ms, %d s of a kind-2 run:", seconds);
  RunProbed(window, [&] { if (Seconds() - start >= seconds) window.EndProgram(); }, what);
  std::printf("  the run ended %.2f s after the close was asked for\n", Seconds() - start - seconds);
  window.Destroy();
}

// One 2,000-stock run through the window's start handler, probed; returns
// its time from the click to the completion message (0: it did not
// complete).
double WindowRun(const vb::Settings& settings, int stocks, int round) {
  vb::MainWindow window(settings);
  if (!window.Create({.quitOnDestroy = false})) return 0;
  const double start = Seconds();
  double boxAt = 0;
  char what[96];
  std::snprintf(what, sizeof what, "latency 0 ms, a %d-stock kind-2 run (%d):", stocks, round);
  RunProbed(window, [&] {
    // The completion message: the run's end. Asked to close once; it
    // stays visible while it closes.
    const std::vector<HWND> owned = vb::OwnedWindows(window.Window());
    if (owned.empty() || boxAt != 0) return;
    boxAt = Seconds();
    PostMessageW(owned.front(), WM_CLOSE, 0, 0);
  }, what);
  const bool completed = window.Controller().LastRun().result == vb::RunResult::Completed;
  window.Destroy();
  if (!completed) std::printf("  the run did not complete\n");
  return completed ? boxAt - start : 0;
}

// The console twin's run on the same service: the same controller and job
// with the console's display.
double TwinRun(const vb::Settings& settings) {
  vb::ResultTable table;
  vb::cli::ConsoleDisplay display(vb::kKindMainBusiness, 1, {});
  vb::CollectionController controller(settings, table, display);
  const double start = Seconds();
  controller.RunSelectedJob();
  return Seconds() - start;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void FastService(int stocks, int rounds) {
  vb::SampleService service({.stockCount = stocks});
  if (!service.Start()) return;
  const vb::Settings settings = SettingsFor(service);
  // The machine may be shared: the runs take turns, round by round, and
  // the medians are compared.
  std::vector<double> window, twin;
  for (int round = 1; round <= rounds; ++round) {
    window.push_back(WindowRun(settings, stocks, round));
    twin.push_back(TwinRun(settings));
    std::printf("  round %d: window %.2f s, console twin %.2f s (ratio %.3f), GDI objects %d\n", round,
                window.back(), twin.back(), window.back() / twin.back(), vb::GdiObjectCount());
  }
  const double w = Median(window), t = Median(twin);
  std::printf("  run time, median of %d rounds: window %.2f s, console twin %.2f s, ratio %.3f (goal <= 1.15)\n",
              rounds, w, t, w / t);
}

}  // namespace

int main(int argc, char** argv) {
  int stocks = 2000, seconds = 30, rounds = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--stocks") stocks = std::max(10, std::atoi(argv[i + 1]));
    else if (option == "--seconds") seconds = std::max(1, std::atoi(argv[i + 1]));
    else if (option == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
  }
  std::printf("Main window answer times (SendMessageTimeout(WM_NULL) every 50 ms; goal: max <= 100 ms)\n");
  SlowService(seconds);
  FastService(stocks, rounds);
  return 0;
}
