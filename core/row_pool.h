// Rows of one frame on several threads, for hosts that hand over one frame at a time (ffmpeg's
// and GStreamer's frei0r filters): one small pool per process, shared by every instance and
// nothing else shared between them. Portable: what the system provides (the cores to use, the
// lock) is in core/platform/.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/platform/pool_sync.h"
#include "core/platform/usable_cores.h"  // UsableCores, the pool's size

namespace tinct {

// Worker threads that run the bands of one job at a time, with the caller's thread as one of them.
class RowPool {
 public:
  // `threads` in all, the caller's included (so threads - 1 workers; fewer if the system refuses
  // to start more).
  explicit RowPool(int threads);
  ~RowPool();  // stops and joins the workers
  RowPool(const RowPool&) = delete;
  RowPool& operator=(const RowPool&) = delete;

  int Threads() const { return static_cast<int>(workers_.size()) + 1; }

  // Calls band(first, last) for contiguous parts of [0, count) covering it once, on the workers
  // and the caller, and returns when all are done. band must not throw. A caller that finds the
  // pool running another caller's job runs every part itself: concurrent callers (a host's own
  // threads) never wait for each other.
  void Run(size_t count, const std::function<void(size_t, size_t)>& band);

 private:
  static constexpr int kPartsPerThread = 4;
  void Work();
  void TakeParts();

  std::vector<std::thread> workers_;
  std::mutex busy_;  // held by the caller whose job runs
  PoolSync sync_;
  unsigned long generation_ = 0;
  bool stop_ = false;
  const std::function<void(size_t, size_t)>* band_ = nullptr;
  size_t count_ = 0;
  int parts_ = 0;
  std::atomic<int> next_{0};  // the next part to take
  int remaining_ = 0;
};

// A share of the process's pool: the first share starts it (UsableCores() threads), the last
// one to go stops and joins its threads. Instances hold one each, so no worker outlives the
// last instance: a library unloaded after its instances are gone (dlclose, FreeLibrary) has no
// thread left in its code, and nothing needs joining where a loader lock is held.
class SharedRowPool {
 public:
  SharedRowPool();
  ~SharedRowPool();
  SharedRowPool(const SharedRowPool&) = delete;
  SharedRowPool& operator=(const SharedRowPool&) = delete;
  // As RowPool::Run; runs on the caller's thread alone where no pool could be made.
  void Run(size_t count, const std::function<void(size_t, size_t)>& band) const;
  int Threads() const { return pool_ ? pool_->Threads() : 1; }

 private:
  // Counted by hand, not by std::shared_ptr: that would make the shared libraries export its
  // standard-library type information in some builds.
  RowPool* pool_ = nullptr;
};

}  // namespace tinct
