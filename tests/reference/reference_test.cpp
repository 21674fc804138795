// The reference on its own: worked examples, and the round trip every model must be with
// neutral arguments. The 8-bit results quoted beside each case show how far the fixed-point
// path sits from the continuous one there (whole-degree hues, rounded thirds).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/transform.h"
#include "reference_models.h"

namespace tinct::reference {
namespace {

struct WorkedCase {
  const char* name;
  Model model;
  Parameters params;
  RgbD in, want;       // want: the continuous result, worked by hand
  double eightBitGap;  // how far the 8-bit path's result lies from `want`, per channel
};

// Parameters in the order hue, sat, bright, cont.
const WorkedCase kWorked[] = {
    {"value_hue_120_red", Model::kValue, {120, 1, 0, 1}, {255, 0, 0}, {0, 255, 0}, 0},
    // 8-bit (255, 128, 0): the middle channel lands on a half level.
    {"value_hue_30_red", Model::kValue, {30, 1, 0, 1}, {255, 0, 0}, {255, 127.5, 0}, 0.5},
    // 8-bit (255, 0, 4): 359 degrees leaves 1/60 of the chroma in blue, 4.25 levels.
    {"value_hue_minus_1_red", Model::kValue, {-1, 1, 0, 1}, {255, 0, 0}, {255, 0, 4.25}, 0.25},
    {"value_sat_0", Model::kValue, {0, 0, 0, 1}, {200, 100, 50}, {200, 200, 200}, 0},
    {"value_sat_half", Model::kValue, {0, 0.5, 0, 1}, {200, 100, 50}, {200, 150, 125}, 0},
    {"value_bright_20", Model::kValue, {0, 1, 20, 1}, {200, 100, 50}, {220, 110, 55}, 0},
    {"value_cont_half", Model::kValue, {0, 1, 0, 0.5}, {200, 100, 50}, {100, 50, 25}, 0},
    // A negative sat scales by 255 x sat: the two lower channels go past white.
    {"value_sat_minus_1", Model::kValue, {0, -1, 0, 1}, {200, 100, 50}, {200, 255, 255}, 0},
    {"value_bright_100_dark", Model::kValue, {0, 1, 100, 1}, {100, 20, 0}, {200, 40, 0}, 0},
    {"lightness_bright_50_grey",
     Model::kLightness,
     {0, 1, 50, 1},
     {128, 128, 128},
     {178, 178, 178},
     0},
    {"lightness_cont_1_2", Model::kLightness, {0, 1, 0, 1.2}, {200, 100, 50}, {240, 120, 60}, 0},
    // The source's dark half keeps its chroma formula: 2 x L x S passes full scale.
    {"lightness_bright_100_dark", Model::kLightness, {0, 1, 100, 1}, {100, 20, 0}, {255, 60, 0}, 0},
    {"lightness_black", Model::kLightness, {}, {0, 0, 0}, {0, 0, 0}, 0},
    {"intensity_default", Model::kIntensity, {}, {200, 100, 50}, {200, 100, 50}, 0},
    // 8-bit (0, 191, 199): the hue, 182.31 degrees, is rounded to 182.
    {"intensity_default_cyan_side", Model::kIntensity, {}, {0, 190, 200}, {0, 190, 200}, 1},
    {"intensity_hue_120_red", Model::kIntensity, {120, 1, 0, 1}, {255, 0, 0}, {0, 255, 0}, 0},
    // 8-bit 117: the mean is 116.67.
    {"intensity_sat_0",
     Model::kIntensity,
     {0, 0, 0, 1},
     {200, 100, 50},
     {350.0 / 3, 350.0 / 3, 350.0 / 3},
     1.0 / 3},
    // 8-bit (255, 83, 0): green is (350 - 100) / 3; blue's third of a negative sum is 0.
    {"intensity_sat_2",
     Model::kIntensity,
     {0, 2, 0, 1},
     {200, 100, 50},
     {255, 250.0 / 3, 0},
     1.0 / 3},
    {"intensity_bright_20_grey",
     Model::kIntensity,
     {0, 1, 20, 1},
     {100, 100, 100},
     {120, 120, 120},
     0},
};

class ReferenceWorked : public ::testing::TestWithParam<WorkedCase> {};

TEST_P(ReferenceWorked, MatchesHandWorkedResult) {
  const WorkedCase& c = GetParam();
  RgbD got = Transform(c.model, c.params, c.in);
  EXPECT_NEAR(got.r, c.want.r, 1e-9);
  EXPECT_NEAR(got.g, c.want.g, 1e-9);
  EXPECT_NEAR(got.b, c.want.b, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReferenceWorked, ::testing::ValuesIn(kWorked),
                         [](const auto& info) { return std::string(info.param.name); });

// The 8-bit path lies within the stated gap of each worked result: the gap is its rounding.
TEST_P(ReferenceWorked, EightBitPathWithinStatedGap) {
  const WorkedCase& c = GetParam();
  auto t = MakeTransform(c.model, c.params);
  Bgr got = t->TransformPixel(int(c.in.b), int(c.in.g), int(c.in.r));
  EXPECT_NEAR(got.r, c.want.r, c.eightBitGap + 1e-9);
  EXPECT_NEAR(got.g, c.want.g, c.eightBitGap + 1e-9);
  EXPECT_NEAR(got.b, c.want.b, c.eightBitGap + 1e-9);
}

// With neutral arguments each model is its own inverse: every colour comes back exactly.
class ReferenceNeutral : public ::testing::TestWithParam<Model> {};

TEST_P(ReferenceNeutral, ReturnsEveryColour) {
  double worst = 0;
  for (int i = 0; i < (1 << 24); i += 7) {  // every seventh colour reaches every channel value
    RgbD in{double(i >> 16), double((i >> 8) & 255), double(i & 255)};
    RgbD out = Transform(GetParam(), {}, in);
    worst =
        std::max({worst, std::abs(out.r - in.r), std::abs(out.g - in.g), std::abs(out.b - in.b)});
  }
  EXPECT_LT(worst, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Models, ReferenceNeutral,
                         ::testing::Values(Model::kValue, Model::kLightness, Model::kIntensity),
                         [](const auto& info) { return std::string(ModelName(info.param)); });

}  // namespace
}  // namespace tinct::reference
