// One instance driven from several threads at once, its values changing meanwhile, as MLT's
// sliced rendering does: every frame still comes out as one of the argument sets made it.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/row_pool.h"
#include "loaded_filter.h"
#include "tests/support/process_threads.h"

namespace tinct::frei0r_test {
namespace {

constexpr unsigned kW = 64, kH = 48;
constexpr double kHues[] = {0.5, 0.6, 0.75};

std::vector<uint32_t> Words(const Bytes& b) {
  std::vector<uint32_t> w(b.size() / 4);
  std::memcpy(w.data(), b.data(), b.size());
  return w;
}

class Threads : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    src = Words(PatternFrames(kW, kH, 1, 9));
    for (double hue : kHues) {
      Bytes b(src.size() * 4);
      std::memcpy(b.data(), src.data(), b.size());
      expected.push_back(Words(filter.Apply(b, kW, kH, {hue, 0.6})));
    }
    ASSERT_NE(expected[0], expected[1]);
  }

  void Set(f0r_instance_t inst, int index, double v) { filter.set_param_value(inst, &v, index); }

  LoadedFilter filter{FilterPath(GetParam())};
  std::vector<uint32_t> src;
  std::vector<std::vector<uint32_t>> expected;
};

// The host sets the values, then slices of the frame are updated at once on one instance built
// for the slice height.
TEST_P(Threads, SlicesOfEachFrameAtOnceWithValuesSetPerFrame) {
  constexpr unsigned kSlices = 6, kSliceRows = kH / kSlices;
  f0r_instance_t inst = filter.construct(kW, kSliceRows);
  ASSERT_NE(inst, nullptr);
  Set(inst, 1, 0.6);
  for (int frame = 0; frame < 12; ++frame) {
    const int which = frame % 3;
    Set(inst, 0, kHues[which]);
    std::vector<uint32_t> out(src.size());
    std::vector<std::thread> slices;
    for (unsigned s = 0; s < kSlices; ++s) {
      slices.emplace_back([&, s] {
        const size_t offset = static_cast<size_t>(s) * kSliceRows * kW;
        filter.update(inst, frame * 0.04, src.data() + offset, out.data() + offset);
      });
    }
    for (std::thread& t : slices) t.join();
    EXPECT_EQ(out, expected[which]) << "frame " << frame;
  }
  filter.destruct(inst);
}

// Threads set values and update whole frames on one instance with no ordering at all: a frame
// may take any of the values in flight, but never a torn or half-built table set.
TEST_P(Threads, ValuesSetWhileOtherFramesRun) {
  f0r_instance_t inst = filter.construct(kW, kH);
  ASSERT_NE(inst, nullptr);
  Set(inst, 1, 0.6);
  constexpr int kThreads = 4, kFrames = 24;
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<uint32_t> out(src.size());
      for (int i = 0; i < kFrames; ++i) {
        Set(inst, 0, kHues[(i + t) % 3]);
        filter.update(inst, i * 0.04, src.data(), out.data());
        if (std::find(expected.begin(), expected.end(), out) == expected.end()) ++mismatches;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
  filter.destruct(inst);
}

using test_support::ProcessThreads;
using test_support::ThreadsOnceSettledAt;
using tinct::UsableCores;

// One frame through one instance of its size.
std::vector<uint32_t> Update(LoadedFilter& f, unsigned w, unsigned h,
                             const std::vector<uint32_t>& in, double hue) {
  f0r_instance_t inst = f.construct(w, h);
  EXPECT_NE(inst, nullptr);
  std::vector<uint32_t> out(in.size());
  if (!inst) return out;
  double sat = 0.7;
  f.set_param_value(inst, &hue, 0);
  f.set_param_value(inst, &sat, 1);
  f.update(inst, 0, in.data(), out.data());
  f.destruct(inst);
  return out;
}

// ffmpeg and GStreamer hand over one frame at a time: a frame larger than one run of pixels
// goes to the process's threads. Its bytes must be one thread's (each row through an instance
// one row high, too small to split), for sizes that split unevenly and for several thread
// counts (the pool takes the affinity's cores when the first instance is made), and no thread
// may be left once the last instance is gone.
TEST_P(Threads, SplitFramesGiveOneThreadsBytes) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &saved)) cpus.push_back(c);
  const int before = ProcessThreads();
  for (const size_t asked : {size_t{1}, size_t{2}, size_t{3}, cpus.size()}) {
    // A machine with fewer cores than asked for gives what it has.
    const size_t cores = std::min(asked, cpus.size());
    cpu_set_t set;
    CPU_ZERO(&set);
    for (size_t i = 0; i < cores; ++i) CPU_SET(cpus[i], &set);
    ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
    {
      // One worker per core the process may use (the affinity, capped by a cgroup quota),
      // besides the caller's thread.
      f0r_instance_t inst = filter.construct(64, 64);
      ASSERT_NE(inst, nullptr);
      const int expected = before + UsableCores() - 1;
      EXPECT_EQ(ThreadsOnceSettledAt(expected), expected);
      filter.destruct(inst);
    }
    for (const auto& [w, h] : {std::pair<unsigned, unsigned>{641, 37}, {1000, 77}, {333, 100}}) {
      SCOPED_TRACE(std::to_string(cores) + " cores, " + std::to_string(w) + "x" +
                   std::to_string(h));
      const std::vector<uint32_t> in = Words(PatternFrames(w, h, 1, w + h));
      const std::vector<uint32_t> whole = Update(filter, w, h, in, 0.7);
      std::vector<uint32_t> rows(in.size());
      for (unsigned y = 0; y < h; ++y) {
        const std::vector<uint32_t> row(in.begin() + size_t(y) * w, in.begin() + size_t(y + 1) * w);
        const std::vector<uint32_t> out = Update(filter, w, 1, row, 0.7);
        std::copy(out.begin(), out.end(), rows.begin() + size_t(y) * w);
      }
      EXPECT_EQ(whole, rows);
      EXPECT_EQ(ThreadsOnceSettledAt(before), before) << "threads left after the last instance";
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

// Loaded, used and unloaded again and again, as a host scanning its filters does: every
// unload finds no thread of the library running.
TEST_P(Threads, LoadUseUnloadLeavesNoThread) {
  // The thread sanitizer's runtime starts a thread of its own with the process's first one:
  // start one first, so that it is counted before.
  std::thread([] {}).join();
  const int before = ProcessThreads();
  const std::vector<uint32_t> in = Words(PatternFrames(640, 90, 1, 3));
  for (int round = 0; round < 8; ++round) {
    LoadedFilter f{FilterPath(GetParam())};
    f0r_instance_t a = f.construct(640, 90), b = f.construct(640, 90);
    ASSERT_TRUE(a && b);
    std::vector<uint32_t> outA(in.size()), outB(in.size());
    std::thread other([&] { f.update(b, 0, in.data(), outB.data()); });
    f.update(a, 0, in.data(), outA.data());
    other.join();
    EXPECT_EQ(outA, outB);
    f.destruct(a);
    f.destruct(b);
    EXPECT_EQ(ThreadsOnceSettledAt(before), before) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(EachModel, Threads, ::testing::Values("tinctora", "tinctivo"),
                         [](const auto& i) { return i.param; });

}  // namespace
}  // namespace tinct::frei0r_test
