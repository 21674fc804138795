// The AVX2 level's planar frame loops with F16C's half conversions, built apart (with -mf16c)
// and taken only where the processor reports F16C (core/x86/deep_avx2.cpp checks).
#include "core/deep/frame_loops.h"
#include "core/deep/x86_rows.h"
#include "core/x86/float_lanes_avx2.h"

namespace tinct::x86 {

// No sample type runs fused on this level (core/deep/frame_loops.h): slower, as measured.
constexpr unsigned kFused = 0u;

void DeepPlanarAvx2F16c(const deep::KernelArguments& a, Model model, deep::Sample sample,
                        const deep::PlanarFrame& fr) {
  deep::FrameLoops<Avx2FloatLanes, true, kFused>::Planar(a, model, sample, fr);
}

}  // namespace tinct::x86
