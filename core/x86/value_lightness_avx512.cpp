// Value / lightness row kernels, built with the Avx512 instruction-set flags only.
#include "core/x86/vec_avx512.h"
#include "core/x86/kernels.h"

namespace tinct::x86 {

// Both computed forms measured faster than the gathers here (single precision 1.5-2.8x, double
// 1.0-1.5x).
ValueLightnessRows ValueLightnessRowsAvx512() { return MakeValueLightnessRows<Avx512, kEveryWay>(); }

}  // namespace tinct::x86
