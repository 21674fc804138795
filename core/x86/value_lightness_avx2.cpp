// Value / lightness row kernels, built with the Avx2 instruction-set flags only.
#include "core/x86/vec_avx2.h"
#include "core/x86/kernels.h"

namespace tinct::x86 {

ValueLightnessRows ValueLightnessRowsAvx2() { return MakeValueLightnessRows<Avx2>(); }

}  // namespace tinct::x86
