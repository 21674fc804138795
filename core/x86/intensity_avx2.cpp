// Intensity row kernels, built with the Avx2 instruction-set flags only.
#include "core/x86/isa_rows.h"
#include "core/x86/kernels.h"
#include "core/x86/vec_avx2.h"

namespace tinct::x86 {

// Hue codes read or computed in single precision: computing measured 0.8-1.0x of gathering on
// Zen 4, where gathers are fast; which wins elsewhere is measured on the machine
// (core/level_choice.h).
IntensityRows IntensityRowsAvx2() { return MakeIntensityRows<Avx2, kReadOrSingle>(); }

}  // namespace tinct::x86
