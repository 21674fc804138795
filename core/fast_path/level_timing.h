// The automatic level follows measurement, not width: on some CPUs a wider level is not faster
// (Zen 4 runs 512-bit operations as two halves, and gathers differ by width), so each fast-path
// level is timed on this CPU, once per process, and the fastest is taken.
#pragma once

#include <array>

#include "core/fast_path/simd_level.h"

namespace tinct {

// Seconds per timed block, indexed by level; 0: not timed (not supported, or scalar).
using LevelTimes = std::array<double, 4>;

// The level to take from such times: a wider level only where it beat every narrower one timed
// by more than kWiderMargin, so that a tie within the timing's noise keeps the narrower one.
// Nothing timed: `fallback`.
constexpr double kWiderMargin = 0.03;
SimdLevel FastestOf(const LevelTimes& seconds, SimdLevel fallback);

struct WorkTimes {
  LevelTimes value, lightness, intensity;
};

// Times every supported fast-path level's row kernels for each model on a small generated block,
// with a typical grade: a few milliseconds, once per process (docs/performance.md has figures).
WorkTimes TimeLevels();

}  // namespace tinct
