// The deep rows on Avx512 float lanes: the model kernels' template, instantiated for this level.
#include "core/deep/model_kernels.h"
#include "core/deep/x86_rows.h"
#include "core/x86/float_lanes_avx512.h"

namespace tinct::x86 {
namespace {

using L = Avx512FloatLanes;

template <bool kLightness>
void ValueLightnessRows(const deep::KernelArguments& a, float* r, float* g, float* b, int n) {
  for (int i = 0; i < n; i += L::kLanes)
    deep::ModelKernels<L>::ValueLightness(a, kLightness, r + i, g + i, b + i);
}

void IntensityRows(const deep::KernelArguments& a, float* r, float* g, float* b, int n) {
  for (int i = 0; i < n; i += L::kLanes) deep::ModelKernels<L>::Intensity(a, r + i, g + i, b + i);
}

}  // namespace

deep::DeepRows DeepRowsAvx512() {
  return {L::kLanes, ValueLightnessRows<false>, ValueLightnessRows<true>, IntensityRows};
}

}  // namespace tinct::x86
