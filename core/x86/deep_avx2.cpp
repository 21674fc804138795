// The deep frame loops on Avx2 float lanes (core/deep/frame_loops.h, around the model kernels),
// instantiated for this level.
#include <cpuid.h>

#include "core/deep/frame_loops.h"
#include "core/deep/x86_rows.h"
#include "core/x86/float_lanes_avx2.h"

namespace tinct::x86 {
namespace {

using L = Avx2FloatLanes;
// No sample type runs fused on this level (core/deep/frame_loops.h): slower, as measured.
constexpr unsigned kFused = 0u;

// The F16C bit, asked of cpuid: clang 14's __builtin_cpu_supports knows no "f16c". The level
// is only chosen where the OS saves the AVX registers, which F16C needs too.
bool HasF16c() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_F16C) != 0;
}

}  // namespace

deep::DeepRows DeepRowsAvx2() {
  return {HasF16c() ? DeepPlanarAvx2F16c : deep::FrameLoops<L, false, kFused>::Planar,
          deep::FrameLoops<L, false, kFused>::Packed};
}

}  // namespace tinct::x86
