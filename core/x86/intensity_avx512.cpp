// Intensity row kernels, built with the Avx512 instruction-set flags only.
#include "core/x86/vec_avx512.h"
#include "core/x86/kernels.h"

namespace tinct::x86 {

IntensityRows IntensityRowsAvx512() { return MakeIntensityRows<Avx512>(); }

}  // namespace tinct::x86
