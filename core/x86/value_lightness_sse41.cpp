// Value / lightness row kernels, built with the Sse41 instruction-set flags only.
#include "core/x86/vec_sse41.h"
#include "core/x86/kernels.h"

namespace tinct::x86 {

ValueLightnessRows ValueLightnessRowsSse41() { return MakeValueLightnessRows<Sse41>(); }

}  // namespace tinct::x86
