// The fast paths compute hue codes and (value / lightness) saturation quotients instead of
// reading them only when their arithmetic equals the instance's own tables in every cell a pixel
// reaches. A single changed cell must send them back to the tables, with the bytes still those
// of the scalar path. Which level offers which was measured: AVX-512 computes hue codes and
// quotients, AVX2 only quotients, SSE4.1 nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/intensity.h"
#include "core/value_lightness.h"
#include "cpu_levels.h"

namespace tinct {
namespace {

using testing::CpuHas;

const Parameters kGrade{20, 1.2, 5, 1.1};

// One pixel is the one whose table cell gets changed (blue 100, green 150, red 200); the rest
// are pseudo-random, so that every kernel's other reads are exercised too.
std::vector<uint8_t> TestPixels() {
  std::vector<uint8_t> bytes(4 * 1027);
  uint32_t x = 12345;
  for (uint8_t& b : bytes) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(x >> 24);
  }
  bytes[4 * 517 + 0] = 100, bytes[4 * 517 + 1] = 150, bytes[4 * 517 + 2] = 200;
  return bytes;
}

// The fast path on the instance's level against its own scalar TransformPixel, RGB32 and RGB24.
void ExpectScalarBytes(const Transform& t) {
  const std::vector<uint8_t> source = TestPixels();
  const int pixels = static_cast<int>(source.size() / 4);
  for (const int step : {4, 3}) {
    std::vector<uint8_t> got(size_t(pixels) * step);
    for (int i = 0; i < pixels; ++i)
      for (int k = 0; k < step; ++k) got[size_t(i) * step + k] = source[size_t(i) * 4 + k];
    t.Process(FrameView{got.data(), pixels * step, pixels * step, 1, step});
    for (int i = 0; i < pixels; ++i) {
      const uint8_t* s = &source[size_t(i) * 4];
      const Bgr want = t.TransformPixel(s[0], s[1], s[2]);
      const uint8_t* g = &got[size_t(i) * step];
      ASSERT_TRUE(g[0] == want.b && g[1] == want.g && g[2] == want.r)
          << "pixel " << i << " step " << step;
    }
  }
}

// The instance computes what is named true (reads the rest), and its bytes are still the scalar ones.
void ExpectComputedAndExact(const ValueLightnessTransform& t, bool hueCodes, bool quotients) {
  EXPECT_EQ(t.HueCodesComputed(), hueCodes);
  EXPECT_EQ(t.QuotientsComputed(), quotients);
  ExpectScalarBytes(t);
}

bool SameBgr(Bgr a, Bgr b) { return a.b == b.b && a.g == b.g && a.r == b.r; }

// The levels that compute something, and the ones that compute hue codes.
std::vector<SimdLevel> Levels(bool hueCodes = false) {
  std::vector<SimdLevel> levels;
  for (const SimdLevel l : {SimdLevel::kAvx2, SimdLevel::kAvx512})
    if (CpuHas(l) && (!hueCodes || l == SimdLevel::kAvx512)) levels.push_back(l);
  return levels;
}
bool ComputesHueCodes(SimdLevel l) { return l == SimdLevel::kAvx512; }

class ComputedReads : public ::testing::TestWithParam<Model> {};

TEST_P(ComputedReads, ChangedHueCellFallsBackToTheCodes) {
  if (Levels(true).empty()) GTEST_SKIP() << "no level computing hue codes on this CPU";
  for (const SimdLevel l : Levels(true)) {
    SCOPED_TRACE(SimdLevelName(l));
    auto t = std::make_unique<ValueLightnessTransform>(kGrade, GetParam(), l);
    ASSERT_EQ(t->Level(), l);
    EXPECT_TRUE(t->HueCodesComputed());
    EXPECT_TRUE(t->QuotientsComputed());
    const Bgr before = t->TransformPixel(100, 150, 200);
    t->TablesToAlter().hueFromDiff[150 - 100 + 256][200 - 100] += 7;  // red largest: row g - b, column c
    ASSERT_FALSE(SameBgr(before, t->TransformPixel(100, 150, 200))) << "change not visible";
    t->ChooseFastPathReads();
    ExpectComputedAndExact(*t, false, true);
  }
}

TEST_P(ComputedReads, ChangedQuotientCellFallsBackToTheTable) {
  if (Levels().empty()) GTEST_SKIP() << "no fast path on this CPU";
  for (const SimdLevel l : Levels()) {
    SCOPED_TRACE(SimdLevelName(l));
    auto t = std::make_unique<ValueLightnessTransform>(kGrade, GetParam(), l);
    ASSERT_EQ(t->Level(), l);
    const Bgr before = t->TransformPixel(100, 150, 200);
    // Cell [c][k]: k the largest channel (value) or 510 - (largest + smallest) (lightness).
    t->TablesToAlter().satQuotient[100][GetParam() == Model::kValue ? 200 : 210] += 64;
    ASSERT_FALSE(SameBgr(before, t->TransformPixel(100, 150, 200))) << "change not visible";
    EXPECT_TRUE(t->QuotientsComputed());
    t->ChooseFastPathReads();
    ExpectComputedAndExact(*t, ComputesHueCodes(l), false);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, ComputedReads,
                         ::testing::Values(Model::kValue, Model::kLightness),
                         [](const auto& info) { return ModelName(info.param); });

// Single-precision arithmetic misses cells of these tables (hue -0.6 and factor 615/512 have
// halves that double rounding moves): AVX-512 computes in double precision instead, AVX2 (where
// that measured slower than gathers) reads.
// (The hue codes' single form here also counts sectors in single precision, and the double form
// by integer products: both must match the table.)
TEST(ComputedReadsInDouble, TakenWhereSinglePrecisionMisses) {
  if (Levels().empty()) GTEST_SKIP() << "no fast path on this CPU";
  const Parameters p{-0.6, 1.203, 0, 1};
  for (const SimdLevel l : Levels()) {
    SCOPED_TRACE(SimdLevelName(l));
    const fast_path::CellSource want = ComputesHueCodes(l) ? fast_path::kInDouble : fast_path::kRead;
    for (const Model mode : {Model::kValue, Model::kLightness}) {
      auto t = std::make_unique<ValueLightnessTransform>(p, mode, l);
      EXPECT_EQ(t->HueCodeSource(), want);
      EXPECT_EQ(t->QuotientSource(), want);
      ExpectScalarBytes(*t);
    }
  }
}

// Intensity: AVX-512 computes its hue codes; a changed cell sends it back to the codes.
TEST(ComputedReadsIntensity, ChangedHueCellFallsBackToTheCodes) {
  for (const SimdLevel l : {SimdLevel::kSse41, SimdLevel::kAvx2, SimdLevel::kAvx512}) {
    if (!CpuHas(l)) continue;
    SCOPED_TRACE(SimdLevelName(l));
    auto t = std::make_unique<IntensityTransform>(kGrade, l);
    ASSERT_EQ(t->Level(), l);
    EXPECT_EQ(t->HueCodesComputed(), ComputesHueCodes(l));
    ExpectScalarBytes(*t);
    if (!ComputesHueCodes(l)) continue;
    const Bgr before = t->TransformPixel(100, 150, 200);
    // Red largest, then green: sector 0; d = (3 x 200 - 450) / 2 = 75, row (75 - 0) / 2 = 37.
    t->TablesToAlter().hueFromDiff[37][75] += 7;
    ASSERT_FALSE(SameBgr(before, t->TransformPixel(100, 150, 200))) << "change not visible";
    t->ChooseFastPathReads();
    EXPECT_FALSE(t->HueCodesComputed());
    ExpectScalarBytes(*t);
  }
}

TEST(ComputedReadsSse41, OnlyReads) {
  if (!CpuHas(SimdLevel::kSse41)) GTEST_SKIP() << "no SSE4.1 on this CPU";
  auto t = std::make_unique<ValueLightnessTransform>(kGrade, Model::kValue, SimdLevel::kSse41);
  ASSERT_EQ(t->Level(), SimdLevel::kSse41);
  ExpectComputedAndExact(*t, false, false);
}

// A negative saturation factor caps every quotient cell: the fast path reads them, and still
// computes the hue codes.
TEST(ComputedReadsNegativeSaturation, QuotientsAreRead) {
  if (Levels().empty()) GTEST_SKIP() << "no fast path on this CPU";
  for (const SimdLevel l : Levels()) {
    auto t = std::make_unique<ValueLightnessTransform>(Parameters{40, -0.125, 10, 1},
                                                       Model::kValue, l);
    ASSERT_EQ(t->Level(), l);
    ExpectComputedAndExact(*t, ComputesHueCodes(l), false);
  }
}

}  // namespace
}  // namespace tinct
