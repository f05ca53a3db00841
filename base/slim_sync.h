// SlimLock and SlimCondition: the one lock and condition variable of the
// program, its sample service and its tests (a Win32 SRW lock and
// condition variable); beside them the one kind of thread is std::jthread.
//
// A SlimLock waits under Wine without the round trip to the wine server
// that the MinGW runtime's pthread mutex costs on every hand-over, needs
// no allocation and cannot fail; std::lock_guard and std::unique_lock take
// it. A std::jthread takes a lambda and joins itself when its owner goes,
// so no path (an exception in a job included) leaves a thread running or
// ends the program for it; its constructor throws std::system_error when
// no thread can be had, which each starter catches where it stands.
#pragma once

#include <chrono>

namespace vb {

// No Windows header is included here (web/ must include winsock2.h before
// windows.h); the SRW calls are in slim_sync.cpp.
class SlimLock {
 public:
  void lock();
  void unlock();
  void* native() { return &lock_; }  // the SRWLOCK

 private:
  void* lock_ = nullptr;  // an SRWLOCK, SRWLOCK_INIT
};

class SlimCondition {
 public:
  static constexpr unsigned long kForever = 0xFFFFFFFF;  // INFINITE
  // Waits for a wake or `ms` milliseconds (kForever: no limit) with `lock`
  // held by the caller, as it is again on return.
  void Wait(SlimLock& lock, unsigned long ms);
  void WakeOne();
  void WakeAll();

 private:
  void* condition_ = nullptr;  // a CONDITION_VARIABLE, CONDITION_VARIABLE_INIT
};

// Milliseconds from now until `deadline`, rounded up; 0 when it has passed.
unsigned long MillisecondsUntil(std::chrono::steady_clock::time_point deadline);

}  // namespace vb
