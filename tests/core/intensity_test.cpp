#include "core/intensity.h"

#include <gtest/gtest.h>

#include <memory>

#include "all_colours.h"
#include "colour_case.h"
#include "core/transform_for_test.h"

namespace tinct {
namespace {

using testing::Apply;
using testing::Rgb;

using Case = testing::PixelCase;
constexpr Model kIntensity = Model::kIntensity;

class IntensityExample : public ::testing::TestWithParam<Case> {};

TEST_P(IntensityExample, Pixel) { testing::ExpectWorked(GetParam()); }

const Parameters kDefault{};

// With saturation 0 each channel becomes the rounded mean: 200 + 100 + 50 = 350, and (350 + 1) / 3
// = 117.
INSTANTIATE_TEST_SUITE_P(
    Worked, IntensityExample,
    ::testing::Values(
        Case{"red_keeps", kDefault, kIntensity, {255, 0, 0}, {255, 0, 0}},
        Case{"orange_keeps", kDefault, kIntensity, {200, 100, 50}, {200, 100, 50}},
        Case{"white_keeps", kDefault, kIntensity, {255, 255, 255}, {255, 255, 255}},
        Case{"black_keeps", kDefault, kIntensity, {0, 0, 0}, {0, 0, 0}},
        Case{"cyanish_rounds", kDefault, kIntensity, {0, 190, 200}, {0, 191, 199}},
        Case{"near_cyan_rounds", kDefault, kIntensity, {0, 255, 253}, {0, 254, 254}},
        Case{"blue_whole_degrees", kDefault, kIntensity, {0, 2, 221}, {0, 4, 221}},
        Case{"hue120", {120, 1, 0, 1}, kIntensity, {255, 0, 0}, {0, 255, 0}},
        Case{"sat0_mean", {0, 0, 0, 1}, kIntensity, {200, 100, 50}, {117, 117, 117}},
        Case{"sat2", {0, 2, 0, 1}, kIntensity, {200, 100, 50}, {255, 83, 0}},
        Case{"bright20_grey", {0, 1, 20, 1}, kIntensity, {100, 100, 100}, {120, 120, 120}}),
    testing::PixelCaseName);

TEST(Thirds, TableAndClampedReads) {
  const auto t = MakeIntensityForTest(kDefault);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(t->Tables().thirds[i], (i + 1) / 3) << i;
  EXPECT_EQ(t->Third(-510), 0);
  EXPECT_EQ(t->Third(-1), 0);
  EXPECT_EQ(t->Third(1023), 341);
  EXPECT_EQ(t->Third(5000), 341);
}

TEST(IntensityDomain, DefaultsReproduceEveryColourWithinTwo) {
  const auto t = MakeTransform(Model::kIntensity, kDefault);
  ASSERT_FALSE(t->NeedsWide());
  const testing::DomainStats st =
      testing::MeasureAllColours([&](const FrameView& v) { t->Process(v); });
  // Rounding the hue to whole degrees can use up this allowance: {0, 2, 221} comes back as {0, 4,
  // 221}.
  EXPECT_LE(st.maxDiff, 2);
  EXPECT_TRUE(st.greysExact);
  EXPECT_TRUE(st.alphaKept);
}

}  // namespace
}  // namespace tinct
