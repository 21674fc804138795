// Tables the fast paths read instead of the reference tables, derived from them once per
// instance, and the checks that the shortcuts the fast paths take are exact for these tables.
#pragma once

#include <array>
#include <cstdint>

#include "core/fast_path/row_kernels.h"
#include "core/hue_tables.h"

namespace tinct::fast_path {

// codes[i * 256 + c] = hueSector[NormaliseHue(hueFromDiff[i][c])] for table row i (channel
// difference r = firstRow + i): one lookup instead of a lookup, a normalisation and a second
// lookup. Only cells with |r| <= c are filled, the only ones a pixel reaches (the difference of
// two channels never exceeds the chroma; the all-colours tests read every reachable cell); the
// rest hold 0. Codes fit in 16 bits (at most 5 << 9 | 511); one spare entry at the end lets a
// 4-byte gather read the last code.
void BuildHueCodes(const HueRow* hueFromDiff, int firstRow, int rows, const SectorTable& hueSector,
                   uint16_t* codes);

// True when adding sixty degrees to any angle adds one sector (mod 6) and keeps the fraction,
// so a rotation by whole sectors can be applied to the code instead of the angle.
bool SectorsStepBySixty(const SectorTable& hueSector);

// True when thirds[i] == ((i + 1) * 21846) >> 16 for every i, the fast paths' multiply.
bool ThirdsByProduct(const std::array<int32_t, 1024>& thirds);

// The angles of a model's hue codes lie within about a degree of hue + lowest .. hue + lowest +
// 120 (value, lightness: lowest -60; intensity: 0, and +60 at most): a base below them all.
HueAngles HueAnglesOf(double hue, int lowest);

// True when the kernels' arithmetic gives hueSector[NormaliseHue(hueFromDiff[i][c])] in every
// cell a pixel reaches (|r| <= c), so they need not read the codes.
bool HueCodesByArithmeticMatch(HueCodeRow arithmetic, const HueAngles& angles,
                               const HueRow* hueFromDiff, int firstRow, int rows,
                               const SectorTable& hueSector);

// True when the kernels' arithmetic gives satQuotient[n][k] in every cell a pixel reaches
// (n <= k).
bool QuotientsByArithmeticMatch(QuotientRow arithmetic, int32_t satFix,
                                const std::array<HueRow, 256>& satQuotient);

}  // namespace tinct::fast_path
