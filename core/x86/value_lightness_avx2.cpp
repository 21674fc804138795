// Value / lightness row kernels, built with the Avx2 instruction-set flags only.
#include "core/x86/vec_avx2.h"
#include "core/x86/kernels.h"

namespace tinct::x86 {

// The double-precision forms (four lanes per division) measured 10-38% slower than the gathers
// here; the single-precision ones 0-31% faster.
ValueLightnessRows ValueLightnessRowsAvx2() { return MakeValueLightnessRows<Avx2, kReadOrSingle>(); }

}  // namespace tinct::x86
