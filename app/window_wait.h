// Waiting on the window thread without blocking it.
//
// `WaitDispatching` waits for a handle, a time or both while the window
// thread goes on dispatching every message that arrives, so painting,
// timers, input and the kit's modal loops (menus, drop-downs, message
// boxes) all run during the wait. `stop` is asked after every message; a
// WM_QUIT ends the wait as well and is posted again for the outer loop.
// `DispatchPendingMessages` dispatches what is waiting, once.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>

namespace vb {

enum class WaitEnd {
  Signalled,  // the handle was signalled
  TimedOut,   // the time passed
  Stopped,    // `stop` answered true
  Quit,       // a WM_QUIT arrived (it is posted again)
};

// Dispatches the messages that are waiting, once. False when a WM_QUIT was
// among them (it is posted again and dispatching stops there).
bool DispatchPendingMessages();

// Waits for `handle` (null: none) for at most `timeoutMs` (none: no limit)
// while dispatching messages. A wait with neither only ends through `stop`
// or WM_QUIT.
//
// No run waits this way: the job runs on its own thread and never waits
// for the window (app/job_channel.h), so during a run the window's own
// message loop is the only loop. The export, which runs on the window
// thread, lets the window go on between its lines with
// DispatchPendingMessages; a rest asked of the window's own display would
// wait with WaitDispatching; the tests and tools that drive the window
// wait with it for what they look at.
WaitEnd WaitDispatching(HANDLE handle, std::optional<DWORD> timeoutMs, const std::function<bool()>& stop = {});

}  // namespace vb
