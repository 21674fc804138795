// The scalar level, and the choice among the levels compiled in.
#include "core/deep/deep_transform.h"
#include "core/deep/frame_loops.h"
#include "core/deep/model_kernels.h"
#include "core/deep/scalar_lanes.h"
#include "core/deep/x86_rows.h"

namespace tinct::deep {
namespace {

// No sample type runs fused on this level (core/deep/frame_loops.h): slower, as measured.
constexpr unsigned kFused = 0u;

template <class L, bool kLightness>
void ValueLightnessRows(const KernelArguments& a, float* r, float* g, float* b, int n) {
  for (int i = 0; i < n; i += L::kLanes)
    ModelKernels<L>::ValueLightness(a, kLightness, r + i, g + i, b + i);
}

template <class L>
void IntensityRows(const KernelArguments& a, float* r, float* g, float* b, int n) {
  for (int i = 0; i < n; i += L::kLanes) ModelKernels<L>::Intensity(a, r + i, g + i, b + i);
}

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
  return {ScalarLanes::kLanes,
          ValueLightnessRows<ScalarLanes, false>,
          ValueLightnessRows<ScalarLanes, true>,
          IntensityRows<ScalarLanes>,
          FrameLoops<ScalarLanes, false, kFused>::Planar,
          FrameLoops<ScalarLanes, false, kFused>::Packed};
}

}  // namespace tinct::deep
