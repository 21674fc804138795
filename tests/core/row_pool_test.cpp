// The row pool: every part of a job run once, for several thread counts and awkward counts, and
// callers arriving at once each getting their whole job done.
#include "core/row_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace tinct {
namespace {

// Runs a job of `count` units and checks that each unit was visited exactly once, in parts
// that do not overlap.
void ExpectEachUnitOnce(RowPool& pool, size_t count) {
  std::vector<std::atomic<int>> visits(count);
  pool.Run(count, [&](size_t first, size_t last) {
    ASSERT_LT(first, last);
    ASSERT_LE(last, count);
    for (size_t i = first; i < last; ++i) ++visits[i];
  });
  for (size_t i = 0; i < count; ++i)
    ASSERT_EQ(visits[i].load(), 1) << "unit " << i << " of " << count;
}

TEST(RowPool, EveryUnitOnceForEachThreadCount) {
  for (const int threads : {1, 2, 3, 5, 8}) {
    RowPool pool(threads);
    EXPECT_EQ(pool.Threads(), threads);
    for (const size_t count : {0, 1, 2, 3, 7, 8, 9, 100, 1001}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(count) + " units");
      ExpectEachUnitOnce(pool, count);
    }
  }
}

TEST(RowPool, CallersAtOnceEachGetTheirWholeJob) {
  RowPool pool(4);
  std::vector<std::thread> callers;
  for (int c = 0; c < 4; ++c)
    callers.emplace_back([&pool] {
      for (int job = 0; job < 50; ++job) ExpectEachUnitOnce(pool, 37);
    });
  for (std::thread& t : callers) t.join();
}

TEST(RowPool, UsableCoresFollowsTheAffinity) {
  const int all = UsableCores();
  EXPECT_GE(all, 1);
#if defined(__linux__)
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &saved)) {
      CPU_SET(c, &one);
      break;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(UsableCores(), 1);
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(UsableCores(), all);
#endif
}

// Shares of the process's pool: one pool while any share lives, gone with the last.
TEST(SharedRowPool, SharesOnePoolWhileAnyLives) {
  auto a = std::make_unique<SharedRowPool>();
  auto b = std::make_unique<SharedRowPool>();
  EXPECT_EQ(a->Threads(), UsableCores());
  std::atomic<int> units{0};
  b->Run(100, [&](size_t first, size_t last) { units += static_cast<int>(last - first); });
  EXPECT_EQ(units.load(), 100);
  a.reset();
  b->Run(10, [&](size_t first, size_t last) { units += static_cast<int>(last - first); });
  EXPECT_EQ(units.load(), 110);
}

}  // namespace
}  // namespace tinct
