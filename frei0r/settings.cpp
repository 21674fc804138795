/*
 * Turns the doubles a host set into the float arguments that tables are built from. CombineFormer
 * merges the two sets of names index by index, and SettingsFor maps the result through
 * MapToArgument and MapToBool. Host values that round to the same arguments give equal Settings.
 */
#include "frei0r/settings.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace tinct::frei0r {
namespace {

// Degrees and levels to a thousandth, factors to a hundred-thousandth: finer than any
// slider, coarser than what six significant digits of x lose.
constexpr double kLevelSteps = 1e3;
constexpr double kFactorSteps = 1e5;

// A NaN matches itself here, which == would deny, so a NaN argument does not look changed at each
// compare; 0.0 and -0.0 differ.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

HostValues DefaultHostValues() { return {0.5, 0.5, 0.5, 0.5, 0.0}; }

bool operator==(const Settings& a, const Settings& b) {
  return SameBits(a.hue, b.hue) && SameBits(a.sat, b.sat) && SameBits(a.bright, b.bright) &&
         SameBits(a.cont, b.cont) && a.lightness == b.lightness;
}

float MapToArgument(double x, double scale, double offset, double steps) {
  // Rounding restores digits a host dropped: hue x = 0.611111 gives 39.99996, which becomes 40000
  // / 1000 = 40.
  const double v = std::round((scale * x + offset) * steps) / steps;
  constexpr double kMax = std::numeric_limits<float>::max();
  // Out-of-range conversion to float is undefined; say what it means instead.
  if (v > kMax) return std::numeric_limits<float>::infinity();
  if (v < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);  // NaN stays NaN
}

bool MapToBool(double x) { return x >= 0.5; }

std::optional<double> ParseSwitch(const char* text) {
  if (!text) return std::nullopt;
  static constexpr const char* kYes[] = {"yes", "true", "on", "y"};
  static constexpr const char* kNo[] = {"no", "false", "off", "n"};
  for (const char* w : kYes) {
    if (strcasecmp(text, w) == 0) return 1.0;
  }
  for (const char* w : kNo) {
    if (strcasecmp(text, w) == 0) return 0.0;
  }
  char* end = nullptr;
  const double x = std::strtod(text, &end);
  // The number must use up the whole text, so "0.5x" and empty text are refused, while "inf"
  // passes.
  if (end == text || *end != '\0' || std::isnan(x)) return std::nullopt;
  return x;
}

HostValues CombineFormer(const HostValues& named, const HostValues& former) {
  const HostValues defaults = DefaultHostValues();
  HostValues v;
  // A new name set explicitly to its default looks unset, so the former value counts.
  for (int i = 0; i < kMaxParams; ++i) v[i] = named[i] == defaults[i] ? former[i] : named[i];
  return v;
}

Settings SettingsFor(Model model, const HostValues& values) {
  Settings s;
  s.hue = MapToArgument(values[kHue], 360.0, -180.0, kLevelSteps);
  s.sat = MapToArgument(values[kSat], 4.0, -1.0, kFactorSteps);
  s.bright = MapToArgument(values[kBright], 512.0, -256.0, kLevelSteps);
  s.cont = MapToArgument(values[kCont], 4.0, -1.0, kFactorSteps);
  // Tinctivo gets false whatever the switch says, so toggling it leaves its Settings equal.
  s.lightness =
      model == Model::kTinctessa || (model == Model::kTinctora && MapToBool(values[kLightness]));
  return s;
}

}  // namespace tinct::frei0r
