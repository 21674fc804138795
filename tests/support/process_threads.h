// How many threads this process has now, for tests that check a pool starts and stops its own
// (Linux: the process's task entries).
#pragma once

#include <dirent.h>

#include <chrono>
#include <thread>

namespace tinct::test_support {

inline int ProcessThreads() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

// ProcessThreads() once it equals `expected`, or after about two seconds: a joined thread can
// still be listed for a moment while the kernel finishes its exit.
inline int ThreadsOnceSettledAt(int expected) {
  int n = ProcessThreads();
  for (int i = 0; i < 200 && n != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    n = ProcessThreads();
  }
  return n;
}

}  // namespace tinct::test_support
