// One instance driven from several threads at once, its values changing meanwhile, as MLT's
// sliced rendering does: every frame still comes out as one of the argument sets made it.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "loaded_filter.h"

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

INSTANTIATE_TEST_SUITE_P(EachModel, Threads, ::testing::Values("tinctora", "tinctivo"),
                         [](const auto& i) { return i.param; });

}  // namespace
}  // namespace tinct::frei0r_test
