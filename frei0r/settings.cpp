#include "frei0r/settings.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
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
  // Bytes, not the C library's classes: the grammar does not depend on the host's locale
  // (strtod reads "0,5" under a German one and "0x1", "inf" and "1e999" under any).
  const auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const char* b = text;
  while (space(*b)) ++b;
  const char* e = b + std::strlen(b);
  while (e > b && space(e[-1])) --e;
  const auto is = [b, e](const char* word) {  // ASCII letters in any case
    const char* t = b;
    for (; *word && t < e; ++word, ++t)
      if ((*t | 0x20) != *word) return false;
    return !*word && t == e;
  };
  for (const char* w : {"yes", "true", "on", "y"})
    if (is(w)) return 1.0;
  for (const char* w : {"no", "false", "off", "n"})
    if (is(w)) return 0.0;

  const char* p = b;
  const bool negative = p < e && *p == '-';
  if (p < e && (*p == '-' || *p == '+')) ++p;
  bool wholeAboveZero = false, anyDigit = false;
  for (; p < e && digit(*p); ++p) {
    anyDigit = true;
    wholeAboveZero = wholeAboveZero || *p != '0';
  }
  // At least 0.5: a whole part above zero, or a first fraction digit of 5 or more.
  bool halfOrMore = wholeAboveZero;
  if (p < e && *p == '.') {
    ++p;
    if (p < e && digit(*p)) halfOrMore = halfOrMore || *p >= '5';
    for (; p < e && digit(*p); ++p) anyDigit = true;
  }
  if (!anyDigit || p != e) return std::nullopt;
  // A negative number is below 0.5 whatever its digits.
  return !negative && halfOrMore ? 1.0 : 0.0;
}

std::string RefusedSwitch(const char* filter, const char* param, const char* text) {
  std::string shown;
  const size_t length = text ? std::strlen(text) : 0;
  for (size_t i = 0; text && i < length && i < kShownSwitchBytes; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\' || c == '"') {
      shown += '\\';
      shown += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      shown += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  std::string line = std::string(filter) + ": " + param + "=";
  if (!text) {
    line += "(no text)";
  } else {
    line += "\"" + shown +
            (length > kShownSwitchBytes ? "...\" (" + std::to_string(length) + " bytes)" : "\"");
  }
  return line +
         " is neither yes nor no (yes/no, true/false, on/off, y/n, or a number: 0.5 or more is "
         "yes); left as it was";
}

HostValues CombineFormer(const HostValues& named, const HostValues& former) {
  const HostValues defaults = DefaultHostValues();
  HostValues v;
  // A new name set explicitly to its default looks unset, so the former value counts.
  for (int i = 0; i < kMaxParams; ++i) v[i] = named[i] == defaults[i] ? former[i] : named[i];
  return v;
}

Settings SettingsFor(Effect effect, const HostValues& values) {
  Settings s;
  s.hue = MapToArgument(values[kHue], 360.0, -180.0, kLevelSteps);
  s.sat = MapToArgument(values[kSat], 4.0, -1.0, kFactorSteps);
  s.bright = MapToArgument(values[kBright], 512.0, -256.0, kLevelSteps);
  s.cont = MapToArgument(values[kCont], 4.0, -1.0, kFactorSteps);
  s.lightness = effect == Effect::kTinctessa ||
                (effect == Effect::kTinctora && MapToBool(values[kLightness]));
  return s;
}

}  // namespace tinct::frei0r
