/*
 * Pins down how ConvertParameters turns double parameters into fixed-point integers with 512 to
 * the unit: fractions are cut toward zero, values beyond the range stop at its limits, and NaN
 * gives the setting that changes nothing.
 */
#include "core/fixed_point.h"

#include <gtest/gtest.h>

#include <limits>

namespace tinct {
namespace {

TEST(ConvertParameters, TruncatesTowardZero) {
  // The third row tells truncation from flooring: -0.1 * 512 = -51.2 must give -51, not -52.
  const struct {
    double sat, bright, cont;
    FixedParams want;
  } cases[] = {
      {1.0, 0.0, 1.0, {512, 0, 512}},
      {2.0, 10.0, 0.5, {1024, 5120, 256}},
      {static_cast<float>(1.1), static_cast<float>(-0.1), -1.0, {563, -51, -512}},
      {-0.001, 0.001, 0.0, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    const FixedParams got = ConvertParameters({0.0, c.sat, c.bright, c.cont});
    EXPECT_EQ(got.satFix, c.want.satFix) << c.sat;
    EXPECT_EQ(got.brightFix, c.want.brightFix) << c.bright;
    EXPECT_EQ(got.contFix, c.want.contFix) << c.cont;
  }
}

TEST(ConvertParameters, SaturatesAndDefaultsNaN) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Saturation and contrast stop at 16384 units either way, brightness at 2^30, which is 2097152
  // units.
  const FixedParams huge = ConvertParameters({0.0, 1e30, -inf, inf});
  EXPECT_EQ(huge.satFix, 16384 * 512);
  EXPECT_EQ(huge.brightFix, -(1 << 30));
  EXPECT_EQ(huge.contFix, 16384 * 512);
  const FixedParams fmax = ConvertParameters({0.0, -3.4028234663852886e38, 3.4e38, -1e9});
  EXPECT_EQ(fmax.satFix, -16384 * 512);
  EXPECT_EQ(fmax.brightFix, 1 << 30);
  EXPECT_EQ(fmax.contFix, -16384 * 512);
  const FixedParams nans = ConvertParameters({0.0, nan, nan, nan});
  EXPECT_EQ(nans.satFix, 512);
  EXPECT_EQ(nans.brightFix, 0);
  EXPECT_EQ(nans.contFix, 512);
}

}  // namespace
}  // namespace tinct
