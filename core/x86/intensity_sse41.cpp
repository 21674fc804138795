// Intensity row kernels, built with the Sse41 instruction-set flags only.
#include "core/x86/isa_rows.h"
#include "core/x86/kernels.h"
#include "core/x86/vec_sse41.h"

namespace tinct::x86 {

IntensityRows IntensityRowsSse41() { return MakeIntensityRows<Sse41, kReadOnly>(); }

}  // namespace tinct::x86
