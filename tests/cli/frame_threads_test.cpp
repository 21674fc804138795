// The default count of frame threads follows the cores this process may run on, as the core's
// row pool counts them, and stops at kMaxDefaultThreads; a count asked for is kept.
#include <gtest/gtest.h>
#include <sched.h>

#include "cli/worker_threads.h"

namespace tinct::cli {
namespace {

TEST(FrameThreads, DefaultIsTheUsableCoresUpToTheCap) {
  const struct {
    int usable, want;
  } cases[] = {{1, 1},
               {2, 2},
               {7, 7},
               {kMaxDefaultThreads, kMaxDefaultThreads},
               {kMaxDefaultThreads + 1, kMaxDefaultThreads},
               {256, kMaxDefaultThreads}};
  for (const auto& c : cases) EXPECT_EQ(FrameThreads(0, c.usable), c.want) << c.usable;
  for (int asked : {1, 3, 16, 256}) EXPECT_EQ(FrameThreads(asked, 2), asked) << asked;
}

// As under `taskset -c 0,1`: two of the machine's cores, however many it has.
TEST(FrameThreads, DefaultFollowsTheAffinity) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
    if (CPU_ISSET(cpu, &all)) CPU_SET(cpu, &two), ++taken;
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  const int threads = FrameThreads(0);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_GE(threads, 1);
  EXPECT_LE(threads, CPU_COUNT(&two));
  EXPECT_EQ(FrameThreads(5), 5);
}

}  // namespace
}  // namespace tinct::cli
