// What a frei0r host's parameter values mean to the colour core.
//
// frei0r parameters are doubles documented as [0, 1], 0.5 leaving the picture unchanged. Each
// maps linearly to a function's argument, unclamped (ffmpeg and melt pass any double), is
// rounded to a grid finer than any user sets, and reaches the core as a 32-bit float, as a
// script's number does. So x = (40 + 180) / 360 grades exactly as 'Tinctora(hue=40)', also
// after a host stored x with six significant digits.
#pragma once

#include <array>
#include <optional>

namespace tinct::frei0r {

enum class Model { kTinctora, kTinctessa, kTinctivo };

enum ParamIndex { kHue = 0, kSat = 1, kBright = 2, kCont = 3, kLightness = 4 };
constexpr int kMaxParams = 5;

// The values a host set, as it set them (index as ParamIndex).
using HostValues = std::array<double, kMaxParams>;

// The host's values for "no change": 0.5 for the doubles, false for the boolean.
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

Settings SettingsFor(Model model, const HostValues& values);

// One double to its argument: scale x + offset, rounded to whole multiples of 1 / steps, as a
// float. NaN stays NaN and values past the float range become infinities, which the core
// treats as it treats them from a script.
float MapToArgument(double x, double scale, double offset, double steps);

// frei0r's boolean: [0.5, 1] is true; NaN is false.
bool MapToBool(double x);

// The lightness switch as text. MLT hands a frei0r boolean the number its text starts with,
// so melt's lightness=true or yes would reach a boolean as 0, off; a string parameter gets the
// text itself. Words (any case): yes, true, on, y, 1 and no, false, off, n, 0 (y / n are
// ffmpeg's); else a number, [0.5, 1] being yes as for a frei0r boolean. Anything else is
// nullopt: the caller keeps the switch as it was and says so.
std::optional<double> ParseSwitch(const char* text);

// The values a host set under the new names and under the former names, as one set: a
// former name counts only while the new name still holds its default, so an old project file
// keeps its grade and any other value set under the new name wins. Order-free: MLT's slice
// threads set the same values concurrently before each slice.
HostValues CombineFormer(const HostValues& named, const HostValues& former);

}  // namespace tinct::frei0r
