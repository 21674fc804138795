// What each x86 kernel file hands out: the row kernels of its instruction set (defined only
// where compiled in). Only the level selection (core/fast_path/row_kernels.cpp) calls these.
#pragma once

#include "core/fast_path/row_kernels.h"

namespace tinct::x86 {

fast_path::ValueLightnessRows ValueLightnessRowsSse41();
fast_path::ValueLightnessRows ValueLightnessRowsAvx2();
fast_path::ValueLightnessRows ValueLightnessRowsAvx512();
fast_path::IntensityRows IntensityRowsSse41();
fast_path::IntensityRows IntensityRowsAvx2();
fast_path::IntensityRows IntensityRowsAvx512();

}  // namespace tinct::x86
