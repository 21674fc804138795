#include "cli/worker_threads.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "core/platform/usable_cores.h"

namespace tinct::cli {
namespace {

// Generous for one call's GetFrame and our check around it, sanitizer builds included.
constexpr size_t kStackPerCall = 2048;
constexpr size_t kStackBase =
    1 << 20;  // FFmpeg's conversions, the encoder's callbacks, the plugin itself

void* Run(void* arg) {
  std::unique_ptr<std::function<void()>> fn(static_cast<std::function<void()>*>(arg));
  (*fn)();
  return nullptr;
}

}  // namespace

int FrameThreads(int requested, int usableCores) {
  return requested > 0 ? requested : std::clamp(usableCores, 1, kMaxDefaultThreads);
}

int FrameThreads(int requested) {
  return requested > 0 ? requested : FrameThreads(0, UsableCores());
}

size_t StackForChain(size_t calls) {
  size_t stack = kStackBase + calls * kStackPerCall;
  // Never below what threads get by default (the stack limit, as glibc takes it).
  pthread_attr_t def;
  if (pthread_getattr_default_np(&def) == 0) {
    size_t size = 0;
    if (pthread_attr_getstacksize(&def, &size) == 0) stack = std::max(stack, size);
    pthread_attr_destroy(&def);
  }
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  stack = std::max<size_t>(stack, PTHREAD_STACK_MIN);
  return (stack + page - 1) / page * page;
}

WorkerThreads::WorkerThreads(size_t maxThreads, size_t stackBytes)
    : max_(maxThreads), stack_(stackBytes) {
  threads_.reserve(maxThreads);  // so that a started thread always has its place
}

bool WorkerThreads::Start(std::function<void()> fn) {
  if (threads_.size() >= max_) {
    error_ = EAGAIN;
    return false;
  }
  std::function<void()>* arg = new (std::nothrow) std::function<void()>(std::move(fn));
  if (!arg) {
    error_ = ENOMEM;
    return false;
  }
  pthread_attr_t attr;
  int err = pthread_attr_init(&attr);
  if (err == 0) {
    err = pthread_attr_setstacksize(&attr, stack_);
    pthread_t t;
    if (err == 0) err = pthread_create(&t, &attr, Run, arg);
    pthread_attr_destroy(&attr);
    if (err == 0) {
      threads_.push_back(t);
      return true;
    }
  }
  delete arg;
  error_ = err;
  return false;
}

void WorkerThreads::JoinAll() {
  for (pthread_t t : threads_) pthread_join(t, nullptr);
  threads_.clear();
}

std::string WorkerThreads::Error() const {
  return std::string("cannot start a thread: ") + std::strerror(error_);
}

}  // namespace tinct::cli
