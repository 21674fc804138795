// Picks the row kernels of one instruction-set level: the one place the portable core reaches
// the processor-specific folders. Baseline flags: this file only hands out pointers, it runs
// none of the wider code.
#include "core/fast_path/row_kernels.h"

#if defined(TINCT_X86_SIMD)
#include "core/x86/isa_rows.h"
#endif

namespace tinct::fast_path {

ValueLightnessRows SelectValueLightnessRows(SimdLevel level) {
  switch (level) {
#if defined(TINCT_X86_SIMD)
    case SimdLevel::kSse41:
      return x86::ValueLightnessRowsSse41();
    case SimdLevel::kAvx2:
      return x86::ValueLightnessRowsAvx2();
    case SimdLevel::kAvx512:
      return x86::ValueLightnessRowsAvx512();
#endif
    default:
      return ValueLightnessRows{};
  }
}

IntensityRows SelectIntensityRows(SimdLevel level) {
  switch (level) {
#if defined(TINCT_X86_SIMD)
    case SimdLevel::kSse41:
      return x86::IntensityRowsSse41();
    case SimdLevel::kAvx2:
      return x86::IntensityRowsAvx2();
    case SimdLevel::kAvx512:
      return x86::IntensityRowsAvx512();
#endif
    default:
      return IntensityRows{};
  }
}

}  // namespace tinct::fast_path
