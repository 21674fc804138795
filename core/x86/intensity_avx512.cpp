// Intensity row kernels, built with the Avx512 instruction-set flags only.
#include "core/x86/isa_rows.h"
#include "core/x86/kernels.h"
#include "core/x86/vec_avx512.h"

namespace tinct::x86 {

// Hue codes computed in single precision measured 1.1-1.7x faster than gathering them here;
// the double-precision form 0.8-1.0x, so it is not offered.
IntensityRows IntensityRowsAvx512() { return MakeIntensityRows<Avx512, kReadOrSingle>(); }

}  // namespace tinct::x86
