// One filter instance asked for frames by several threads at once gives what one thread gets.
#include <gtest/gtest.h>

#include <thread>

#include "plugin_harness.h"

namespace tinct::test {
namespace {

using host::MakeMemoryClip;
using host::MakeVideoInfo;

void CheckConcurrentFrames(const char* function, bool shareSourceFrames) {
  host::ScriptHost host;
  host.LoadPlugin(TINCT_PLUGIN_PATH);
  constexpr int kFrames = 8;
  const PClip src = MakeMemoryClip(MakeVideoInfo(96, 24, CS_BGR32, kFrames), {5, shareSourceFrames});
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
    for (int i = 0; i < kFrames * kRounds; ++i) EXPECT_EQ(seen[t][i], expected[(i + t * 3) % kFrames]);
  }
}

TEST(PluginThreads, FreshSourceFrames) {
  for (const char* f : {"Tinctora", "Tinctessa", "Tinctivo"}) CheckConcurrentFrames(f, false);
}

TEST(PluginThreads, SharedSourceFramesCopiedConcurrently) {
  for (const char* f : {"Tinctora", "Tinctivo"}) CheckConcurrentFrames(f, true);
}

}  // namespace
}  // namespace tinct::test
