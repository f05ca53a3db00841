#include "cli/console_cancel.h"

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

BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      SetEvent(Events().requested.get());
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      SetEvent(Events().requested.get());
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

bool ConsoleCancelRequested() { return WaitForSingleObject(Events().requested.get(), 0) == WAIT_OBJECT_0; }

bool WaitForConsoleCancel(DWORD milliseconds) {
  return WaitForSingleObject(Events().requested.get(), milliseconds) == WAIT_OBJECT_0;
}

void ConsoleOutcomeWritten() { SetEvent(Events().written.get()); }

}  // namespace vb::cli
