/*
 * Keeps the calling thread's messages flowing while it waits. Both functions take WM_QUIT off the
 * queue and post it again with its exit code, so an enclosing loop still ends. The longer wait
 * alternates between draining, checking its end conditions and sleeping.
 */
#include "app/window_wait.h"

namespace vb {

bool DispatchPendingMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

WaitEnd WaitDispatching(HANDLE handle, std::optional<DWORD> timeoutMs, const std::function<bool()>& stop) {
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        return WaitEnd::Quit;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      if (stop && stop()) return WaitEnd::Stopped;
    }
    if (stop && stop()) return WaitEnd::Stopped;
    DWORD wait = INFINITE;
    if (timeoutMs) {
      const ULONGLONG elapsed = GetTickCount64() - start;
      // A last look without waiting lets a signal that came during dispatching win over the time
      // limit.
      if (elapsed >= *timeoutMs) return handle && WaitForSingleObject(handle, 0) == WAIT_OBJECT_0 ? WaitEnd::Signalled
                                                                                                  : WaitEnd::TimedOut;
      // Only the rest is slept: with a limit of 500 ms and 180 gone, 320.
      wait = static_cast<DWORD>(*timeoutMs - elapsed);
    }
    // MWMO_INPUTAVAILABLE: wake for messages that were already waiting too,
    // not only for ones that arrive from now on.
    const DWORD result =
        MsgWaitForMultipleObjectsEx(handle ? 1 : 0, handle ? &handle : nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    // Without a handle, WAIT_OBJECT_0 means waiting messages, hence the test.
    if (handle && result == WAIT_OBJECT_0) return WaitEnd::Signalled;
    if (result == WAIT_FAILED) Sleep(1);  // never spin on a broken wait
  }
}

}  // namespace vb
