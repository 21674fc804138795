// Value / lightness row kernels, built with the Avx512 instruction-set flags only.
#include "core/x86/isa_rows.h"
#include "core/x86/kernels.h"
#include "core/x86/vec_avx512.h"

namespace tinct::x86 {

// Computing both hue codes and quotients in single precision measured 1.4-2.6x faster than
// reading both here; the double-precision forms stay offered for instances single precision
// misses.
ValueLightnessRows ValueLightnessRowsAvx512() {
  return MakeValueLightnessRows<Avx512, kEveryWay, kEveryWay>();
}

}  // namespace tinct::x86
