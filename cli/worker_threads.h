// Threads that serve frames. Each call of the script's chain asks the one before it for its frame
// from inside its own GetFrame, so a thread's stack is sized for the chain rather than left to
// the stack limit; and a thread the system refuses is reported, never the std::terminate of a
// std::thread that could not start.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tinct::cli {

// Frames in flight for -t `requested`; 0 asks for the default: the cores this process may run
// on (its affinity and cgroup quota, as the core's row pool counts them), at most
// kMaxDefaultThreads: past it decoded 1080p ran slower and raw 1080p barely faster (docs/cli.md
// has the figures).
inline constexpr int kMaxDefaultThreads = 8;
int FrameThreads(int requested);
int FrameThreads(int requested, int usableCores);

// Stack for a thread that asks a chain of `calls` calls for frames.
size_t StackForChain(size_t calls);

class WorkerThreads {
 public:
  WorkerThreads(size_t maxThreads, size_t stackBytes);
  ~WorkerThreads() { JoinAll(); }  // the caller has told every thread to finish
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // Runs `fn` (which must not throw) on a new thread; false when no thread could be had.
  bool Start(std::function<void()> fn);
  void JoinAll();
  size_t Count() const { return threads_.size(); }
  // Why the last Start failed, as one line.
  std::string Error() const;

 private:
  size_t max_, stack_;
  std::vector<pthread_t> threads_;
  int error_ = 0;
};

}  // namespace tinct::cli
