// The row kernels' interface, the same on every processor: what they read, as plain data, and
// how a level's kernels are picked. The kernels themselves live in one folder per processor
// family (core/x86/), each file compiled alone with its own instruction-set flags; nothing here
// is inline code, so no code built for a wider instruction set can be shared with (and run by)
// the baseline.
#pragma once

#include <cstdint>

#include "core/fast_path/simd_level.h"
#include "core/frame_walk.h"

namespace tinct::fast_path {

// What computed hue codes need: the hue the table adds (ReduceHue), and a multiple of 60 at or
// below every angle a pixel's hue can round to, with its sector (HueAnglesOf).
struct HueAngles {
  double hue;
  int32_t base;
  int32_t baseSector;  // (base / 60) mod 6
};

struct ValueLightnessArgs {
  const uint16_t* hueCode;     // [r + 256][c]: sector code of the hue, see derived_tables.h
  const int32_t* satQuotient;  // [n][k]
  int32_t brightFix;
  int32_t contFix;
  HueAngles angles;  // for hue codes by arithmetic
  int32_t satFix;    // for quotients by arithmetic
};

struct IntensityArgs {
  const uint16_t* hueCode;  // [row][d]
  int32_t satFix;
  int32_t brightFix;
  int32_t intensityScale;  // 341 x contFix, modulo 2^32
  HueAngles angles;        // for hue codes by arithmetic
};

// How a kernel gets the hue code (or saturation quotient) of a pixel: read from the table, or
// computed with the table's own double-precision steps, or with the same steps in single
// precision (cheaper). An instance takes a computed one only where it gave its own table's
// value in every cell a pixel reaches.
enum CellSource : int { kRead = 0, kInDouble = 1, kInSingle = 2 };
constexpr int kCellSources = 3;

// What the kernels compute instead of a table read, one table row at a time, for that
// comparison: codes[c] of hue-code row `diff` for c = |diff|..255, and cells[k] of quotient
// row n for k = n..255 (the cells a pixel reaches; the others are left as they were).
using HueCodeRow = void (*)(const HueAngles& angles, int diff, int32_t* codes);
using QuotientRow = void (*)(int32_t satFix, int n, int32_t* cells);

// One row of `pixels` whole pixels read from src and written to dst, which is src itself (in
// place) or does not overlap it; alpha comes from src; bytes past the last pixel are untouched.
using ValueLightnessRow = void (*)(const ValueLightnessArgs&, const uint8_t* src, uint8_t* dst,
                                   int pixels);
using IntensityRow = void (*)(const IntensityArgs&, const uint8_t* src, uint8_t* dst, int pixels);
// The same on one row of three planes (PlanarRow: red, green, blue, each read and written in
// place or apart).
using ValueLightnessPlanarRow = void (*)(const ValueLightnessArgs&, const PlanarRow& row,
                                         int pixels);
using IntensityPlanarRow = void (*)(const IntensityArgs&, const PlanarRow& row, int pixels);

// The pixel layouts the row kernels take: RGB24 (blue, green, red), BGRA (RGB32), RGBA.
enum PixelLayout : int { kRgb24 = 0, kBgra = 1, kRgba = 2 };
constexpr int kPixelLayouts = 3;

// The kernels' layout for a frame, or -1 where only the scalar path takes it (other steps,
// 3-byte pixels red first).
constexpr int KernelLayout(int pixelStep, ChannelOrder order) {
  if (pixelStep == 4) return order == ChannelOrder::kRgb ? kRgba : kBgra;
  return pixelStep == 3 && order == ChannelOrder::kBgr ? kRgb24 : -1;
}

// Indexes [h] and [q]: how the kernel gets the hue code and the saturation quotient (kRead,
// kInDouble, kInSingle); last index the PixelLayout. hueCodes and satQuotients are indexed by
// [h] and [q] too. A level offers only the ways measured faster than reading on it
// (core/x86/value_lightness_*.cpp); the other entries are null.
struct ValueLightnessRows {
  ValueLightnessRow value[kCellSources][kCellSources][kPixelLayouts];      // [h][q][layout]
  ValueLightnessRow lightness[kCellSources][kCellSources][kPixelLayouts];  // [h][q][layout]
  ValueLightnessPlanarRow valuePlanar[kCellSources][kCellSources];         // [h][q]
  ValueLightnessPlanarRow lightnessPlanar[kCellSources][kCellSources];     // [h][q]
  HueCodeRow hueCodes[kCellSources];
  QuotientRow satQuotients[kCellSources];
};
// Index [h]: how the kernel gets the hue code, as above; last index the PixelLayout.
struct IntensityRows {
  IntensityRow rows[kCellSources][kPixelLayouts];
  IntensityPlanarRow planar[kCellSources];
  HueCodeRow hueCodes[kCellSources];
};

// Kernels of one level; all null for the scalar level or a level not compiled in.
ValueLightnessRows SelectValueLightnessRows(SimdLevel level);
IntensityRows SelectIntensityRows(SimdLevel level);

}  // namespace tinct::fast_path
