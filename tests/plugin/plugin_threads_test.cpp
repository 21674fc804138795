// One filter instance asked for frames by several threads at once gives what one thread gets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <tuple>

#include "core/row_pool.h"
#include "plugin_harness.h"
#ifdef __linux__
#include "tests/support/process_threads.h"
#endif

namespace tinct::test {
namespace {

using host::MakeMemoryClip;
using host::MakeVideoInfo;

#ifdef __linux__
using test_support::ProcessThreads;
#endif

void CheckConcurrentFrames(const char* function, bool shareSourceFrames) {
  host::ScriptHost host;
  host.LoadPlugin(TINCT_PLUGIN_PATH);
  constexpr int kFrames = 8;
  const PClip src =
      MakeMemoryClip(MakeVideoInfo(96, 24, CS_BGR32, kFrames), {5, shareSourceFrames});
  const PClip filter = host.Invoke(function, {src, 33, 1.2, -7, 1.1}).AsClip();
  ASSERT_TRUE(filter);
  std::vector<uint64_t> expected(kFrames);
  for (int n = 0; n < kFrames; ++n) expected[n] = HashRows(filter->GetFrame(n, host.Environment()));

  constexpr int kThreads = 4, kRounds = 3;
  std::vector<std::vector<uint64_t>> seen(kThreads, std::vector<uint64_t>(kFrames * kRounds));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread walks the frames from its own offset, so different frames and the same
      // frame are both in flight at once.
      for (int i = 0; i < kFrames * kRounds; ++i) {
        const int n = (i + t * 3) % kFrames;
        seen[t][i] = HashRows(filter->GetFrame(n, host.Environment()));
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kFrames * kRounds; ++i)
      EXPECT_EQ(seen[t][i], expected[(i + t * 3) % kFrames]);
  }
}

TEST(PluginThreads, FreshSourceFrames) {
  for (const char* f : {"Tinctora", "Tinctessa", "Tinctivo"}) CheckConcurrentFrames(f, false);
}

TEST(PluginThreads, SharedSourceFramesCopiedConcurrently) {
  for (const char* f : {"Tinctora", "Tinctivo"}) CheckConcurrentFrames(f, true);
}

// A host asking for one frame at a time (none of TINCT_HOST_FRAME_THREADS) gets each frame's rows
// on the process's threads: the same bytes as a host that says it runs frames in parallel, where
// each frame is adjusted on the asking thread alone; odd sizes, both pixel layouts.
TEST(PluginThreads, RowsOnThreadsGiveOneThreadsBytes) {
  const std::string saved =
      std::getenv("TINCT_HOST_FRAME_THREADS") ? std::getenv("TINCT_HOST_FRAME_THREADS") : "";
  for (const auto& [w, h, type] : {std::tuple<int, int, int>{1, 1, CS_BGR32},
                                   {97, 35, CS_BGR32},
                                   {641, 37, CS_BGR24},
                                   {1920, 61, CS_BGR24}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    std::vector<uint64_t> hashes[2];
    for (const bool parallelHost : {false, true}) {
#ifdef _WIN32
      _putenv_s("TINCT_HOST_FRAME_THREADS", parallelHost ? "1" : "");
#else
      if (parallelHost) {
        setenv("TINCT_HOST_FRAME_THREADS", "1", 1);
      } else {
        unsetenv("TINCT_HOST_FRAME_THREADS");
      }
#endif
#ifdef __linux__
      // Counted here, not once: a sanitizer's runtime may start a thread of its own meanwhile.
      const int threadsBefore = ProcessThreads();
#endif
      host::ScriptHost host;
      host.LoadPlugin(TINCT_PLUGIN_PATH);
      const PClip src = MakeMemoryClip(MakeVideoInfo(w, h, type, 3), {9, false});
      for (const char* f : {"Tinctora", "Tinctessa", "Tinctivo"}) {
        const PClip filter = host.Invoke(f, {src, 33, 1.2, -7, 1.1}).AsClip();
        ASSERT_TRUE(filter);
        for (int n = 0; n < 3; ++n)
          hashes[parallelHost].push_back(HashRows(filter->GetFrame(n, host.Environment())));
#ifdef __linux__
        // The pool's workers live while the filter does, and only for the one-frame host.
        if (UsableCores() > 1) {
          EXPECT_EQ(ProcessThreads() > threadsBefore, !parallelHost) << f;
        }
#endif
      }
    }
    EXPECT_EQ(hashes[0], hashes[1]);
  }
#ifdef _WIN32
  _putenv_s("TINCT_HOST_FRAME_THREADS", saved.c_str());
#else
  if (saved.empty()) {
    unsetenv("TINCT_HOST_FRAME_THREADS");
  } else {
    setenv("TINCT_HOST_FRAME_THREADS", saved.c_str(), 1);
  }
#endif
}

}  // namespace
}  // namespace tinct::test
