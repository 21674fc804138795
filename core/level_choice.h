// The level and forms a new instance takes: what was asked for, else what ran fastest here.
//
// The automatic level follows measurement, not width: on some CPUs a wider level is not faster
// (Zen 4 runs 512-bit operations as two halves, and gathers differ by width), so each fast-path
// level is timed on this CPU, once per process, and the fastest is taken. So are the forms each
// level offers for the hue codes and quotients (fast_path/forms.h): a gather beats computing a
// cell on some CPUs and not on others.
//
// This sits beside the factory, not in fast_path/: the timing runs the kernels on a scalar
// instance's own tables and arguments, so it builds transforms, and only the factory
// (transform.cpp) chooses for an instance, handing the choice to its constructor.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "core/fast_path/forms.h"
#include "core/fast_path/simd_level.h"
#include "core/model.h"

namespace tinct {

// The level a new instance of `model` takes: the one asked for (RequestedSimdLevel), else
// MeasuredSimdLevel(model). Throws as RequestedSimdLevel does.
SimdLevel ChooseSimdLevel(std::optional<SimdLevel> request, Model model);

// The ranking a new instance of `model` on `level` follows: the forced one (SetFormRanking),
// else the measured one.
fast_path::FormRanking FormRankingFor(Model model, SimdLevel level);

// What the factory hands a new instance: ChooseSimdLevel's level, scalar where the instance
// takes the 64-bit path (`needsWide`), and that level's FormRankingFor (none for the scalar
// level, so nothing is timed for it). The level is chosen even for a wide instance, so that a
// TINCT_SIMD naming no level fails every build alike.
fast_path::FastPathChoice ChooseFastPath(Model model, std::optional<SimdLevel> request,
                                         bool needsWide);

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
