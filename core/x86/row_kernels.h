// What the instruction-set row kernels read, as plain data, and their entry points. Each kernel
// file is compiled alone with its own instruction-set flags; nothing here is inline code, so no
// code built for a wider instruction set can be shared with (and run by) the baseline.
#pragma once

#include <cstdint>

#include "core/simd.h"

namespace tinct::x86 {

struct ValueLightnessArgs {
  const uint16_t* hueCode;     // [r + 256][c]: sector code of the hue, see derived_tables.h
  const int32_t* satQuotient;  // [n][k]
  int32_t brightFix;
  int32_t contFix;
};

struct IntensityArgs {
  const uint16_t* hueCode;  // [row][d]
  int32_t satFix;
  int32_t brightFix;
  int32_t intensityScale;   // 341 x contFix, modulo 2^32
};

// One row of `pixels` whole pixels, in place; alpha and bytes past the last pixel untouched.
using ValueLightnessRow = void (*)(const ValueLightnessArgs&, uint8_t* row, int pixels);
using IntensityRow = void (*)(const IntensityArgs&, uint8_t* row, int pixels);

// Index 0: RGB24, 1: RGB32.
struct ValueLightnessRows {
  ValueLightnessRow value[2];
  ValueLightnessRow lightness[2];
};
struct IntensityRows {
  IntensityRow rows[2];
};

// Kernels of one level; all null for the scalar level or a level not compiled in.
ValueLightnessRows SelectValueLightnessRows(SimdLevel level);
IntensityRows SelectIntensityRows(SimdLevel level);

// Per instruction set (defined only where compiled in).
ValueLightnessRows ValueLightnessRowsSse41();
ValueLightnessRows ValueLightnessRowsAvx2();
ValueLightnessRows ValueLightnessRowsAvx512();
IntensityRows IntensityRowsSse41();
IntensityRows IntensityRowsAvx2();
IntensityRows IntensityRowsAvx512();

}  // namespace tinct::x86
