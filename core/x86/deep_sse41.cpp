// The deep rows and frame loops on Sse41 float lanes: the model kernels' template and the frame
// loops' (core/deep/frame_loops.h), instantiated for this level.
#include "core/deep/frame_loops.h"
#include "core/deep/model_kernels.h"
#include "core/deep/x86_rows.h"
#include "core/x86/float_lanes_sse41.h"

namespace tinct::x86 {
namespace {

using L = Sse41FloatLanes;
// No sample type runs fused on this level (core/deep/frame_loops.h): slower, as measured.
constexpr unsigned kFused = 0u;

template <bool kLightness>
void ValueLightnessRows(const deep::KernelArguments& a, float* r, float* g, float* b, int n) {
  for (int i = 0; i < n; i += L::kLanes)
    deep::ModelKernels<L>::ValueLightness(a, kLightness, r + i, g + i, b + i);
}

void IntensityRows(const deep::KernelArguments& a, float* r, float* g, float* b, int n) {
  for (int i = 0; i < n; i += L::kLanes) deep::ModelKernels<L>::Intensity(a, r + i, g + i, b + i);
}

}  // namespace

deep::DeepRows DeepRowsSse41() {
  return {L::kLanes,
          ValueLightnessRows<false>,
          ValueLightnessRows<true>,
          IntensityRows,
          deep::FrameLoops<L, true, kFused>::Planar,
          deep::FrameLoops<L, false, kFused>::Packed};
}

}  // namespace tinct::x86
