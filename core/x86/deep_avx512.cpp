// The deep frame loops on Avx512 float lanes (core/deep/frame_loops.h, around the model kernels),
// instantiated for this level.
#include "core/deep/frame_loops.h"
#include "core/deep/x86_rows.h"
#include "core/x86/float_lanes_avx512.h"

namespace tinct::x86 {
namespace {

using L = Avx512FloatLanes;
// Float rows run fused here: 1.2-1.25x on Zen 4 (planar RGBS, bench/deep_bench.cpp); the
// integer and half rows are faster through float blocks.
constexpr unsigned kFused = 1u << static_cast<int>(deep::Sample::kFloat);

}  // namespace

deep::DeepRows DeepRowsAvx512() {
  return {deep::FrameLoops<L, true, kFused>::Planar, deep::FrameLoops<L, false, kFused>::Packed};
}

}  // namespace tinct::x86
