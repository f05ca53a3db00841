// SlimLock and SlimCondition: the program's one lock and one condition
// variable, a Win32 SRW lock and condition variable; beside them the one
// kind of thread is std::jthread.
//
// Every lock of the program, its sample service and its tests is a
// SlimLock: under Wine it waits without a round trip to the wine server,
// which the pthread mutex of the MinGW runtime costs on every hand-over
// between two threads, it needs no allocation and it cannot fail. It meets
// the Lockable requirements, so std::lock_guard and std::unique_lock take
// it. Every thread is a std::jthread: it takes a lambda, and it joins
// itself when its owner goes, so no path (an exception in a job included)
// leaves a running thread behind or ends the program for it. Its
// constructor is the one place a thread can fail to start (it throws
// std::system_error, which each starter catches where it stands).
//
// No Windows header is included here (web/ must include winsock2.h before
// windows.h); the SRW calls are in slim_sync.cpp.
#pragma once

#include <chrono>

namespace vb {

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
