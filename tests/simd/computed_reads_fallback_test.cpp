// The fast paths compute hue codes and (value / lightness) saturation quotients instead of
// reading them only when their arithmetic equals the instance's own tables in every cell a pixel
// reaches. A single changed cell must send them back to the tables, with the bytes still those
// of the scalar path. AVX-512 and AVX2 offer computed hue codes and quotients, SSE4.1 nothing;
// which an automatic instance takes is measured on the machine, so these tests force the
// cheapest computed form first (ComputedFirst), and check the measured ranking separately.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/level_choice.h"
#include "core/transform_for_test.h"
#include "cpu_levels.h"
#include "forced_forms.h"

namespace tinct {
namespace {

using fast_path::Forms;
using fast_path::kInDouble;
using fast_path::kInSingle;
using fast_path::kRead;
using testing::ComputedFirst;
using testing::CpuHas;
using testing::ForcedForms;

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

// The instance computes what is named true (reads the rest), and its bytes are still the scalar
// ones.
void ExpectComputedAndExact(const ValueLightnessTransform& t, bool hueCodes, bool quotients) {
  EXPECT_EQ(t.HueCodesComputed(), hueCodes);
  EXPECT_EQ(t.QuotientsComputed(), quotients);
  ExpectScalarBytes(t);
}

bool SameBgr(Bgr a, Bgr b) { return a.b == b.b && a.g == b.g && a.r == b.r; }

// The levels that compute something (both hue codes and quotients).
std::vector<SimdLevel> Levels() {
  std::vector<SimdLevel> levels;
  for (const SimdLevel l : {SimdLevel::kAvx2, SimdLevel::kAvx512})
    if (CpuHas(l)) levels.push_back(l);
  return levels;
}
bool ComputesHueCodes(SimdLevel l) { return l == SimdLevel::kAvx2 || l == SimdLevel::kAvx512; }

// Each test with the computed forms first, whatever this machine measured.
class ComputedFirstTest : public ::testing::Test {
 protected:
  ForcedForms forms_{ComputedFirst()};
};

class ComputedReads : public ::testing::TestWithParam<Model> {
 protected:
  ForcedForms forms_{ComputedFirst()};
};

TEST_P(ComputedReads, ChangedHueCellFallsBackToTheCodes) {
  if (Levels().empty()) GTEST_SKIP() << "no level computing hue codes on this CPU";
  for (const SimdLevel l : Levels()) {
    SCOPED_TRACE(SimdLevelName(l));
    auto t = MakeValueLightnessForTest(kGrade, GetParam(), l);
    ASSERT_EQ(t->Level(), l);
    EXPECT_TRUE(t->HueCodesComputed());
    EXPECT_TRUE(t->QuotientsComputed());
    const Bgr before = t->TransformPixel(100, 150, 200);
    t->TablesToAlterForTest().hueFromDiff[150 - 100 + 256][200 - 100] +=
        7;  // red largest: row g - b, column c
    ASSERT_FALSE(SameBgr(before, t->TransformPixel(100, 150, 200))) << "change not visible";
    t->ChooseFastPathReadsForTest();
    ExpectComputedAndExact(*t, false, true);
  }
}

TEST_P(ComputedReads, ChangedQuotientCellFallsBackToTheTable) {
  if (Levels().empty()) GTEST_SKIP() << "no fast path on this CPU";
  for (const SimdLevel l : Levels()) {
    SCOPED_TRACE(SimdLevelName(l));
    auto t = MakeValueLightnessForTest(kGrade, GetParam(), l);
    ASSERT_EQ(t->Level(), l);
    const Bgr before = t->TransformPixel(100, 150, 200);
    // Cell [c][k]: k the largest channel (value) or 510 - (largest + smallest) (lightness).
    t->TablesToAlterForTest().satQuotient[100][GetParam() == Model::kValue ? 200 : 210] += 64;
    ASSERT_FALSE(SameBgr(before, t->TransformPixel(100, 150, 200))) << "change not visible";
    EXPECT_TRUE(t->QuotientsComputed());
    t->ChooseFastPathReadsForTest();
    ExpectComputedAndExact(*t, ComputesHueCodes(l), false);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, ComputedReads, ::testing::Values(Model::kValue, Model::kLightness),
                         [](const auto& info) { return ModelName(info.param); });

// Single-precision arithmetic misses cells of these tables (hue -0.6 and factor 615/512 have
// halves that double rounding moves): AVX-512 computes in double precision instead, AVX2 (where
// that measured slower than gathers, so it is not offered) reads.
// (The hue codes' single form here also counts sectors in single precision, and the double form
// by integer products: both must match the table.)
using ComputedReadsInDouble = ComputedFirstTest;
TEST_F(ComputedReadsInDouble, TakenWhereSinglePrecisionMisses) {
  if (Levels().empty()) GTEST_SKIP() << "no fast path on this CPU";
  const Parameters p{-0.6, 1.203, 0, 1};
  for (const SimdLevel l : Levels()) {
    SCOPED_TRACE(SimdLevelName(l));
    const fast_path::CellSource want = l == SimdLevel::kAvx512 ? kInDouble : kRead;
    for (const Model mode : {Model::kValue, Model::kLightness}) {
      auto t = MakeValueLightnessForTest(p, mode, l);
      EXPECT_EQ(t->HueCodeSource(), want);
      EXPECT_EQ(t->QuotientSource(), want);
      ExpectScalarBytes(*t);
    }
  }
}

// Intensity: AVX2 and AVX-512 compute its hue codes; a changed cell sends them back to the codes.
using ComputedReadsIntensity = ComputedFirstTest;
TEST_F(ComputedReadsIntensity, ChangedHueCellFallsBackToTheCodes) {
  for (const SimdLevel l : {SimdLevel::kSse41, SimdLevel::kAvx2, SimdLevel::kAvx512}) {
    if (!CpuHas(l)) continue;
    SCOPED_TRACE(SimdLevelName(l));
    auto t = MakeIntensityForTest(kGrade, l);
    ASSERT_EQ(t->Level(), l);
    EXPECT_EQ(t->HueCodesComputed(), ComputesHueCodes(l));
    ExpectScalarBytes(*t);
    if (!ComputesHueCodes(l)) continue;
    const Bgr before = t->TransformPixel(100, 150, 200);
    // Red largest, then green: sector 0; d = (3 x 200 - 450) / 2 = 75, row (75 - 0) / 2 = 37.
    t->TablesToAlterForTest().hueFromDiff[37][75] += 7;
    ASSERT_FALSE(SameBgr(before, t->TransformPixel(100, 150, 200))) << "change not visible";
    t->ChooseFastPathReadsForTest();
    EXPECT_FALSE(t->HueCodesComputed());
    ExpectScalarBytes(*t);
  }
}

using ComputedReadsSse41 = ComputedFirstTest;
TEST_F(ComputedReadsSse41, OnlyReads) {
  if (!CpuHas(SimdLevel::kSse41)) GTEST_SKIP() << "no SSE4.1 on this CPU";
  auto t = MakeValueLightnessForTest(kGrade, Model::kValue, SimdLevel::kSse41);
  ASSERT_EQ(t->Level(), SimdLevel::kSse41);
  ExpectComputedAndExact(*t, false, false);
}

// A negative saturation factor caps every quotient cell: the fast path reads them, and still
// computes the hue codes.
using ComputedReadsNegativeSaturation = ComputedFirstTest;
TEST_F(ComputedReadsNegativeSaturation, QuotientsAreRead) {
  if (Levels().empty()) GTEST_SKIP() << "no fast path on this CPU";
  for (const SimdLevel l : Levels()) {
    auto t = MakeValueLightnessForTest(Parameters{40, -0.125, 10, 1}, Model::kValue, l);
    ASSERT_EQ(t->Level(), l);
    ExpectComputedAndExact(*t, ComputesHueCodes(l), false);
  }
}

// An instance takes the first form of the ranking that its level offers and its tables allow.
TEST(FormChoice, InstanceTakesTheFirstRankedFormItsTablesAllow) {
  if (Levels().empty()) GTEST_SKIP() << "no fast path computing on this CPU";
  const Parameters misses{-0.6, 1.203, 0, 1};    // single precision misses both kinds
  const Parameters negative{40, -0.125, 10, 1};  // quotients must be read
  const Forms rr{kRead, kRead}, rs{kRead, kInSingle}, sr{kInSingle, kRead},
      ss{kInSingle, kInSingle};
  const Forms dd{kInDouble, kInDouble};
  for (const SimdLevel l : Levels()) {
    const bool doubles = l == SimdLevel::kAvx512;
    const struct {
      const char* name;
      Parameters params;
      fast_path::FormRanking ranking;
      Forms want;
    } cases[] = {
        {"quotients only", kGrade, {rs, ss}, rs},
        {"hue codes only", kGrade, {sr, ss}, sr},
        {"reading first", kGrade, {rr, ss}, rr},
        {"both", kGrade, {ss, rr}, ss},
        {"single misses", misses, {ss, sr, rs}, rr},
        {"single misses, double next", misses, {ss, dd, rr}, doubles ? dd : rr},
        {"negative factor", negative, {ss, rs, sr}, sr},
        {"not offered first", kGrade, {dd, rs}, doubles ? dd : rs},
        {"empty ranking", kGrade, {}, rr},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(SimdLevelName(l)) + ": " + c.name);
      const ForcedForms forced(c.ranking);
      for (const Model mode : {Model::kValue, Model::kLightness}) {
        // A negative factor takes lightness to the wide path.
        if (c.params.sat < 0 && mode == Model::kLightness) continue;
        auto t = MakeValueLightnessForTest(c.params, mode, l);
        ASSERT_EQ(t->Level(), l);
        EXPECT_EQ(t->HueCodeSource(), c.want.hueCodes) << ModelName(mode);
        EXPECT_EQ(t->QuotientSource(), c.want.quotients) << ModelName(mode);
        ExpectScalarBytes(*t);
      }
      // Intensity has no quotients: a form computing them is never its own.
      auto t = MakeIntensityForTest(c.params, l);
      const bool hasRowOnly = c.want.quotients == kRead;
      if (hasRowOnly) {
        EXPECT_EQ(t->HueCodeSource(), c.want.hueCodes) << "intensity";
      }
      ExpectScalarBytes(*t);
    }
  }
}

// Proofs cost a pass over a table each: each runs at most once, and none past the form taken.
TEST(FormChoice, ProofsRunOnceEachAndOnlyUntilAFormIsTaken) {
  int hueCalls[fast_path::kCellSources] = {}, quotientCalls[fast_path::kCellSources] = {};
  const Forms pick = fast_path::FirstProven(
      {{kInSingle, kInSingle},
       {kInSingle, kInDouble},
       {kInDouble, kInSingle},
       {kRead, kInSingle},
       {kInDouble, kRead},
       {kInSingle, kRead}},
      [](Forms) { return true; },
      [&](fast_path::CellSource s) {
        ++hueCalls[s];
        return s == kInDouble;
      },
      [&](fast_path::CellSource s) {
        ++quotientCalls[s];
        return s == kInSingle;
      });
  EXPECT_EQ(pick, (Forms{kInDouble, kInSingle}));
  EXPECT_EQ(hueCalls[kRead], 0);
  EXPECT_EQ(hueCalls[kInSingle], 1);
  EXPECT_EQ(hueCalls[kInDouble], 1);
  // The hue code is proved first: ss and sd fail on it, so only ds asks for a quotient proof.
  EXPECT_EQ(quotientCalls[kInSingle], 1);
  EXPECT_EQ(quotientCalls[kInDouble], 0);
}

// The measured ranking: every form a level offers, once, fastest first; an automatic instance
// whose tables allow every form takes the fastest.
TEST(FormChoice, MeasuredRankingHoldsEveryOfferedFormFastestFirst) {
  if (!CpuHas(SimdLevel::kSse41)) GTEST_SKIP() << "no fast path on this CPU";
  const WorkTimes& times = MeasuredTimes();
  for (const Model model : {Model::kValue, Model::kLightness, Model::kIntensity}) {
    const ModelTimes& t = model == Model::kValue       ? times.value
                          : model == Model::kLightness ? times.lightness
                                                       : times.intensity;
    for (const SimdLevel l : {SimdLevel::kSse41, SimdLevel::kAvx2, SimdLevel::kAvx512}) {
      if (!CpuHas(l)) continue;
      SCOPED_TRACE(std::string(ModelName(model)) + " " + SimdLevelName(l));
      const std::vector<FormTime>& timed = t.forms[static_cast<int>(l)];
      std::vector<Forms> offered = testing::OfferedForms(model, l);
      ASSERT_EQ(timed.size(), offered.size());
      const fast_path::FormRanking ranking = MeasuredFormRanking(model, l);
      ASSERT_EQ(ranking.size(), timed.size());
      for (size_t i = 0; i < timed.size(); ++i) {
        EXPECT_GT(timed[i].seconds, 0);
        if (i > 0) {
          EXPECT_LE(timed[i - 1].seconds, timed[i].seconds);
        }
        EXPECT_EQ(ranking[i], timed[i].forms);
        EXPECT_EQ(std::count(offered.begin(), offered.end(), timed[i].forms), 1);
      }
      EXPECT_EQ(t.levels[static_cast<int>(l)], timed.front().seconds);
      const auto inst = MakeTransform(model, kGrade, l);
      const Forms front = ranking.front();
      if (model == Model::kIntensity) {
        EXPECT_EQ(static_cast<const IntensityTransform&>(*inst).HueCodeSource(), front.hueCodes);
      } else {
        const auto& vl = static_cast<const ValueLightnessTransform&>(*inst);
        EXPECT_EQ((Forms{vl.HueCodeSource(), vl.QuotientSource()}), front);
      }
    }
  }
}

}  // namespace
}  // namespace tinct
