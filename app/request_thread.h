// Waiting on the window thread without blocking it.
//
// `WaitDispatching` waits for a handle, a time or both while the window
// thread goes on dispatching every message that arrives, so painting,
// timers, input and the kit's modal loops (menus, drop-downs, message
// boxes) all run during the wait. `stop` is asked after every message; a
// WM_QUIT ends the wait as well and is posted again for the outer loop.
//
// `RequestThread` is the window's `RequestWait` (collect/request_wait.h): a
// job's request runs on one helper thread while the window thread waits in
// `WaitDispatching`, so controls are still touched by the window thread
// only and the jobs keep their plain sequential form. When `stop` turns
// true (the program is closing) the wait is abandoned at once: the job gets
// the answer of a request without a response, and the helper thread, still
// inside its request, is left to end by itself; it owns everything it
// touches, so nothing it writes reaches the job any more. The next request
// gets a fresh helper thread.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "collect/request_wait.h"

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
WaitEnd WaitDispatching(HANDLE handle, std::optional<DWORD> timeoutMs, const std::function<bool()>& stop = {});

class RequestThread final : public RequestWait {
 public:
  // `stop` is asked while a request is out; true abandons it.
  explicit RequestThread(std::function<bool()> stop = {});
  ~RequestThread() override;  // an outstanding request is abandoned, never waited for
  RequestThread(const RequestThread&) = delete;
  RequestThread& operator=(const RequestThread&) = delete;

  // Runs the exchange on the helper thread; returns its body, or an empty
  // body with status 0 when the wait was abandoned or no thread could be
  // started. `args.reusedRequest`, when given, must outlive the program's
  // use of it: an abandoned request may still be using it.
  std::string Fetch(const FetchArgs& args) override;

  // How the last Fetch ended (for the tests).
  WaitEnd LastWait() const { return lastWait_; }

 private:
  struct Worker;
  std::shared_ptr<Worker> StartWorker();

  std::function<bool()> stop_;
  std::shared_ptr<Worker> worker_;  // shared with its thread; null until the first request
  WaitEnd lastWait_ = WaitEnd::Signalled;
};

}  // namespace vb
