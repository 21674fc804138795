// From a host's [0, 1] values to the functions' arguments.
#include "frei0r/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tinct::frei0r {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// What tinct makes of the number in a script: the decimal read as a double, then a float.
float ScriptFloat(double decimal) { return static_cast<float>(decimal); }

// x written with six significant digits and read back, as MLT stores a double.
double SixDigits(double x) {
  // Even the longest text %.6g can give, such as -1.23457e+300 at 13 characters, fits with room to
  // spare.
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", x);
  return std::strtod(text, nullptr);
}

// Starting from the defaults means a test sees the effect of one value alone, the others being
// what a host gets when it sets nothing.
HostValues With(int index, double x) {
  HostValues v = DefaultHostValues();
  v[index] = x;
  return v;
}

// Any index other than the three named falls through to cont, so this suits the four number axes
// and not kLightness.
float Mapped(int index, double x) {
  const Settings s = SettingsFor(Model::kTinctivo, With(index, x));
  switch (index) {
    case kHue:
      return s.hue;
    case kSat:
      return s.sat;
    case kBright:
      return s.bright;
    default:
      return s.cont;
  }
}

struct Axis {
  int index;
  double scale, offset;      // argument = scale x + offset
  double first, last, step;  // arguments a user types, all on the way
};

// Within [0, 1], six significant digits of x still give the argument exactly.
TEST(Settings, EveryTypedArgumentSurvivesSixSignificantDigits) {
  const Axis axes[] = {
      {kHue, 360, -180, -180, 180, 0.125},
      {kSat, 4, -1, -1, 3, 0.005},
      {kBright, 512, -256, -256, 256, 0.125},
      {kCont, 4, -1, -1, 3, 0.005},
  };
  for (const Axis& a : axes) {
    int checked = 0;
    // Adding 0.005 hundreds of times drifts, so the small tolerance keeps the last argument from
    // being missed by a rounding error.
    for (double arg = a.first; arg <= a.last + 1e-9; arg += a.step, ++checked) {
      // Both step sizes have at most three decimals, so rounding to thousandths removes the drift.
      const double typed = std::round(arg * 1000) / 1000;  // the decimal as typed
      const double x = (typed - a.offset) / a.scale;
      ASSERT_EQ(Mapped(a.index, x), ScriptFloat(typed)) << "index " << a.index << " arg " << typed;
      // Hue 40 is x = 0.6111..., which is stored as 0.611111. The plain line then gives 39.99996,
      // a different float from 40, so the mapping has to recover the typed decimal and not merely
      // scale.
      ASSERT_EQ(Mapped(a.index, SixDigits(x)), ScriptFloat(typed))
          << "index " << a.index << " arg " << typed << " x " << SixDigits(x);
    }
    // Guards against a loop that barely runs: the shortest axes, sat and cont, have 4 / 0.005 + 1
    // = 801 arguments.
    EXPECT_GT(checked, 500);
  }
}

TEST(Settings, LinearPastBothEndsAndNonFiniteKept) {
  struct Row {
    int index;
    double x;
    double argument;
  };
  // Hue 1.25 gives 360 * 1.25 - 180 = 270, with no clamping at 180. Finite input can still end as
  // infinity: 1e300 * 512 is beyond a float, while 3.6e32 fits.
  const Row rows[] = {
      {kHue, 0.5, 0},           {kHue, 0, -180},        {kHue, 1, 180},
      {kHue, 1.25, 270},        {kHue, -0.5, -360},     {kHue, 12, 4140},
      {kSat, 0.5, 1},           {kSat, 0.25, 0},        {kSat, 1.2, 3.8},
      {kSat, -0.1, -1.4},       {kSat, 1e6, 3999999},   {kBright, 0.5, 0},
      {kBright, -0.05, -281.6}, {kBright, 2, 768},      {kCont, 0.55, 1.2},
      {kCont, 1.1, 3.4},        {kHue, kInf, kInf},     {kSat, -kInf, -kInf},
      {kBright, 1e300, kInf},   {kCont, -1e300, -kInf}, {kHue, 1e30, 3.6e32},
  };
  for (const Row& r : rows)
    EXPECT_EQ(Mapped(r.index, r.x), ScriptFloat(r.argument)) << r.index << " " << r.x;
  // NaN never equals itself, so these rows cannot go through EXPECT_EQ above.
  for (int index : {kHue, kSat, kBright, kCont})
    EXPECT_TRUE(std::isnan(Mapped(index, std::nan(""))));
}

// Only kTinctora listens to the host's value here, switching on from 0.5 inclusive, with NaN
// counting as off. kTinctessa is on by default and kTinctivo stays off even at 1.
TEST(Settings, LightnessFollowsTheModel) {
  EXPECT_FALSE(SettingsFor(Model::kTinctora, DefaultHostValues()).lightness);
  EXPECT_FALSE(SettingsFor(Model::kTinctora, With(kLightness, 0.49)).lightness);
  EXPECT_TRUE(SettingsFor(Model::kTinctora, With(kLightness, 0.5)).lightness);
  EXPECT_TRUE(SettingsFor(Model::kTinctora, With(kLightness, 7)).lightness);
  EXPECT_FALSE(SettingsFor(Model::kTinctora, With(kLightness, std::nan(""))).lightness);
  EXPECT_TRUE(SettingsFor(Model::kTinctessa, DefaultHostValues()).lightness);
  EXPECT_FALSE(SettingsFor(Model::kTinctivo, With(kLightness, 1)).lightness);
}

TEST(Settings, ComparedBitForBit) {
  const HostValues nan = With(kSat, std::nan(""));
  // An ordinary float comparison would call these different, since sat is NaN on both sides.
  EXPECT_EQ(SettingsFor(Model::kTinctora, nan), SettingsFor(Model::kTinctora, nan));
  // Both spellings of x come out as hue 40, so settings are equal by argument and not by the raw
  // host value.
  EXPECT_EQ(SettingsFor(Model::kTinctora, With(kHue, 220.0 / 360)),
            SettingsFor(Model::kTinctora, With(kHue, 0.611111)));
  EXPECT_NE(SettingsFor(Model::kTinctora, With(kHue, 0.6)),
            SettingsFor(Model::kTinctora, With(kHue, 0.61)));
  EXPECT_NE(SettingsFor(Model::kTinctora, With(kLightness, 1)),
            SettingsFor(Model::kTinctora, DefaultHostValues()));
}

}  // namespace
}  // namespace tinct::frei0r
