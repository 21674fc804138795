// Intensity row kernels, built with the Avx2 instruction-set flags only.
#include "core/x86/vec_avx2.h"
#include "core/x86/kernels.h"

namespace tinct::x86 {

IntensityRows IntensityRowsAvx2() { return MakeIntensityRows<Avx2>(); }

}  // namespace tinct::x86
