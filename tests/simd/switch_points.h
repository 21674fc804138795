// The parameter space's switch points, per model: every bound where the path changes width,
// where a clamp starts to bite, where a computed form's proof starts or stops failing, the
// conversion's saturation, non-finite and extreme arguments, each with a neighbour one unit
// (1/512, one step of satFix, contFix or brightFix) to either side. Bounds are derived here
// from the formulas' own constants, not read from the guards they test; `wide` says which side
// of the 32-bit bound a point lies on, so that a guard moving shows. The exactness test runs
// every point over every colour; the fuzz corpus seeds are made from the same table.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/fixed_point.h"
#include "core/intensity.h"
#include "core/model.h"

namespace tinct::testing {

struct SwitchPoint {
  std::string name;
  Parameters params;  // hue, sat, bright, cont
  bool wide;          // takes the 64-bit scalar path
};

namespace switch_points {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kFull = kFullScale;
constexpr int64_t kFactorLimit = static_cast<int64_t>(kMaxFactor * 512);  // satFix, contFix 2^23
constexpr int64_t kBrightLimit = static_cast<int64_t>(kMaxBright * 512);  // brightFix 2^30
constexpr int64_t kSumMax = 765;                                          // r + g + b
constexpr int64_t kIntensityFactor = IntensityTransform::intensityFactor;

// A parameter exactly `fix` units of 1/512: the conversion gives back `fix`.
constexpr double Units(int64_t fix) { return static_cast<double>(fix) / 512; }

// Value: chr = (V S + 256) >> 9, V up to full scale, S up to satFix (a negative factor puts
// 255 satFix in every cell); V = contFix mx + brightFix before its clamp, mx up to 255.
constexpr int64_t kValueSatLast = (kInt32Max - 256) / kFull;
constexpr int64_t kValueNegativeSatLast = -(-kInt32Min / (255 * kFull));
// Lightness: chr = (2 L S + 256) >> 9; L = brightFix + (contFix l2 >> 1), l2 up to 510.
constexpr int64_t kLightnessSatLast = (kInt32Max - 256) / (2 * kFull);
constexpr int64_t kLightnessNegativeSatLast = -(-kInt32Min / (2 * 255 * kFull));
constexpr int64_t kLightnessContLast = kInt32Max / 510;
constexpr int64_t kLightnessNegativeContLast = -(-kInt32Min / 510);
// Intensity: (341 s contFix + 512) >> 10, s up to 765.
constexpr int64_t kIntensityContLast = (kInt32Max - 512) / (kIntensityFactor * kSumMax);
constexpr int64_t kIntensityNegativeContLast = -(-kInt32Min / (kIntensityFactor * kSumMax));
// The kernels' d x 2 satFix, d up to 255: where it left 32 bits before the factor was clamped.
constexpr int64_t kAmpProductLast = kInt32Max / (2 * 255);
// amp = clamp(satFix d): reaches full scale at d = 255 from here, at every d >= 1 from kFull.
constexpr int64_t kAmpFullAtLargestD = (kFull + 254) / 255;
// The intensity level at cont 1 before its clamp: at most this at bright 0.
constexpr int64_t kIntensityLevelTop = (kIntensityFactor * kSumMax * 512 + 512) >> 10;

static_assert(kValueSatLast == 16448 && kValueNegativeSatLast == -64);
static_assert(kLightnessSatLast == 8224 && kLightnessNegativeSatLast == -32);
static_assert(kIntensityContLast == 8232 && kAmpProductLast == 4210752);

// The 32-bit bounds above as one statement per model, to hold the guards to.
inline bool ExpectWide(Model model, const FixedParams& fx) {
  const int64_t sat = fx.satFix, cont = fx.contFix, bright = fx.brightFix;
  const auto outside = [](int64_t v) { return v < kInt32Min || v > kInt32Max; };
  switch (model) {
    case Model::kValue:
      return sat < kValueNegativeSatLast || sat > kValueSatLast || outside(cont * 255 + bright);
    case Model::kLightness:
      return sat < kLightnessNegativeSatLast || sat > kLightnessSatLast ||
             cont < kLightnessNegativeContLast || cont > kLightnessContLast;
    case Model::kIntensity:
      break;
  }
  return cont < kIntensityNegativeContLast || cont > kIntensityContLast;
}

// The smallest satFix at which the intensity model's thirds index leaves the table at cont 1,
// bright 0: above its end (Hi = i3 + 2 amp reaching index 1024) or below its start (Lo = i3 -
// 2 amp below 0). Over every colour's (r + g + b, d) as the transform computes them.
inline int64_t ThirdsClampFirst(bool above) {
  // d and r + g + b depend only on the channels' order statistics: each sorted triple once.
  std::vector<int> sumLo(256, 1 << 20), sumHi(256, -1);  // per d: the least and largest sum
  for (int mx = 0; mx < 256; ++mx)
    for (int mid = 0; mid <= mx; ++mid)
      for (int mn = 0; mn <= mid; ++mn) {
        const int s = mx + mid + mn;
        const int d = s >= 3 * mid ? (3 * mx - s) >> 1 : (s - 3 * mn) >> 1;
        sumLo[d] = std::min(sumLo[d], s);
        sumHi[d] = std::max(sumHi[d], s);
      }
  int64_t first = kFactorLimit + 1;
  for (int d = 1; d < 256; ++d) {
    if (sumHi[d] < 0) continue;
    const int64_t sum = above ? sumHi[d] : sumLo[d];
    const int64_t i3 = 3 * std::min(kFull, (kIntensityFactor * sum * 512 + 512) >> 10);
    // Above: i3 + 2 amp + 256 >= 1024 x 512. Below: i3 + 256 - 2 amp < 0.
    const int64_t twoAmp = above ? 1024 * 512 - 256 - i3 : i3 + 257;
    const int64_t amp = (twoAmp + 1) / 2;
    if (amp <= kFull) first = std::min(first, (amp + d - 1) / d);
  }
  return first;
}

// A point below and the point at a bound: name_last / name_first, `fix` the first.
inline void AddPair(std::vector<SwitchPoint>& out, const std::string& name, Parameters at,
                    double Parameters::*field, int64_t firstFix, const char* before,
                    const char* from) {
  Parameters p = at;
  p.*field = Units(firstFix - 1);
  out.push_back({name + "_" + before, p, false});
  p.*field = Units(firstFix);
  out.push_back({name + "_" + from, p, false});
}

}  // namespace switch_points

// Found by scanning satFix 0..16448 with the proof (QuotientsByArithmeticMatch): the
// single-precision quotients match the table up to satFix 10, then miss now and again (7121
// factors) up to 16226, and match from there on. The exactness test checks the proof at these.
constexpr int32_t kSingleQuotientsFirstMiss = 11;
constexpr int32_t kSingleQuotientsLastMiss = 16226;

inline std::vector<SwitchPoint> SwitchPoints(Model model) {
  using namespace switch_points;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kDoubleMax = std::numeric_limits<double>::max();
  constexpr double kFloatMax = std::numeric_limits<float>::max();
  constexpr double kSubnormal = std::numeric_limits<double>::denorm_min();
  constexpr double kHueKept = 15840;  // ReduceHue leaves |hue| up to 44 turns as it is
  const Parameters base{0, 1, 0, 1};
  std::vector<SwitchPoint> out;
  auto add = [&out](const std::string& name, Parameters p) { out.push_back({name, p, false}); };
  auto one = [&](const std::string& name, double Parameters::*field, double v) {
    Parameters p = base;
    p.*field = v;
    add(name, p);
  };
  auto pair = [&](const std::string& name, Parameters at, double Parameters::*field,
                  int64_t firstFix, const char* before,
                  const char* from) { AddPair(out, name, at, field, firstFix, before, from); };

  add("defaults", base);
  // Non-finite and extreme values of each argument alone, and of all four at once.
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
    one(n + "_double_max", a.field, kDoubleMax);
    one(n + "_minus_double_max", a.field, -kDoubleMax);
    one(n + "_float_max", a.field, kFloatMax);
    one(n + "_minus_zero", a.field, -0.0);
    one(n + "_subnormal", a.field, kSubnormal);
  }
  for (const auto& [name, v] : {std::pair<const char*, double>{"all_nan", kNaN},
                                {"all_inf", kInf},
                                {"all_minus_inf", -kInf},
                                {"all_float_max", kFloatMax},
                                {"all_minus_float_max", -kFloatMax}})
    add(name, Parameters{v, v, v, v});

  // The conversion: truncation to units of 1/512 and saturation at +-16384 (sat, cont) and
  // +-2^21 levels (bright).
  one("sat_below_one_unit", &Parameters::sat, std::nextafter(Units(1), 0.0));
  pair("sat", base, &Parameters::sat, 1, "zero", "one_unit");
  one("sat_minus_one_unit", &Parameters::sat, Units(-1));
  for (const auto& a : {args[1], args[3]}) {
    const std::string n = a.name;
    pair(n, base, a.field, kFactorLimit, "limit_less_one_unit", "limit");
    one(n + "_past_limit", a.field, std::nextafter(kMaxFactor, kInf));
    one(n + "_minus_limit", a.field, -kMaxFactor);
  }
  pair("bright", base, &Parameters::bright, kBrightLimit, "limit_less_one_unit", "limit");
  one("bright_past_limit", &Parameters::bright, std::nextafter(kMaxBright, kInf));
  pair("bright", base, &Parameters::bright, -kBrightLimit + 1, "minus_limit",
       "minus_limit_plus_one_unit");
  one("sat_1e10", &Parameters::sat, 1e10);  // a frei0r host's saturation of 1e10, say
  // The hue's reduction (hue_tables.cpp) starts past 44 turns.
  one("hue_kept_last", &Parameters::hue, kHueKept);
  one("hue_reduced_first", &Parameters::hue, std::nextafter(kHueKept, kInf));
  one("hue_minus_kept_last", &Parameters::hue, -kHueKept);
  one("hue_minus_reduced_first", &Parameters::hue, std::nextafter(-kHueKept, -kInf));

  // Level clamps (V, L, I) start to bite one unit of bright either side of 0 and of cont past 1;
  // every level is clamped from bright +-255 on. Saturation past 1 pushes the lower channels
  // (value, lightness) and d = 255's amplitude (intensity) past full scale.
  one("bright_one_unit", &Parameters::bright, Units(1));
  one("bright_minus_one_unit", &Parameters::bright, Units(-1));
  pair("bright", base, &Parameters::bright, kFull, "full_less_one_unit", "full");
  pair("bright", base, &Parameters::bright, -kFull + 1, "minus_full", "minus_full_plus_one_unit");
  one("cont_one_plus_one_unit", &Parameters::cont, Units(513));
  one("cont_minus_one_unit", &Parameters::cont, Units(-1));
  static_assert(kAmpFullAtLargestD == 512);  // sat 1, the defaults
  one("sat_one_plus_one_unit", &Parameters::sat, Units(kAmpFullAtLargestD + 1));
  one("sat_8225", &Parameters::sat, 8225);  // where the intensity kernels' lane overflow showed

  switch (model) {
    case Model::kValue:
      pair("sat", base, &Parameters::sat, kValueSatLast + 1, "last_narrow", "first_wide");
      one("sat_last_narrow_less_one_unit", &Parameters::sat, Units(kValueSatLast - 1));
      pair("sat", base, &Parameters::sat, kValueNegativeSatLast, "first_wide_negative",
           "last_narrow_negative");
      // V = contFix mx + brightFix: the edge at the limit of either argument.
      pair("cont_at_bright_limit", {0, 1, Units(kBrightLimit), 1}, &Parameters::cont,
           (kInt32Max - kBrightLimit) / 255 + 1, "last_narrow", "first_wide");
      pair("bright_at_cont_limit", {0, 1, 0, kMaxFactor}, &Parameters::bright,
           kInt32Max - 255 * kFactorLimit + 1, "last_narrow", "first_wide");
      pair("bright_at_minus_cont_limit", {0, 1, 0, -kMaxFactor}, &Parameters::bright,
           kInt32Min + 255 * kFactorLimit, "first_wide", "last_narrow");
      add("narrow_maxima",
          {359, Units(kValueSatLast), Units(kInt32Max - 255 * kFactorLimit), kMaxFactor});
      add("narrow_minima",
          {-359, Units(kValueNegativeSatLast), Units(kInt32Min + 255 * kFactorLimit), -kMaxFactor});
      pair("quotients_single", base, &Parameters::sat, kSingleQuotientsFirstMiss, "last_match",
           "first_miss");
      pair("quotients_single", base, &Parameters::sat, kSingleQuotientsLastMiss + 1, "last_miss",
           "match_from_here_on");
      break;
    case Model::kLightness:
      pair("sat", base, &Parameters::sat, kLightnessSatLast + 1, "last_narrow", "first_wide");
      pair("sat", base, &Parameters::sat, kLightnessNegativeSatLast, "first_wide_negative",
           "last_narrow_negative");
      pair("cont", base, &Parameters::cont, kLightnessContLast + 1, "last_narrow", "first_wide");
      pair("cont", base, &Parameters::cont, kLightnessNegativeContLast, "first_wide_negative",
           "last_narrow_negative");
      add("narrow_maxima",
          {359, Units(kLightnessSatLast), Units(kBrightLimit), Units(kLightnessContLast)});
      add("narrow_minima", {-359, Units(kLightnessNegativeSatLast), Units(-kBrightLimit),
                            Units(kLightnessNegativeContLast)});
      pair("quotients_single", base, &Parameters::sat, kSingleQuotientsFirstMiss, "last_match",
           "first_miss");
      break;
    case Model::kIntensity:
      pair("cont", base, &Parameters::cont, kIntensityContLast + 1, "last_narrow", "first_wide");
      pair("cont", base, &Parameters::cont, kIntensityNegativeContLast, "first_wide_negative",
           "last_narrow_negative");
      // The kernels clamp the factor to full scale before d x 2 satFix.
      pair("sat_factor", base, &Parameters::sat, kFull, "below_full", "full");
      one("sat_factor_past_full", &Parameters::sat, Units(kFull + 1));
      pair("sat_lane_product", base, &Parameters::sat, kAmpProductLast + 1, "last_in_32_bits",
           "first_past_32_bits");
      pair("bright_level", base, &Parameters::bright, kFull - kIntensityLevelTop + 1,
           "last_unclamped", "first_clamped");
      pair("sat_thirds_above_end", base, &Parameters::sat, ThirdsClampFirst(true), "last_inside",
           "first_outside");
      pair("sat_thirds_below_start", base, &Parameters::sat, ThirdsClampFirst(false), "last_inside",
           "first_outside");
      for (const auto& [name, sign] : {std::pair<const char*, int>{"maxima", 1}, {"minima", -1}}) {
        add(std::string("narrow_") + name,
            {359.0 * sign, kMaxFactor * sign, kMaxBright * sign, Units(kIntensityContLast) * sign});
      }
      add("narrow_bright_against_cont", {0, kMaxFactor, -kMaxBright, Units(kIntensityContLast)});
      add("narrow_cont_against_bright",
          {0, kMaxFactor, kMaxBright, Units(kIntensityNegativeContLast)});
      break;
  }
  for (SwitchPoint& p : out) p.wide = ExpectWide(model, ConvertParameters(p.params));
  return out;
}

}  // namespace tinct::testing
