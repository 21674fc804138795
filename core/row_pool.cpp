#include "core/row_pool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

namespace tinct {
namespace {

#if defined(__linux__)
// ceil(quota / period) from cgroup v2's cpu.max ("max 100000" or "200000 100000") or v1's files;
// 0 where there is no limit.
int CgroupCores() {
  long long quota = -1, period = 0;
  if (FILE* f = std::fopen("/sys/fs/cgroup/cpu.max", "r")) {
    char q[32] = {};
    if (std::fscanf(f, "%31s %lld", q, &period) == 2 && std::string_view(q) != "max")
      quota = std::atoll(q);
    std::fclose(f);
  } else if (FILE* fq = std::fopen("/sys/fs/cgroup/cpu/cpu.cfs_quota_us", "r")) {
    if (std::fscanf(fq, "%lld", &quota) != 1) quota = -1;
    std::fclose(fq);
    if (FILE* fp = std::fopen("/sys/fs/cgroup/cpu/cpu.cfs_period_us", "r")) {
      if (std::fscanf(fp, "%lld", &period) != 1) period = 0;
      std::fclose(fp);
    }
  }
  if (quota <= 0 || period <= 0) return 0;
  return static_cast<int>((quota + period - 1) / period);
}
#endif

}  // namespace

int UsableCores() {
  int cores = 0;
#if defined(_WIN32)
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
    for (; process; process &= process - 1) ++cores;
#elif defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
  const int limit = CgroupCores();
  if (limit > 0 && (cores == 0 || limit < cores)) cores = limit;
#endif
  if (cores <= 0) cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::max(cores, 1);
}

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

RowPool::RowPool(int threads) {
  for (int i = 1; i < threads; ++i) {
    try {
      workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {  // no more threads: run with those started
      break;
    }
  }
}

RowPool::~RowPool() {
  {
    const std::lock_guard<PoolSync> held(sync_);
    stop_ = true;
  }
  sync_.WakeAll(PoolSync::kWork);
  for (std::thread& t : workers_) t.join();
}

void RowPool::Work() {
  unsigned long seen = 0;
  for (;;) {
    {
      const std::lock_guard<PoolSync> held(sync_);
      while (!stop_ && generation_ == seen) sync_.Wait(PoolSync::kWork);
      if (stop_) return;
      seen = generation_;
    }
    TakeParts();
    {
      const std::lock_guard<PoolSync> held(sync_);
      if (--remaining_ == 0) sync_.WakeOne(PoolSync::kDone);
    }
  }
}

void RowPool::TakeParts() {
  // band_, count_ and parts_ were set before the job's generation was published under the pool's
  // lock, and stay until every worker has reported back.
  for (int part = next_++; part < parts_; part = next_++) {
    const size_t first = count_ * part / parts_, last = count_ * (part + 1) / parts_;
    if (first < last) (*band_)(first, last);
  }
}

void RowPool::Run(size_t count, const std::function<void(size_t, size_t)>& band) {
  std::unique_lock<std::mutex> mine(busy_, std::try_to_lock);
  if (workers_.empty() || count < 2 || !mine.owns_lock()) {
    if (count > 0) band(0, count);
    return;
  }
  {
    const std::lock_guard<PoolSync> held(sync_);
    band_ = &band, count_ = count;
    // Several parts per thread, taken in turn: on a busy machine a thread that is held up
    // leaves its share to the others instead of holding up the frame.
    parts_ = static_cast<int>(std::min<size_t>(count, size_t(Threads()) * kPartsPerThread));
    next_ = 0;
    remaining_ = static_cast<int>(workers_.size());
    ++generation_;
  }
  sync_.WakeAll(PoolSync::kWork);
  TakeParts();
  const std::lock_guard<PoolSync> held(sync_);
  while (remaining_ != 0) sync_.Wait(PoolSync::kDone);
  band_ = nullptr;
}

namespace {
std::mutex sharedMutex;
RowPool* sharedPool = nullptr;  // with sharedUsers, under sharedMutex
int sharedUsers = 0;
}  // namespace

SharedRowPool::SharedRowPool() {
  const std::lock_guard<std::mutex> lock(sharedMutex);
  if (!sharedPool) {
    try {
      sharedPool = new RowPool(UsableCores());
    } catch (...) {  // out of memory: one thread
      return;
    }
  }
  pool_ = sharedPool;
  ++sharedUsers;
}

SharedRowPool::~SharedRowPool() {
  if (!pool_) return;
  RowPool* last = nullptr;
  {
    const std::lock_guard<std::mutex> lock(sharedMutex);
    if (--sharedUsers == 0) last = sharedPool, sharedPool = nullptr;
  }
  delete last;  // joins its threads, outside the lock: a new first share may start another
}

void SharedRowPool::Run(size_t count, const std::function<void(size_t, size_t)>& band) const {
  if (pool_) {
    pool_->Run(count, band);
  } else if (count > 0) {
    band(0, count);
  }
}

}  // namespace tinct
