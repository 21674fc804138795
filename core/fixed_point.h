// Fixed point and the script's parameters: per-pixel work is 32-bit integer arithmetic on levels
// scaled by 512; the parameters are converted to that scale once per instance.
#pragma once

#include <cstdint>

namespace tinct {

constexpr int32_t kFixOne = 512;           // 1.0 for factors; one level for levels
constexpr int32_t kFullScale = 255 * 512;  // 130560, a full-scale channel

// Limits the parameter conversion saturates to. Wide enough for any real grade, narrow
// enough that every table entry (up to 255 x satFix) still fits in 32 bits.
constexpr double kMaxFactor = 16384.0;    // |sat|, |cont|
constexpr double kMaxBright = 2097152.0;  // |bright| in levels (2^21, brightFix up to 2^30)

// Script arguments, widened to double.
struct Parameters {
  double hue = 0.0;
  double sat = 1.0;
  double bright = 0.0;
  double cont = 1.0;
};

// The three numeric arguments in parameter fixed point (512 = x1, or one level).
struct FixedParams {
  int32_t satFix;
  int32_t brightFix;
  int32_t contFix;
};

// trunc(value x 512) toward zero, value first clamped to +-limit; NaN gives fallback.
int32_t ToFixed(double value, double limit, double fallback);
FixedParams ConvertParameters(const Parameters& p);

template <class Int>
constexpr Int Clamp(Int v, Int lo, Int hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// A fixed-point value that already carries its rounding term, back to a level 0..255.
template <class Int>
constexpr uint8_t ToLevel(Int v) {
  return static_cast<uint8_t>(Clamp<Int>(v >> 9, 0, 255));
}

}  // namespace tinct
