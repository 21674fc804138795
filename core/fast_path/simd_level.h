// Instruction-set levels for the per-pixel fast paths, and how an instance picks one.
// Every level produces the same bytes as the scalar transforms; the level only changes speed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/model.h"

namespace tinct {

enum class SimdLevel : int { kScalar = 0, kSse41 = 1, kAvx2 = 2, kAvx512 = 3 };

// "scalar", "sse4.1", "avx2", "avx512".
const char* SimdLevelName(SimdLevel level);

// Accepts the names above (any letter case, also "sse41", "avx-512", "none") and "auto"
// (returns nullopt with *isAuto set). Anything else: nullopt, *isAuto false.
std::optional<SimdLevel> ParseSimdLevel(std::string_view text, bool* isAuto = nullptr);

// The best level this CPU (and OS) supports among those compiled in.
SimdLevel BestSupportedSimdLevel();

// The supported level that ran this model's work fastest when it was timed, once per process,
// the first time it was asked for (level_timing.h): a wider level is not always faster.
SimdLevel MeasuredSimdLevel(Model model);

// Forces the level for instances built from now on (a CLI option, a test, a benchmark);
// nullopt returns to automatic choice. Takes precedence over the TINCT_SIMD variable.
void SetSimdLevel(std::optional<SimdLevel> level);

// TINCT_SIMD's value when it is set, not empty, and names neither a level nor "auto"; else null.
// A library cannot exit its host, so such a value makes building an instance fail instead of
// being ignored: a misspelt level would otherwise go unnoticed.
const char* UnknownSimdEnvironment();

// "invalid value 'VALUE' for TINCT_SIMD (expected auto, scalar, sse4.1, avx2 or avx512)", as the
// CLI says of a wrong --simd; the format (%s: the value) for callers that must not allocate.
extern const char kUnknownSimdFormat[];
std::string UnknownSimdMessage(std::string_view value);

// The level a new instance of `model` uses: an explicit request if given, else the one set
// with SetSimdLevel, else TINCT_SIMD if it names a level, else MeasuredSimdLevel(model). A
// request above what the CPU supports falls back to the best supported level. Throws
// std::invalid_argument (UnknownSimdMessage) when TINCT_SIMD is consulted and names no level.
SimdLevel ChooseSimdLevel(std::optional<SimdLevel> request, Model model);

}  // namespace tinct
