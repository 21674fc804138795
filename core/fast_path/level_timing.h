// The automatic level follows measurement, not width: on some CPUs a wider level is not faster
// (Zen 4 runs 512-bit operations as two halves, and gathers differ by width), so each fast-path
// level is timed on this CPU, once per process, and the fastest is taken. So are the forms each
// level offers for the hue codes and quotients (forms.h): a gather beats computing a cell on
// some CPUs and not on others.
#pragma once

#include <array>
#include <vector>

#include "core/fast_path/forms.h"
#include "core/fast_path/simd_level.h"

namespace tinct {

// Seconds per timed block, indexed by level; 0: not timed (not supported, or scalar).
using LevelTimes = std::array<double, kSimdLevelCount>;

// The level to take from such times: a wider level only where it beat every narrower one timed
// by more than kWiderMargin, so that a tie within the timing's noise keeps the narrower one.
// Nothing timed: `fallback`.
constexpr double kWiderMargin = 0.03;
SimdLevel FastestOf(const LevelTimes& seconds, SimdLevel fallback);

struct FormTime {
  fast_path::Forms forms;
  double seconds;
};

// One model's times: per level, every form the level offers, fastest first; the level's time is
// that of its fastest form.
struct ModelTimes {
  LevelTimes levels{};
  std::array<std::vector<FormTime>, kSimdLevelCount> forms;
};

struct WorkTimes {
  ModelTimes value, lightness, intensity;
};

// Times every form of every supported fast-path level's row kernels for each model on a small
// generated block, with a typical grade, all alternating: a few milliseconds, once per process
// (docs/performance.md has figures).
WorkTimes TimeLevels();

// TimeLevels' result in this process, timed the first time anything asks.
const WorkTimes& MeasuredTimes();

// The supported level that ran this model's work fastest when it was timed, once per process,
// the first time it was asked for: a wider level is not always faster.
SimdLevel MeasuredSimdLevel(Model model);

// The forms of `model` on `level`, fastest first as measured in this process.
fast_path::FormRanking MeasuredFormRanking(Model model, SimdLevel level);

}  // namespace tinct
