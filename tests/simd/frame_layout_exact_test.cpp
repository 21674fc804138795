// Loop tails, padded and bottom-up pitches, alpha and padding bytes: every fast path against the
// scalar path on frames in buffers sized exactly, so the address sanitizer sees any overrun.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/transform.h"
#include "cpu_levels.h"
#include "parameter_table.h"

namespace tinct {
namespace {

using testing::CpuHas;

constexpr uint8_t kSentinel = 0xC3;

int Lanes(SimdLevel level) {
  return level == SimdLevel::kAvx512 ? 16 : level == SimdLevel::kAvx2 ? 8 : 4;
}

// height rows of width pixels, |pitch| apart, the last row ending the buffer. Colour bytes are
// pseudo-random with some greys and saturated colours; alpha and padding hold the sentinel.
struct Frame {
  Frame(int width, int height, int step, int pitch, uint32_t seed)
      : width(width),
        height(height),
        step(step),
        pitch(pitch),
        bytes(size_t(std::abs(pitch)) * (height - 1) + size_t(width) * step, kSentinel) {
    uint32_t x = seed;
    for (int y = 0; y < height; ++y)
      for (int i = 0; i < width; ++i) {
        uint8_t* p = at(y, i);
        x = x * 1664525u + 1013904223u;
        const int kind = (x >> 28) & 7;
        for (int k = 0; k < 3; ++k) {
          x = x * 1664525u + 1013904223u;
          p[k] = static_cast<uint8_t>(x >> 24);
        }
        if (kind == 0) p[1] = p[2] = p[0];    // grey
        if (kind == 1) p[0] = 0, p[2] = 255;  // saturated
        if (kind == 2) p[1] = p[2];           // two channels tie
      }
  }
  uint8_t* at(int y, int i) {
    const size_t first = pitch < 0 ? size_t(-pitch) * (height - 1) : 0;
    return bytes.data() + first + ptrdiff_t(y) * pitch + size_t(i) * step;
  }
  FrameView view() { return FrameView{at(0, 0), pitch, width * step, height, step}; }

  int width, height, step, pitch;
  std::vector<uint8_t> bytes;
};

}  // namespace
void PrintTo(SimdLevel l, std::ostream* os) { *os << SimdLevelName(l); }
namespace {

class FrameLayout : public ::testing::TestWithParam<SimdLevel> {};

TEST_P(FrameLayout, EveryWidthPitchAndFormatMatchesScalar) {
  const SimdLevel level = GetParam();
  if (!CpuHas(level)) GTEST_SKIP() << SimdLevelName(level) << " not supported by this CPU";
  const int maxWidth = 2 * Lanes(level) + 1;
  for (const Model model : {Model::kValue, Model::kLightness, Model::kIntensity}) {
    for (const testing::ParamCase& pc : testing::ParamCases(model)) {
      const std::string name = pc.name;
      if (name != "defaults" && name != "combined" && name != "bright_255") continue;
      const auto fast = MakeTransform(model, pc.params, level);
      const auto scalar = MakeTransform(model, pc.params, SimdLevel::kScalar);
      ASSERT_EQ(fast->Level(), level);
      for (const int step : {3, 4})
        for (int width = 1; width <= maxWidth; ++width)
          for (const int pad : {0, 5, 64}) {
            const int absPitch = width * step + pad;
            for (const int pitch : {absPitch, -absPitch}) {
              SCOPED_TRACE(std::string(ModelName(model)) + " " + pc.name + " step " +
                           std::to_string(step) + " width " + std::to_string(width) + " pitch " +
                           std::to_string(pitch));
              Frame ref(width, 3, step, pitch, 7u * width + step + pitch);
              Frame got = ref;
              scalar->Process(ref.view());
              fast->Process(got.view());
              ASSERT_EQ(got.bytes, ref.bytes);
              // The scalar path leaves padding and alpha alone, so equality covers them. Away
              // from the defaults the frame must change, or the comparison would show nothing.
              if (name != "defaults") {
                ASSERT_NE(got.bytes, Frame(width, 3, step, pitch, 7u * width + step + pitch).bytes);
              }
            }
          }
    }
  }
}

TEST_P(FrameLayout, PaddingAndAlphaKeepTheirBytes) {
  const SimdLevel level = GetParam();
  if (!CpuHas(level)) GTEST_SKIP() << SimdLevelName(level) << " not supported by this CPU";
  const int width = 2 * Lanes(level) + 1;
  const auto fast = MakeTransform(Model::kValue, Parameters{90, 1.5, 20, 1.2}, level);
  Frame f(width, 4, 4, -(width * 4 + 7), 99);
  fast->Process(f.view());
  for (int y = 0; y < 4; ++y) {
    for (int i = 0; i < width; ++i)
      ASSERT_EQ(f.at(y, i)[3], kSentinel) << "alpha " << y << "," << i;
    if (y > 0) {  // the bytes between this row's end and the next row in memory
      for (int k = 0; k < 7; ++k) ASSERT_EQ(f.at(y, width)[k], kSentinel) << "padding row " << y;
    }
  }
}

TEST_P(FrameLayout, EmptyFramesAreLeftAlone) {
  const SimdLevel level = GetParam();
  if (!CpuHas(level)) GTEST_SKIP() << SimdLevelName(level) << " not supported by this CPU";
  const auto fast = MakeTransform(Model::kIntensity, Parameters{30, 2, 0, 1}, level);
  uint8_t bytes[16];
  for (uint8_t& b : bytes) b = kSentinel;
  for (const FrameView v : {FrameView{bytes, 16, 0, 2, 4}, FrameView{bytes, 16, 2, 2, 3},
                            FrameView{bytes, 16, 16, 0, 4}, FrameView{bytes, 16, 16, -3, 4}})
    fast->Process(v);
  for (const uint8_t b : bytes) EXPECT_EQ(b, kSentinel);
}

// The whole parameter table on a larger random frame (the all-colours sweep takes a subset).
TEST_P(FrameLayout, WholeParameterTableOnRandomPixels) {
  const SimdLevel level = GetParam();
  if (!CpuHas(level)) GTEST_SKIP() << SimdLevelName(level) << " not supported by this CPU";
  for (const Model model : {Model::kValue, Model::kLightness, Model::kIntensity})
    for (const testing::ParamCase& pc : testing::ParamCases(model))
      for (const int step : {3, 4}) {
        SCOPED_TRACE(std::string(ModelName(model)) + " " + pc.name + " step " +
                     std::to_string(step));
        const auto fast = MakeTransform(model, pc.params, level);
        const auto scalar = MakeTransform(model, pc.params, SimdLevel::kScalar);
        ASSERT_EQ(fast->Level(), fast->NeedsWide() ? SimdLevel::kScalar : level);
        Frame ref(509, 64, step, 509 * step + 3, 12345u + step);
        Frame got = ref;
        scalar->Process(ref.view());
        fast->Process(got.view());
        ASSERT_EQ(got.bytes, ref.bytes);
      }
}

INSTANTIATE_TEST_SUITE_P(Levels, FrameLayout,
                         ::testing::Values(SimdLevel::kSse41, SimdLevel::kAvx2, SimdLevel::kAvx512),
                         [](const auto& info) {
                           std::string n = SimdLevelName(info.param);
                           for (char& ch : n)
                             if (ch == '.') ch = '_';
                           return n;
                         });

}  // namespace
}  // namespace tinct
