// Picks the row kernels of one instruction-set level. Baseline flags: this file only hands out
// pointers, it runs none of the wider code.
#include "core/x86/row_kernels.h"

namespace tinct::x86 {

ValueLightnessRows SelectValueLightnessRows(SimdLevel level) {
  switch (level) {
#if defined(TINCT_X86_SIMD)
    case SimdLevel::kSse41: return ValueLightnessRowsSse41();
    case SimdLevel::kAvx2: return ValueLightnessRowsAvx2();
    case SimdLevel::kAvx512: return ValueLightnessRowsAvx512();
#endif
    default: return ValueLightnessRows{};
  }
}

IntensityRows SelectIntensityRows(SimdLevel level) {
  switch (level) {
#if defined(TINCT_X86_SIMD)
    case SimdLevel::kSse41: return IntensityRowsSse41();
    case SimdLevel::kAvx2: return IntensityRowsAvx2();
    case SimdLevel::kAvx512: return IntensityRowsAvx512();
#endif
    default: return IntensityRows{};
  }
}

}  // namespace tinct::x86
