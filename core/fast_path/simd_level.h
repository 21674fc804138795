// Instruction-set levels for the per-pixel fast paths, their names, and the level asked for.
// Every level produces the same bytes as the scalar transforms; the level only changes speed.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "core/model.h"

namespace tinct {

enum class SimdLevel : int { kScalar = 0, kSse41 = 1, kAvx2 = 2, kAvx512 = 3 };
// How many levels there are: every array indexed by level has this many entries. A new level
// goes after the widest and raises it; kSimdLevelNames must then name it (asserted below).
inline constexpr int kSimdLevelCount = 4;

// The one set of level names, read by --simd, TINCT_SIMD and every plugin entry alike: each
// level's name (as messages, benchmarks and the bash completion write it) and the other
// spellings it is known by. Spellings are compared ignoring letter case, '-', '_' and '.', so
// "SSE4.1", "sse4_1" and "AVX-512" are read too. The header alone (no core object) serves the CLI.
struct SimdLevelSpelling {
  SimdLevel level;
  const char* name;
  const char* others[2];  // null where there are fewer
};
inline constexpr SimdLevelSpelling kSimdLevelNames[] = {
    {SimdLevel::kScalar, "scalar", {"none", "c"}},
    {SimdLevel::kSse41, "sse4.1", {"sse41", nullptr}},
    {SimdLevel::kAvx2, "avx2", {nullptr, nullptr}},
    {SimdLevel::kAvx512, "avx512", {"avx-512", nullptr}},
};
namespace simd_names {
// Entry i names level i, so the table can be indexed by level as well as searched.
constexpr bool NamesEveryLevelInOrder() {
  for (int i = 0; i < kSimdLevelCount; ++i)
    if (static_cast<int>(kSimdLevelNames[i].level) != i) return false;
  return true;
}
}  // namespace simd_names
static_assert(std::size(kSimdLevelNames) == kSimdLevelCount, "one name per level");
static_assert(simd_names::NamesEveryLevelInOrder(), "names in level order");
// Not a level: the choice is left to measurement (core/level_choice.h).
inline constexpr char kSimdAutoName[] = "auto";

// "scalar", "sse4.1", "avx2", "avx512".
constexpr const char* SimdLevelName(SimdLevel level) {
  for (const SimdLevelSpelling& s : kSimdLevelNames)
    if (s.level == level) return s.name;
  return "scalar";
}

namespace simd_names {
constexpr bool Ignored(char c) { return c == '-' || c == '_' || c == '.'; }
constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
// True when `text` spells `word`, as kSimdLevelNames says spellings are compared.
constexpr bool Spells(std::string_view text, const char* word) {
  std::string_view w(word);
  size_t i = 0, j = 0;
  for (;;) {
    while (i < text.size() && Ignored(text[i])) ++i;
    while (j < w.size() && Ignored(w[j])) ++j;
    if (i == text.size() || j == w.size()) return i == text.size() && j == w.size();
    if (Lower(text[i++]) != Lower(w[j++])) return false;
  }
}
}  // namespace simd_names

// What a --simd or TINCT_SIMD value asks for: a level, automatic choice, or nothing known
// (a misspelling, or empty).
struct SimdRequest {
  enum class Kind { kLevel, kAuto, kUnknown } kind = Kind::kUnknown;
  SimdLevel level = SimdLevel::kScalar;  // kLevel only
};

constexpr SimdRequest ParseSimdLevel(std::string_view text) {
  if (simd_names::Spells(text, kSimdAutoName)) return {SimdRequest::Kind::kAuto, {}};
  for (const SimdLevelSpelling& s : kSimdLevelNames) {
    if (simd_names::Spells(text, s.name)) return {SimdRequest::Kind::kLevel, s.level};
    for (const char* other : s.others)
      if (other && simd_names::Spells(text, other)) return {SimdRequest::Kind::kLevel, s.level};
  }
  return {};
}

// "auto, scalar, sse4.1, avx2 or avx512": what a value may be, for the messages that refuse one.
inline std::string SimdLevelChoices() {
  std::string list = kSimdAutoName;
  const size_t n = sizeof kSimdLevelNames / sizeof kSimdLevelNames[0];
  for (size_t i = 0; i < n; ++i)
    list += (i + 1 < n ? ", " : " or ") + std::string(kSimdLevelNames[i].name);
  return list;
}

// The best level this CPU (and OS) supports among those compiled in.
SimdLevel BestSupportedSimdLevel();

// Forces the level for instances built from now on (a CLI option, a test, a benchmark);
// nullopt returns to automatic choice. Takes precedence over the TINCT_SIMD variable.
void SetSimdLevel(std::optional<SimdLevel> level);

// When TINCT_SIMD is set, not empty, and names neither a level nor "auto": its value as the
// message shows it (the first 32 bytes, then "..." if there are more; bytes outside printable
// ASCII as \n, \r, \t or \xNN with upper-case hex, as tinct's messages show them; '"' and '\'
// as \" and \\), in storage of the calling thread that lasts until its next call. Else null. A
// library cannot exit its host, so such a value makes building an instance fail instead of being
// ignored: a misspelt level would otherwise go unnoticed.
const char* UnknownSimdEnvironment();

// `TINCT_SIMD="VALUE" names no SIMD level (expected auto, scalar, sse4.1, avx2 or avx512)`: the
// format (%s: UnknownSimdEnvironment's text) for callers that must not allocate, and the message
// for a raw value. The variable leads, so that a host (tinct among them) can tell it from a
// script's errors (IsUnknownSimdMessage) and need not put it at a column of the script.
extern const char kUnknownSimdFormat[];
std::string UnknownSimdMessage(std::string_view value);
inline constexpr char kUnknownSimdMessageStart[] = "TINCT_SIMD=\"";
inline constexpr char kUnknownSimdMessageMiddle[] = "\" names no SIMD level (";
inline bool IsUnknownSimdMessage(std::string_view text) {
  return text.rfind(kUnknownSimdMessageStart, 0) == 0 &&
         text.find(kUnknownSimdMessageMiddle) != std::string_view::npos;
}

// The level asked for a new instance: an explicit request if given, else the one set with
// SetSimdLevel, else TINCT_SIMD if it names a level; one above what the CPU supports falls back
// to the best supported level. Nullopt where none is asked for (or "auto"): measurement decides
// (ChooseSimdLevel, core/level_choice.h). Throws std::invalid_argument (UnknownSimdMessage) when
// TINCT_SIMD is consulted and names no level.
std::optional<SimdLevel> RequestedSimdLevel(std::optional<SimdLevel> request);

}  // namespace tinct
