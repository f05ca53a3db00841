#include "base/slim_sync.h"

#include <windows.h>

#include <algorithm>
#include <climits>

namespace vb {

static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*));
static_assert(SlimCondition::kForever == INFINITE);

namespace {
SRWLOCK* Srw(void** lock) { return reinterpret_cast<SRWLOCK*>(lock); }
CONDITION_VARIABLE* Condition(void** condition) { return reinterpret_cast<CONDITION_VARIABLE*>(condition); }
}  // namespace

void SlimLock::lock() { AcquireSRWLockExclusive(Srw(&lock_)); }
void SlimLock::unlock() { ReleaseSRWLockExclusive(Srw(&lock_)); }

void SlimCondition::Wait(SlimLock& lock, unsigned long ms) {
  SleepConditionVariableSRW(Condition(&condition_), static_cast<SRWLOCK*>(lock.native()), ms, 0);
}
void SlimCondition::WakeOne() { WakeConditionVariable(Condition(&condition_)); }
void SlimCondition::WakeAll() { WakeAllConditionVariable(Condition(&condition_)); }

unsigned long MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  return left <= 0 ? 0 : static_cast<unsigned long>(std::min<long long>(left, INT_MAX));
}

}  // namespace vb
