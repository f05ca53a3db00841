// SlimLock and SlimCondition: a Win32 SRW lock and condition variable for
// the threads that hand work to each other (the HTTP client's exchange
// threads, the page fetcher's connections).
//
// Under Wine they wait without a round trip to the wine server, which the
// pthread ones of the MinGW runtime cost on every hand-over between two
// threads. SlimLock meets the Lockable requirements, so std::lock_guard and
// std::unique_lock take it.
#pragma once

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <climits>

namespace vb {

class SlimLock {
 public:
  void lock() { AcquireSRWLockExclusive(&lock_); }
  void unlock() { ReleaseSRWLockExclusive(&lock_); }
  SRWLOCK* native() { return &lock_; }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
};

class SlimCondition {
 public:
  // Waits for a wake or `ms` milliseconds (INFINITE: no limit) with `lock`
  // held by the caller, as it is again on return.
  void Wait(SlimLock& lock, DWORD ms) { SleepConditionVariableSRW(&condition_, lock.native(), ms, 0); }
  void WakeOne() { WakeConditionVariable(&condition_); }
  void WakeAll() { WakeAllConditionVariable(&condition_); }

 private:
  CONDITION_VARIABLE condition_ = CONDITION_VARIABLE_INIT;
};

// Milliseconds from now until `deadline`, rounded up; 0 when it has passed.
inline DWORD MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  return left <= 0 ? 0 : static_cast<DWORD>(std::min<long long>(left, INT_MAX));
}

}  // namespace vb
