// What a frei0r host's parameter values mean to the colour core.
//
// frei0r parameters are doubles documented as [0, 1], 0.5 leaving the picture unchanged. Each
// maps linearly to a function's argument, unclamped (ffmpeg and melt pass any double), is
// rounded to a grid finer than any user sets, and reaches the core as a 32-bit float, as a
// script's number does. So x = (40 + 180) / 360 grades exactly as 'Tinctora(hue=40)', also
// after a host stored x with six significant digits.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace tinct::frei0r {

enum class Effect { kTinctora, kTinctessa, kTinctivo };

enum ParamIndex { kHue = 0, kSat = 1, kBright = 2, kCont = 3, kLightness = 4 };
constexpr int kMaxParams = 5;

// The values a host set, as it set them (index as ParamIndex).
using HostValues = std::array<double, kMaxParams>;

// The host's values for "no change": 0.5 for the doubles, 0 (no) for the lightness switch, which
// hosts set as text (ParseSwitch below) and which is kept as the number that text parsed to.
HostValues DefaultHostValues();

// The function arguments the host's values stand for. Compared bit for bit: one table set
// per distinct argument set.
struct Settings {
  float hue;
  float sat;
  float bright;
  float cont;
  bool lightness;  // Tinctora's brightness="lightness"; always set for Tinctessa
};
bool operator==(const Settings& a, const Settings& b);
inline bool operator!=(const Settings& a, const Settings& b) { return !(a == b); }

Settings SettingsFor(Effect effect, const HostValues& values);

// One double to its argument: scale x + offset, rounded to whole multiples of 1 / steps, as a
// float. NaN stays NaN and values past the float range become infinities, which the core
// treats as it treats them from a script.
float MapToArgument(double x, double scale, double offset, double steps);

// The switch's kept number as yes or no, as a frei0r boolean reads: 0.5 or more is yes; NaN is no.
bool MapToBool(double x);

// The lightness switch as text. MLT hands a frei0r boolean the number its text starts with,
// so melt's lightness=true or yes would reach a boolean as 0, off; a string parameter gets the
// text itself. One grammar for every host: white space around the text (spaces, tabs, line
// breaks) is ignored; then either a word, in any letter case: yes, true, on, y or no, false,
// off, n (y / n are ffmpeg's); or a decimal number: an optional sign, then digits with an
// optional fraction (1, 0, 0.5, .75, +1, -2), yes when it is 0.5 or more, as for a frei0r
// boolean, judged on its digits however many there are. No exponent, hexadecimal, inf or nan.
// Returns 1 for yes, 0 for no; nullopt for any other text: the caller keeps the switch as it
// was and says so (RefusedSwitch).
std::optional<double> ParseSwitch(const char* text);

// The line that says `text` is no switch value, for stderr: the value shown cut to
// kShownSwitchBytes bytes (its length given when cut), with control characters, quotes,
// backslashes and bytes past ASCII written as escapes, so the line is one line and short.
constexpr size_t kShownSwitchBytes = 40;
std::string RefusedSwitch(const char* filter, const char* param, const char* text);

// The values a host set under the new names and under the former names, as one set: a
// former name counts only while the new name still holds its default, so an old project file
// keeps its grade and any other value set under the new name wins. Order-free: MLT's slice
// threads set the same values concurrently before each slice.
HostValues CombineFormer(const HostValues& named, const HostValues& former);

}  // namespace tinct::frei0r
