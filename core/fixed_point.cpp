/*
 * Converts saturation, brightness and contrast to 512ths, using limits that keep the integer cast
 * in range; hue is not converted here.
 */
#include "core/fixed_point.h"

#include <cmath>

namespace tinct {

int32_t ToFixed(double value, double limit, double fallback) {
  // NaN fails both comparisons below, so unreplaced it would reach the cast, where it is
  // undefined.
  if (std::isnan(value)) value = fallback;
  if (value > limit) value = limit;
  if (value < -limit) value = -limit;
  return static_cast<int32_t>(value * 512.0);  // truncates toward zero
}

FixedParams ConvertParameters(const Parameters& p) {
  return FixedParams{ToFixed(p.sat, kMaxFactor, 1.0), ToFixed(p.bright, kMaxBright, 0.0),
                     ToFixed(p.cont, kMaxFactor, 1.0)};
}

}  // namespace tinct
