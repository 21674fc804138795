#include "core/hue_tables.h"

#include <cmath>

namespace tinct {

double ReduceHue(double hue) {
  if (!std::isfinite(hue)) return 0.0;
  // Stay at or above 43 turns so the double sums that build the table round exactly as they
  // would for the original angle (a 32-bit float hue this large has few fraction bits).
  constexpr double kKeepAbove = 15840.0;  // 44 x 360
  constexpr double kBase = 15480.0;       // 43 x 360
  if (std::fabs(hue) <= kKeepAbove) return hue;
  return std::copysign(kBase + std::fmod(std::fabs(hue), 360.0), hue);
}

int32_t RoundHalfAway(double x) {
  return x > 0 ? static_cast<int32_t>(x + 0.5) : static_cast<int32_t>(x - 0.5);
}

void BuildHueFromDiff(double hue, int firstRow, int rows, HueRow* table) {
  hue = ReduceHue(hue);
  const int32_t column0 = RoundHalfAway(hue);
  for (int i = 0; i < rows; ++i) {
    const double r = firstRow + i;
    table[i][0] = column0;
    // Product, quotient, then sum, in that order: the rounding of halves depends on it.
    for (int c = 1; c < 256; ++c) table[i][c] = RoundHalfAway((r * 60.0) / c + hue);
  }
}

void BuildHueSector(SectorTable& table) {
  for (int i = 0; i < 360; ++i) {
    const int s = i / 60;
    const int fraction = static_cast<int>((i * 0.016666666666666666 - s) * 512);
    table[i] = (s << 9) | fraction;
  }
}

}  // namespace tinct
