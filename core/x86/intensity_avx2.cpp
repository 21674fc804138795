// Intensity row kernels, built with the Avx2 instruction-set flags only.
#include "core/x86/vec_avx2.h"
#include "core/x86/kernels.h"
#include "core/x86/isa_rows.h"

namespace tinct::x86 {

// Hue codes computed measured 0.8-1.0x of gathering them here: it reads.
IntensityRows IntensityRowsAvx2() { return MakeIntensityRows<Avx2, kReadOnly>(); }

}  // namespace tinct::x86
