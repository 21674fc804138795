// The hue tables every model builds once per instance, in double precision: the rotated hue of
// a channel difference over the chroma, and the sector code of a whole degree.
#pragma once

#include <array>
#include <cstdint>

namespace tinct {

// Hue brought into a range whose table entries cannot overflow, without changing any pixel:
// hues whole turns apart give the same pixels when both are at least 60 or both at most -60
// (the rounding of r x 60 / c + hue comes before the turn is taken off), and the reduced hue
// keeps the sign and stays beyond 15480. Non-finite hue acts as 0.
double ReduceHue(double hue);

// Round half away from zero, as the hue table is built.
int32_t RoundHalfAway(double x);

// Non-negative remainder of h modulo 360.
inline int32_t NormaliseHue(int32_t h) {
  if (h >= 360) h %= 360;
  if (h < 0) h += 360 * ((-1 - h) / 360 + 1);
  return h;
}

// Table rows are std::array so that checked builds (_GLIBCXX_ASSERTIONS) catch any read
// outside a table, even one that would stay inside the owning object.
using HueRow = std::array<int32_t, 256>;
using SectorTable = std::array<int32_t, 360>;

// One row of hueFromDiff per channel difference r in [firstRow, firstRow + rows), 256 chroma
// columns: the hue, in whole degrees, of a colour r/c of the way across a sector, rotated.
void BuildHueFromDiff(double hue, int firstRow, int rows, HueRow* table);

// hueSector[i] = (sector << 9) | fraction-in-512ths for whole degrees 0..359.
void BuildHueSector(SectorTable& table);

}  // namespace tinct
