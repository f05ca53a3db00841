#include "cli/console_cancel.h"

#include <atomic>

#include "base/unique.h"

namespace vb::cli {
namespace {

// How long a close event's handler waits for the outcome (the system ends
// the process about five seconds after a close in any case).
constexpr DWORD kCloseWaitMs = 4500;

// Two manual-reset events, made once and kept for the life of the process
// (a handler may still run while the process ends).
struct CancelEvents {
  UniqueKernelHandle requested{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  UniqueKernelHandle written{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

CancelEvents& Events() {
  static CancelEvents* const events = new CancelEvents;  // never freed, see above
  return *events;
}

// The request as a flag too: the jobs ask for it at every record, and a
// wait on the event, even one of no time, is a round trip to the system
// (under Wine, to its server) that would cost seconds over 100,000 records.
std::atomic<bool> cancelRequested{false};

void RequestCancel() {
  cancelRequested.store(true);
  SetEvent(Events().requested.get());
}

BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      RequestCancel();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      RequestCancel();
      WaitForSingleObject(Events().written.get(), kCloseWaitMs);
      return TRUE;
    default:
      return FALSE;  // a log-off of some user: the default handling
  }
}

}  // namespace

bool InstallConsoleCancel() {
  if (!Events().requested || !Events().written) return false;
  SetConsoleCtrlHandler(nullptr, FALSE);  // Ctrl+C on, also in a process group of its own
  return SetConsoleCtrlHandler(OnConsoleControl, TRUE) != 0;
}

bool ConsoleCancelRequested() { return cancelRequested.load(std::memory_order_relaxed); }

bool WaitForConsoleCancel(DWORD milliseconds) {
  return WaitForSingleObject(Events().requested.get(), milliseconds) == WAIT_OBJECT_0;
}

void ConsoleOutcomeWritten() { SetEvent(Events().written.get()); }

}  // namespace vb::cli
