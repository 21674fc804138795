// The deep kernels' parameter switch points: where the argument conversion saturates or falls
// back (NaN, infinities, the +-16384 factor and +-2^21 level limits), where the hue's sixths
// cross a sector (multiples of 60 degrees, and one double or one float step either side), the
// whole turn a hue just below 360 rounds to, signed zeros and tiny values, and all four
// arguments extreme at once; with a few everyday grades. `allColours` marks the points the
// exactness test sweeps over every colour (elsewhere random pixels).
#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/fixed_point.h"

namespace tinct::deep_testing {

struct DeepPoint {
  std::string name;
  Parameters params;  // hue, sat, bright, cont
  bool allColours;
};

inline std::string Decimal(double v) {
  std::string s = std::to_string(static_cast<long long>(v));
  return s[0] == '-' ? "minus_" + s.substr(1) : s;
}

inline std::vector<DeepPoint> DeepSwitchPoints() {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kSub = std::numeric_limits<double>::denorm_min();
  const Parameters base{0, 1, 0, 1};
  std::vector<DeepPoint> out;
  auto add = [&out](const std::string& name, Parameters p, bool all = false) {
    out.push_back({name, p, all});
  };
  auto one = [&](const std::string& name, double Parameters::*field, double v, bool all = false) {
    Parameters p = base;
    p.*field = v;
    add(name, p, all);
  };
  add("defaults", base, true);
  add("combined", {30, 1.25, -10, 1.2}, true);
  add("everyday", {-75, 1.4, -12, 1.15});
  add("negative_sat", {40, -0.5, 10, 1}, true);

  const struct {
    const char* name;
    double Parameters::*field;
  } args[] = {{"hue", &Parameters::hue},
              {"sat", &Parameters::sat},
              {"bright", &Parameters::bright},
              {"cont", &Parameters::cont}};
  for (const auto& a : args) {
    const std::string n = a.name;
    one(n + "_nan", a.field, kNaN);
    one(n + "_inf", a.field, kInf);
    one(n + "_minus_inf", a.field, -kInf);
    one(n + "_1e30", a.field, 1e30);
    one(n + "_minus_1e30", a.field, -1e30);
    one(n + "_minus_zero", a.field, -0.0);
    one(n + "_tiny", a.field, 1e-30);
    one(n + "_minus_tiny", a.field, -1e-30);
    one(n + "_subnormal", a.field, kSub);
    one(n + "_minus_subnormal", a.field, -kSub);
  }

  // Hue: each sector edge, exactly, one double step and one float step of sixths either side.
  for (int k = -1; k <= 6; ++k) {
    if (k == 0) continue;
    const double h = 60.0 * k;
    const std::string n = "hue_" + Decimal(h);
    one(n, &Parameters::hue, h);
    one(n + "_less", &Parameters::hue, std::nextafter(h, -kInf));
    one(n + "_more", &Parameters::hue, std::nextafter(h, kInf));
    const float sixths = static_cast<float>(k);
    one(n + "_float_step_less", &Parameters::hue, 60.0 * std::nextafter(sixths, -1e9f), k == 1);
    one(n + "_float_step_more", &Parameters::hue, 60.0 * std::nextafter(sixths, 1e9f));
  }
  one("hue_359_99999", &Parameters::hue, 359.99999);
  one("hue_720", &Parameters::hue, 720);
  one("hue_minus_720_5", &Parameters::hue, -720.5);

  // Saturation: zero, the sign, the factor limit and past it.
  for (const auto& [name, v] : {std::pair<const char*, double>{"sat_0", 0.0},
                                {"sat_minus_1e_7", -1e-7},
                                {"sat_half", 0.5},
                                {"sat_1_plus_float_step", 1.0 + 1.0 / (1 << 23)},
                                {"sat_2", 2.0},
                                {"sat_minus_1", -1.0},
                                {"sat_16384", kMaxFactor},
                                {"sat_past_16384", std::nextafter(kMaxFactor, kInf)},
                                {"sat_minus_16384", -kMaxFactor},
                                {"sat_minus_past_16384", std::nextafter(-kMaxFactor, -kInf)}})
    one(name, &Parameters::sat, v);

  // Brightness: one full scale either way (every level clamped from there), the level limit.
  for (const auto& [name, v] : {std::pair<const char*, double>{"bright_255", 255.0},
                                {"bright_minus_255", -255.0},
                                {"bright_255_less", std::nextafter(255.0, 0.0)},
                                {"bright_minus_255_less", std::nextafter(-255.0, 0.0)},
                                {"bright_half_level", 0.5},
                                {"bright_2p21", kMaxBright},
                                {"bright_past_2p21", std::nextafter(kMaxBright, kInf)},
                                {"bright_minus_2p21", -kMaxBright},
                                {"bright_minus_past_2p21", std::nextafter(-kMaxBright, -kInf)}})
    one(name, &Parameters::bright, v);

  // Contrast: zero, negative, the limit and past it.
  for (const auto& [name, v] : {std::pair<const char*, double>{"cont_0", 0.0},
                                {"cont_minus_1", -1.0},
                                {"cont_half", 0.5},
                                {"cont_2", 2.0},
                                {"cont_16384", kMaxFactor},
                                {"cont_past_16384", std::nextafter(kMaxFactor, kInf)},
                                {"cont_minus_16384", -kMaxFactor},
                                {"cont_minus_past_16384", std::nextafter(-kMaxFactor, -kInf)}})
    one(name, &Parameters::cont, v);

  // All four at once.
  for (const auto& [name, v] : {std::pair<const char*, double>{"all_nan", kNaN},
                                {"all_inf", kInf},
                                {"all_minus_inf", -kInf},
                                {"all_1e30", 1e30},
                                {"all_minus_1e30", -1e30},
                                {"all_minus_zero", -0.0}})
    add(name, Parameters{v, v, v, v});
  add("all_limits", {359.99999, kMaxFactor, kMaxBright, kMaxFactor}, true);
  add("all_minus_limits", {-359.99999, -kMaxFactor, -kMaxBright, -kMaxFactor}, true);
  add("limits_bright_against_cont", {300, kMaxFactor, -kMaxBright, kMaxFactor});
  add("limits_cont_against_bright", {60, -kMaxFactor, kMaxBright, -kMaxFactor});
  add("limits_sat_and_cont_past", {1e30, 1e30, -255, 1e30});
  return out;
}

}  // namespace tinct::deep_testing
