// Value / lightness row kernels, built with the Avx2 instruction-set flags only.
#include "core/x86/vec_avx2.h"
#include "core/x86/kernels.h"
#include "core/x86/isa_rows.h"

namespace tinct::x86 {

// Quotients computed in single precision with hue codes read measured 1.09-1.28x faster than
// reading both, and faster than computing both (0.94-1.43x) in 7 of 8 frame, format and
// transform cases: eight lanes per division pay for one gather, not two. The double-precision
// forms (four lanes per division) measured slower than the gathers.
ValueLightnessRows ValueLightnessRowsAvx2() {
  return MakeValueLightnessRows<Avx2, kReadOnly, kReadOrSingle>();
}

}  // namespace tinct::x86
