#include "core/platform/pool_sync.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace tinct {

#if defined(_WIN32)
void PoolSync::lock() { AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&lock_)); }
void PoolSync::unlock() { ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&lock_)); }
void PoolSync::Wait(Wakeup which) {
  SleepConditionVariableSRW(reinterpret_cast<PCONDITION_VARIABLE>(&wakeups_[which]),
                            reinterpret_cast<PSRWLOCK>(&lock_), INFINITE, 0);
}
void PoolSync::WakeAll(Wakeup which) {
  WakeAllConditionVariable(reinterpret_cast<PCONDITION_VARIABLE>(&wakeups_[which]));
}
void PoolSync::WakeOne(Wakeup which) {
  WakeConditionVariable(reinterpret_cast<PCONDITION_VARIABLE>(&wakeups_[which]));
}
static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*),
              "the slim lock and condition variable are one pointer each");
#else
void PoolSync::lock() { lock_.lock(); }
void PoolSync::unlock() { lock_.unlock(); }
void PoolSync::Wait(Wakeup which) {
  std::unique_lock<std::mutex> held(lock_, std::adopt_lock);
  wakeups_[which].wait(held);
  held.release();  // still held, by the caller
}
void PoolSync::WakeAll(Wakeup which) { wakeups_[which].notify_all(); }
void PoolSync::WakeOne(Wakeup which) { wakeups_[which].notify_one(); }
#endif

}  // namespace tinct
