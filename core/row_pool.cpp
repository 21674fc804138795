#include "core/row_pool.h"

#include <algorithm>
#include <system_error>

namespace tinct {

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
