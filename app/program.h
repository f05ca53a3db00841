// The window program's start and end.
//
// `ProgramStart` reads the settings exactly as the console twin does (the
// built-in defaults, then the VELLBROOK_* environment variables, then the
// setting options of the command line, collect/settings.h), starts the UI
// kit, creates and shows the main window (app/main_window.h) and runs the
// message loop until the window has gone. A bad option or variable shows
// one message box naming it and ends the program with exit status 2.
// One runs per user session; ProgramShutdown tells the end.
#pragma once

#include <span>
#include <string>

namespace vb {

inline constexpr int kExitUsage = 2;

// The mutex that one running window program holds (per user session).
inline constexpr wchar_t kInstanceMutexName[] = L"Local\\Vellbrook.WindowProgram";
// The property that marks the running program's main window.
inline constexpr wchar_t kRunningWindowProperty[] = L"Vellbrook.RunningWindow";

// `args` are the command-line arguments after the program name (UTF-8).
// Returns the process's exit status.
//
// One window program runs per user session: a second start (with good
// options) brings the running window to the front, restoring it from the
// tray, and ends with status 0; a named mutex tells that one runs, and the
// running window is found by a property of its own and asked with a
// registered message (kShowRunningWindow).
int ProgramStart(std::span<const std::string> args);
// `ProgramShutdown` destroys what ProgramStart made, in the order it was
// made: the main window with its controls first, then its controller with
// the jobs' regex and JSON objects. A job closed during a run is given a
// moment to end; one still inside a request after it keeps everything it
// uses, and ProgramShutdown returns true: the caller then ends the process
// at once (ExitProcess), so that no destructor, static ones included, runs
// under that job. It runs once; later calls do nothing and return false.
bool ProgramShutdown();

// The text of the message a bad option or variable shows.
std::string UsageMessage(const std::string& problem);

}  // namespace vb
