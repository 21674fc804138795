// The deep frame loops on Sse41 float lanes (core/deep/frame_loops.h, around the model kernels),
// instantiated for this level.
#include "core/deep/frame_loops.h"
#include "core/deep/x86_rows.h"
#include "core/x86/float_lanes_sse41.h"

namespace tinct::x86 {
namespace {

using L = Sse41FloatLanes;
// No sample type runs fused on this level (core/deep/frame_loops.h): slower, as measured.
constexpr unsigned kFused = 0u;

}  // namespace

deep::DeepRows DeepRowsSse41() {
  return {deep::FrameLoops<L, true, kFused>::Planar, deep::FrameLoops<L, false, kFused>::Packed};
}

}  // namespace tinct::x86
