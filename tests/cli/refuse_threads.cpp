// Preloaded into tinct by tests: pthread_create succeeds $TINCT_TEST_THREADS times, then fails
// with EAGAIN, as it does for a user at the process limit (which does not bind root).
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
std::atomic<long> allowed{-1};

}  // namespace

extern "C" __attribute__((visibility("default"))) int pthread_create(pthread_t* thread,
                                                                     const pthread_attr_t* attr,
                                                                     void* (*start)(void*),
                                                                     void* arg) {
  static const Create next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  long expected = allowed.load();
  if (expected == -1) {
    const char* value = std::getenv("TINCT_TEST_THREADS");
    allowed.compare_exchange_strong(expected, value ? std::atol(value) : 1L << 30);
  }
  if (allowed.fetch_sub(1) <= 0) return EAGAIN;
  return next(thread, attr, start, arg);
}
