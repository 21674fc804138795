// The scalar level, and the choice among the levels compiled in.
#include "core/deep/deep_transform.h"
#include "core/deep/frame_loops.h"
#include "core/deep/scalar_lanes.h"
#include "core/deep/x86_rows.h"

namespace tinct::deep {
namespace {

// No sample type runs fused on this level (core/deep/frame_loops.h): slower, as measured.
constexpr unsigned kFused = 0u;

}  // namespace

DeepRows SelectDeepRows(SimdLevel level) {
#if defined(TINCT_X86_SIMD)
  switch (level) {
    case SimdLevel::kAvx512:
      return x86::DeepRowsAvx512();
    case SimdLevel::kAvx2:
      return x86::DeepRowsAvx2();
    case SimdLevel::kSse41:
      return x86::DeepRowsSse41();
    case SimdLevel::kScalar:
      break;
  }
#else
  (void)level;
#endif
  return {FrameLoops<ScalarLanes, false, kFused>::Planar,
          FrameLoops<ScalarLanes, false, kFused>::Packed};
}

}  // namespace tinct::deep
