// Value / lightness row kernels, built with the Sse41 instruction-set flags only.
#include "core/x86/isa_rows.h"
#include "core/x86/kernels.h"
#include "core/x86/vec_sse41.h"

namespace tinct::x86 {

// Computing the hue codes and quotients measured 11-27% slower than reading them on this level
// (four lanes per division, and no gathers to save): it only reads.
ValueLightnessRows ValueLightnessRowsSse41() {
  return MakeValueLightnessRows<Sse41, kReadOnly, kReadOnly>();
}

}  // namespace tinct::x86
