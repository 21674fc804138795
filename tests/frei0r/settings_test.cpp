// From a host's [0, 1] values to the functions' arguments.
#include "frei0r/settings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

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

float Mapped(int index, double x) {
  const Settings s = SettingsFor(Effect::kTinctivo, With(index, x));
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

TEST(Settings, LightnessFollowsTheModel) {
  EXPECT_FALSE(SettingsFor(Effect::kTinctora, DefaultHostValues()).lightness);
  EXPECT_FALSE(SettingsFor(Effect::kTinctora, With(kLightness, 0.49)).lightness);
  EXPECT_TRUE(SettingsFor(Effect::kTinctora, With(kLightness, 0.5)).lightness);
  EXPECT_TRUE(SettingsFor(Effect::kTinctora, With(kLightness, 7)).lightness);
  EXPECT_FALSE(SettingsFor(Effect::kTinctora, With(kLightness, std::nan(""))).lightness);
  EXPECT_TRUE(SettingsFor(Effect::kTinctessa, DefaultHostValues()).lightness);
  EXPECT_FALSE(SettingsFor(Effect::kTinctivo, With(kLightness, 1)).lightness);
}

TEST(Settings, ComparedBitForBit) {
  const HostValues nan = With(kSat, std::nan(""));
  EXPECT_EQ(SettingsFor(Effect::kTinctora, nan), SettingsFor(Effect::kTinctora, nan));
  EXPECT_EQ(SettingsFor(Effect::kTinctora, With(kHue, 220.0 / 360)),
            SettingsFor(Effect::kTinctora, With(kHue, 0.611111)));
  EXPECT_NE(SettingsFor(Effect::kTinctora, With(kHue, 0.6)),
            SettingsFor(Effect::kTinctora, With(kHue, 0.61)));
  EXPECT_NE(SettingsFor(Effect::kTinctora, With(kLightness, 1)),
            SettingsFor(Effect::kTinctora, DefaultHostValues()));
}

struct SwitchCase {
  const char* what;
  std::string text;
  std::optional<double> read;  // 1 yes, 0 no; nullopt refused
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.what; }

const std::optional<double> kYes = 1.0, kNo = 0.0, kRefused = std::nullopt;

const SwitchCase kSwitchCases[] = {
    // What the hosts and editors send: Shotcut yes / no, Kdenlive 1 / 0, ffmpeg y / n,
    // melt and GStreamer true / false.
    {"yes", "yes", kYes},
    {"no", "no", kNo},
    {"one", "1", kYes},
    {"zero", "0", kNo},
    {"y", "y", kYes},
    {"n", "n", kNo},
    {"true", "true", kYes},
    {"false", "false", kNo},
    {"on", "on", kYes},
    {"off", "off", kNo},
    {"upper case", "YES", kYes},
    {"mixed case", "FaLsE", kNo},
    // Numbers as a frei0r boolean reads them: 0.5 or more is yes.
    {"half", "0.5", kYes},
    {"just below half", "0.4999999999999999999999999", kNo},
    {"half with zeros", "0.50000", kYes},
    {"seven", "7", kYes},
    {"minus one", "-1", kNo},
    {"minus zero", "-0", kNo},
    {"plus one", "+1", kYes},
    {"fraction alone", ".75", kYes},
    {"point after", "1.", kYes},
    {"leading zeros", "0000001", kYes},
    {"400 digits, past a double", "1" + std::string(400, '0'), kYes},
    {"400 digits below half", "0." + std::string(400, '0') + "1", kNo},
    // White space around, on either side or both.
    {"space before", " 1", kYes},
    {"space after", "1 ", kYes},
    {"spaces around a word", "  yes  ", kYes},
    {"tab and line break", "\tno\r\n", kNo},
    // Nothing else.
    {"empty", "", kRefused},
    {"only spaces", "   ", kRefused},
    {"hexadecimal", "0x1", kRefused},
    {"inf", "inf", kRefused},
    {"minus infinity", "-infinity", kRefused},
    {"nan", "nan", kRefused},
    {"overflowing exponent", "1e999", kRefused},
    {"exponent", "1e0", kRefused},
    {"decimal comma", "0,5", kRefused},
    {"two points", "1.2.3", kRefused},
    {"sign alone", "-", kRefused},
    {"point alone", ".", kRefused},
    {"space inside", "y es", kRefused},
    {"two numbers", "1 0", kRefused},
    {"word and more", "yes please", kRefused},
    {"another language", "ja", kRefused},
    {"control byte", "yes\x01", kRefused},
    {"NUL cuts the text",
     std::string("1\0"
                 "0",
                 3),
     kYes},
};

class Switch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(Switch, OneGrammarForEveryHost) {
  const SwitchCase& c = GetParam();
  EXPECT_EQ(ParseSwitch(c.text.c_str()), c.read);
}

INSTANTIATE_TEST_SUITE_P(Texts, Switch, ::testing::ValuesIn(kSwitchCases),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) {
                           std::string n;
                           for (const char* p = info.param.what; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

TEST(Switch, NoTextIsRefused) { EXPECT_EQ(ParseSwitch(nullptr), kRefused); }

TEST(Switch, RefusedTextIsShownShortAndEscaped) {
  const char* tail =
      " is neither yes nor no (yes/no, true/false, on/off, y/n, or a number: 0.5 or more is "
      "yes); left as it was";
  EXPECT_EQ(RefusedSwitch("tinctora", "lightness", "maybe"),
            std::string("tinctora: lightness=\"maybe\"") + tail);
  EXPECT_EQ(RefusedSwitch("tinctora", "lightness", "a\x1b[2J\nb\"\\\xc3\xb6"),
            std::string("tinctora: lightness=\"a\\x1B[2J\\x0Ab\\\"\\\\\\xC3\\xB6\"") + tail);
  const std::string mib(1 << 20, 'x');
  EXPECT_EQ(RefusedSwitch("tinctora", "lightness", mib.c_str()),
            "tinctora: lightness=\"" + std::string(kShownSwitchBytes, 'x') +
                "...\" (1048576 bytes)" + tail);
  EXPECT_EQ(RefusedSwitch("tinctora", "lightness", nullptr),
            std::string("tinctora: lightness=(no text)") + tail);
}

}  // namespace
}  // namespace tinct::frei0r
