// Which fast-path levels this CPU has: tests of a level it lacks skip.
#pragma once

#include "core/fast_path/simd_level.h"

namespace tinct::testing {

inline bool CpuHas(SimdLevel level) {
  return static_cast<int>(BestSupportedSimdLevel()) >= static_cast<int>(level);
}

}  // namespace tinct::testing
