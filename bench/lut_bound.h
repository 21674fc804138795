// The bound beside each transform: a pass of the same shape (packed BGR or BGRA in, the same out,
// in place, alpha untouched) doing the least per-pixel work a colour transform can do, one
// 256-entry table per channel, written as fast as each level allows.
#pragma once

#include <array>
#include <cstdint>

#include "core/fast_path/simd_level.h"
#include "core/frame_walk.h"

namespace tinct::bench {

struct ChannelTables {
  std::array<std::array<uint8_t, 256>, 3> t;  // blue, green, red
};

// kScalar: a byte at a time; kWords: a pixel (RGB32) or four (RGB24, three words) read and
// written as words; kGatherAvx2: eight pixels, a gather per channel; kShuffleAvx2: RGB32's
// channels split into planes (RGB32 by a transpose, RGB24 by vpshufb), 16 vpshufb per channel
// and 32 bytes; kPermuteAvx512: 64 bytes, two vpermi2b per channel.
enum class LutPass { kScalar, kWords, kGatherAvx2, kShuffleAvx2, kPermuteAvx512 };
inline constexpr LutPass kLutPasses[] = {LutPass::kScalar, LutPass::kWords, LutPass::kGatherAvx2,
                                         LutPass::kShuffleAvx2, LutPass::kPermuteAvx512};

const char* LutPassName(LutPass p);
// The lowest tinct level whose instructions the pass uses (the AVX-512 pass also needs VBMI).
SimdLevel LutPassLevel(LutPass p);
bool LutPassSupported(LutPass p);

// Rows of v (pixelStep 3 or 4, BGR order, in place) through the tables.
void RunLutPass(LutPass p, const ChannelTables& tables, const FrameView& v);

}  // namespace tinct::bench
