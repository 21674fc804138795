// Instruction-set levels for the per-pixel fast paths, and how an instance picks one.
// Every level produces the same bytes as the scalar transforms; the level only changes speed.
#pragma once

#include <optional>
#include <string_view>

namespace tinct {

enum class SimdLevel : int { kScalar = 0, kSse41 = 1, kAvx2 = 2, kAvx512 = 3 };

// "scalar", "sse4.1", "avx2", "avx512".
const char* SimdLevelName(SimdLevel level);

// Accepts the names above (any letter case, also "sse41", "avx-512", "none") and "auto"
// (returns nullopt with *isAuto set). Anything else: nullopt, *isAuto false.
std::optional<SimdLevel> ParseSimdLevel(std::string_view text, bool* isAuto = nullptr);

// The best level this CPU (and OS) supports among those compiled in.
SimdLevel BestSupportedSimdLevel();

// The per-pixel work the automatic choice is measured for.
enum class SimdWork : int { kValue = 0, kLightness = 1, kIntensity = 2 };

// The supported level that ran this work fastest when it was timed, once per process, the
// first time it was asked for (level_timing.h): a wider level is not always faster.
SimdLevel MeasuredSimdLevel(SimdWork work);

// Forces the level for instances built from now on (a CLI option, a test, a benchmark);
// nullopt returns to automatic choice. Takes precedence over the TINCT_SIMD variable.
void SetSimdLevel(std::optional<SimdLevel> level);

// The level a new instance doing `work` uses: an explicit request if given, else the one set
// with SetSimdLevel, else TINCT_SIMD if it names a level, else MeasuredSimdLevel(work). A
// request above what the CPU supports falls back to the best supported level.
SimdLevel ChooseSimdLevel(std::optional<SimdLevel> request, SimdWork work);

}  // namespace tinct
