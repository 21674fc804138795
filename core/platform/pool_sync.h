// The row pool's lock and its two wake-ups, on what the operating system does best.
#pragma once

#if !defined(_WIN32)
#include <condition_variable>
#include <mutex>
#endif

namespace tinct {

// Windows gets the system's slim lock and condition variables: mingw's standard ones wait on
// kernel semaphores, a server round trip each under wine, which cost more than a 1080p frame's
// work spread over the workers. Elsewhere the standard ones.
class PoolSync {
 public:
  enum Wakeup { kWork = 0, kDone = 1 };
  PoolSync() = default;
  PoolSync(const PoolSync&) = delete;
  PoolSync& operator=(const PoolSync&) = delete;
  // BasicLockable, so std::lock_guard holds it.
  void lock();
  void unlock();
  // Lock held: releases it while waiting for a Wake of `which`, holds it again on return
  // (spurious returns happen: callers wait in a loop).
  void Wait(Wakeup which);
  void WakeAll(Wakeup which);
  void WakeOne(Wakeup which);

 private:
#if defined(_WIN32)
  void* lock_ = nullptr;   // an SRWLOCK, SRWLOCK_INIT
  void* wakeups_[2] = {};  // CONDITION_VARIABLEs, CONDITION_VARIABLE_INIT
#else
  std::mutex lock_;
  std::condition_variable wakeups_[2];
#endif
};

}  // namespace tinct
