#include "core/value_lightness.h"

#include <gtest/gtest.h>

#include <memory>

#include "all_colours.h"
#include "colour_case.h"
#include "core/transform_for_test.h"

namespace tinct {
namespace {

using testing::Apply;
using testing::Rgb;
constexpr Model kValue = Model::kValue;
constexpr Model kLight = Model::kLightness;

using Case = testing::PixelCase;

class ValueLightnessExample : public ::testing::TestWithParam<Case> {};

TEST_P(ValueLightnessExample, Pixel) { testing::ExpectWorked(GetParam()); }

const Parameters kDefault{};
// Each helper moves one parameter and holds the others at hue 0, saturation 1, brightness 0 and
// contrast 1, so a failing case points to a single parameter.
Parameters Hue(double h) { return {h, 1, 0, 1}; }
Parameters Sat(double s) { return {0, s, 0, 1}; }
Parameters Bright(double b) { return {0, 1, b, 1}; }
Parameters Cont(double c) { return {0, 1, 0, c}; }

// Hue 30 is half a sector, so green is 255 / 2 = 127.5, rounded to 128. Brightness scales the
// whole pixel: in value mode 100 becomes 200 and {100, 20, 0} doubles, while in lightness mode the
// midpoint 50 becomes 150, so the pixel triples to {300, 60, 0} and red clamps to 255. In the
// whole-degree case {0, 2, 200}, green is 60 * 2 / 200 = 0.6 degrees from blue, which rounds to 1
// and returns as 4.
INSTANTIATE_TEST_SUITE_P(
    Worked, ValueLightnessExample,
    ::testing::Values(
        Case{"default_value_keeps", kDefault, kValue, {200, 100, 50}, {200, 100, 50}},
        Case{"default_light_keeps", kDefault, kLight, {200, 100, 50}, {200, 100, 50}},
        Case{"default_value_whole_degrees", kDefault, kValue, {0, 2, 200}, {0, 4, 200}},
        Case{"default_light_whole_degrees", kDefault, kLight, {0, 193, 249}, {0, 196, 249}},
        Case{"default_value_white", kDefault, kValue, {255, 255, 255}, {255, 255, 255}},
        Case{"default_light_black", kDefault, kLight, {0, 0, 0}, {0, 0, 0}},
        Case{"hue120_red_to_green", Hue(120), kValue, {255, 0, 0}, {0, 255, 0}},
        Case{"hue30_red_to_orange", Hue(30), kValue, {255, 0, 0}, {255, 128, 0}},
        Case{"hue_minus1_degree359", Hue(-1), kValue, {255, 0, 0}, {255, 0, 4}},
        Case{"hue400_is_40", Hue(400), kValue, {255, 0, 0}, {255, 170, 0}},
        Case{"value_sat0", Sat(0), kValue, {200, 100, 50}, {200, 200, 200}},
        Case{"value_sat_half", Sat(0.5), kValue, {200, 100, 50}, {200, 150, 125}},
        Case{"value_bright20", Bright(20), kValue, {200, 100, 50}, {220, 110, 55}},
        Case{"value_cont_half", Cont(0.5), kValue, {200, 100, 50}, {100, 50, 25}},
        Case{"value_sat_minus1", Sat(-1), kValue, {200, 100, 50}, {200, 255, 255}},
        Case{"light_bright50_grey", Bright(50), kLight, {128, 128, 128}, {178, 178, 178}},
        Case{"light_cont1_2", Cont(1.2), kLight, {200, 100, 50}, {240, 120, 60}},
        Case{"value_bright100_dark", Bright(100), kValue, {100, 20, 0}, {200, 40, 0}},
        Case{"light_bright100_dark_half", Bright(100), kLight, {100, 20, 0}, {255, 60, 0}},
        Case{"value_grey_ignores_hue", Hue(77), kValue, {90, 90, 90}, {90, 90, 90}}),
    testing::PixelCaseName);

class ValueLightnessDomain : public ::testing::TestWithParam<Model> {};

TEST_P(ValueLightnessDomain, DefaultsReproduceEveryColourClosely) {
  const auto t = MakeTransform(GetParam(), kDefault);
  ASSERT_FALSE(t->NeedsWide());
  const testing::DomainStats st =
      testing::MeasureAllColours([&](const FrameView& v) { t->Process(v); });
  // The lightness case {0, 193, 249}, which returns green as 196, already uses the whole allowance
  // of 3.
  EXPECT_LE(st.maxDiff, 3);
  EXPECT_GT(st.exact, (1 << 24) / 2);
  EXPECT_TRUE(st.greysExact);
  EXPECT_TRUE(st.alphaKept);
}

INSTANTIATE_TEST_SUITE_P(Modes, ValueLightnessDomain, ::testing::Values(kValue, kLight),
                         [](const auto& info) {
                           return info.param == kValue ? "value" : "lightness";
                         });

TEST(SatQuotient, Cells) {
  const auto pos = MakeValueLightnessForTest(Sat(1), kValue);
  const auto& q = pos->Tables().satQuotient;
  EXPECT_EQ(q[0][0], 0);
  EXPECT_EQ(q[1][2], 256);
  EXPECT_EQ(q[1][3], 171);  // 170.67 rounds half up
  EXPECT_EQ(q[255][255], 512);
  EXPECT_EQ(q[255][1], 255 * 512);  // capped, never read
  const auto neg = MakeValueLightnessForTest(Sat(-1), kValue);
  const auto& nq = neg->Tables().satQuotient;
  EXPECT_EQ(nq[0][0], 0);
  EXPECT_EQ(nq[0][7], -130560);
  EXPECT_EQ(nq[100][200], -130560);
}

}  // namespace
}  // namespace tinct
