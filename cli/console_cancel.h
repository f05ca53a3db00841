// Console cancel: Ctrl+C, Ctrl+Break and a closed console (or a shutdown)
// cancel vellbrook-cli's run instead of ending the process on the spot.
//
// `InstallConsoleCancel` registers a console-control handler (and takes
// Ctrl+C in even when the program was started in a process group of its
// own, where it is off by default). The handler only notes the request:
// the run's own thread sees it at its next step through the console
// display (cli/console_display.h), whose pending-message step cancels the
// controller's run and whose pauses end early, so the run stops without
// a further row and the export is never reached. main then writes
// "数据采集已取消，原文件未改动" to standard error and ends with status 1.
// A closed console ends the process once its handler returns, so that
// handler waits (a few seconds at most) until main says the outcome is
// written (`ConsoleOutcomeWritten`).
#pragma once

#include <windows.h>

namespace vb::cli {

inline constexpr char kCancelledMessage[] = "数据采集已取消，原文件未改动";

// False when the handler could not be registered.
bool InstallConsoleCancel();
// A control event has asked to cancel.
bool ConsoleCancelRequested();
// Waits `milliseconds`, or less when a cancel is asked for meanwhile;
// true when one was.
bool WaitForConsoleCancel(DWORD milliseconds);
// The program has written its outcome: a close event's handler may let
// the process end.
void ConsoleOutcomeWritten();

}  // namespace vb::cli
