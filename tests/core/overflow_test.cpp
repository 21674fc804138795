// Parameters where the 32-bit formulas would overflow: the results must be what the same
// formulas give without wrap-around, and the sanitizer build must see no undefined behaviour.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "all_colours.h"
#include "colour_case.h"
#include "core/intensity.h"
#include "core/transform.h"
#include "core/transform_for_test.h"
#include "core/value_lightness.h"

namespace tinct {
namespace {

using testing::Apply;
using testing::Rgb;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kFloatMax = 3.4028234663852886e38;

struct Sweep {
  const char* name;
  Parameters params;
};

// Each 32-bit threshold (as a fixed-point value / 512) with its neighbours, the limits of the
// parameter conversion, and non-finite or huge arguments.
const Sweep kSweeps[] = {
    {"value_negsat_edge", {0, -64.0 / 512, 0, 1}},
    {"value_negsat_over", {0, -65.0 / 512, 0, 1}},
    {"light_negsat_edge", {0, -32.0 / 512, 0, 1}},
    {"light_negsat_over", {0, -33.0 / 512, 0, 1}},
    {"light_sat_edge", {0, 8224.0 / 512, 0, 1}},
    {"light_sat_over", {0, 8225.0 / 512, 0, 1}},
    {"value_sat_edge", {0, 16447.0 / 512, 0, 1}},
    {"value_sat_over", {0, 16449.0 / 512, 0, 1}},
    {"intensity_cont_edge", {0, 1, 0, 8232.0 / 512}},
    {"intensity_cont_over", {0, 1, 0, 8233.0 / 512}},
    {"sat_cont_pm1000", {30, 1000, 0, -1000}},
    {"sat_cont_mp1000", {-30, -1000, 0, 1000}},
    {"sat_cont_limits", {0, 16384, 1e6, 16384}},
    {"sat_cont_neg_limits", {0, -16384, -1e6, -16384}},
    {"bright_pm1e6", {0, 1, 1e6, 1}},
    {"bright_m1e6_cont_float_max", {0, 2, -1e6, kFloatMax}},
    {"float_max_all", {kFloatMax, kFloatMax, kFloatMax, kFloatMax}},
    {"float_lowest_all", {-kFloatMax, -kFloatMax, -kFloatMax, -kFloatMax}},
    {"hue_nan", {kNaN, 1.5, 10, 1.2}},
    {"hue_inf", {kInf, 1, 0, 1}},
    {"hue_minus_inf", {-kInf, 1, 0, 1}},
    {"hue_1e30", {1e30, 1, 0, 1}},
    {"hue_minus_1e30", {-1e30, 0.5, -20, 2}},
    {"all_nan", {kNaN, kNaN, kNaN, kNaN}},
    {"all_inf", {kInf, kInf, kInf, kInf}},
    {"all_minus_inf", {-kInf, -kInf, -kInf, -kInf}},
};

struct SweepCase {
  Sweep sweep;
  Model model;
};

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.sweep.name; }

class OverflowSweep : public ::testing::TestWithParam<SweepCase> {};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Every colour through the frame walk; the sanitizer build turns any overflow, bad
// float-to-int conversion or out-of-table read into a failure. Wherever the 32-bit path was
// chosen, the scalar 64-bit path must agree with it. Other builds skip the wide-path cases:
// without the sanitizer they would only repeat it slowly.
template <class Transform>
void SweepAllColours(std::unique_ptr<Transform> t) {
  if (t->NeedsWide() && !kSanitized) GTEST_SKIP() << "wide path: swept in the sanitizer build";
  std::vector<uint8_t> frame = testing::AllColoursFrame();
  t->Process(testing::ViewOf(frame));
  if (!t->NeedsWide()) {
    t->TakeWidePathForTest();
    std::vector<uint8_t> wide = testing::AllColoursFrame();
    t->Process(testing::ViewOf(wide));
    EXPECT_EQ(frame, wide);
  }
  for (size_t i = 3; i < frame.size(); i += 4) ASSERT_EQ(frame[i], testing::kAlphaSentinel);
}

TEST_P(OverflowSweep, AllColoursDefined) {
  const SweepCase& c = GetParam();
  if (c.model == Model::kIntensity) {
    SweepAllColours(MakeIntensityForTest(c.sweep.params));
  } else {
    SweepAllColours(MakeValueLightnessForTest(c.sweep.params, c.model));
  }
}

std::vector<SweepCase> AllSweeps() {
  std::vector<SweepCase> cases;
  for (const Sweep& s : kSweeps)
    for (Model m : {Model::kValue, Model::kLightness, Model::kIntensity}) cases.push_back({s, m});
  return cases;
}

std::string SweepName(const ::testing::TestParamInfo<SweepCase>& info) {
  return std::string(info.param.sweep.name) + "_" + ModelName(info.param.model);
}

INSTANTIATE_TEST_SUITE_P(Extremes, OverflowSweep, ::testing::ValuesIn(AllSweeps()), SweepName);

TEST(OverflowPath, ChosenOnlyWhereNeeded) {
  const struct {
    Parameters p;
    Model model;
    bool wide;
  } cases[] = {
      {{0, 1, 0, 1}, Model::kValue, false},          {{0, 10, 255, 10}, Model::kValue, false},
      {{0, 10, -255, 10}, Model::kLightness, false}, {{0, -0.12, 0, 1}, Model::kValue, false},
      {{0, -0.13, 0, 1}, Model::kValue, true},       {{0, -0.06, 0, 1}, Model::kLightness, false},
      {{0, -0.07, 0, 1}, Model::kLightness, true},   {{0, 16, 0, 1}, Model::kLightness, false},
      {{0, 16.2, 0, 1}, Model::kLightness, true},    {{0, 32, 0, 1}, Model::kValue, false},
      {{0, 32.2, 0, 1}, Model::kValue, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MakeTransform(c.model, c.p)->NeedsWide(), c.wide)
        << "sat " << c.p.sat << " model " << ModelName(c.model);
  }
  EXPECT_FALSE(MakeTransform(Model::kIntensity, Parameters{0, 1000, 255, 16})->NeedsWide());
  EXPECT_TRUE(MakeTransform(Model::kIntensity, Parameters{0, 1, 0, 16.1})->NeedsWide());
}

// Pixels in the region where 32-bit products would wrap, checked against the formulas
// worked by hand in exact arithmetic.
TEST(OverflowPath, ExactPixels) {
  // Value mode, sat -0.5: S = -65280 for every chromatic cell, so the chroma is hugely
  // negative and the lower channels clamp high; top stays V.
  auto half = MakeTransform(Model::kValue, Parameters{0, -0.5, 0, 1});
  ASSERT_TRUE(half->NeedsWide());
  EXPECT_EQ(Apply(*half, Rgb{200, 100, 50}), (Rgb{200, 255, 255}));
  auto neg = MakeTransform(Model::kValue, Parameters{0, -1, 0, 1});
  EXPECT_EQ(Apply(*neg, Rgb{200, 100, 50}), (Rgb{200, 255, 255}));
  // Grey 100 with negative saturation: c = 0 reads a capped cell, so chroma is negative too.
  EXPECT_EQ(Apply(*half, Rgb{100, 100, 100}), (Rgb{100, 255, 255}));
  // Value mode, cont 20000 saturates to 16384: V clamps to full scale for any mx > 0.
  auto cont = MakeTransform(Model::kValue, Parameters{0, 1, 0, 20000});
  EXPECT_EQ(Apply(*cont, Rgb{200, 100, 50}), (Rgb{255, 127, 64}));  // hue 20 -> fraction 170
  EXPECT_EQ(Apply(*cont, Rgb{0, 0, 0}), (Rgb{0, 0, 0}));
  // Intensity, cont 20: I clamps to full scale for a bright enough mean; black stays black.
  auto icont = MakeTransform(Model::kIntensity, Parameters{0, 1, 0, 20});
  ASSERT_TRUE(icont->NeedsWide());
  EXPECT_EQ(Apply(*icont, Rgb{0, 0, 0}), (Rgb{0, 0, 0}));
  EXPECT_EQ(Apply(*icont, Rgb{100, 100, 100}), (Rgb{255, 255, 255}));
}

}  // namespace
}  // namespace tinct
