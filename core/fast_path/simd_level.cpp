/*
 * Settles which instruction-set level an instance runs at. An explicit request beats the level
 * forced for the process, which beats TINCT_SIMD, which beats measurement; the first three are
 * capped at what the CPU supports. An unknown TINCT_SIMD value throws, but only once neither a
 * request nor a forced level has decided.
 */
#include "core/fast_path/simd_level.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace tinct {
namespace {

// -1: not forced.
std::atomic<int> forcedLevel{-1};

SimdLevel Min(SimdLevel a, SimdLevel b) {
  return static_cast<int>(a) < static_cast<int>(b) ? a : b;
}

}  // namespace

const char* SimdLevelName(SimdLevel level) {
  switch (level) {
    case SimdLevel::kSse41:
      return "sse4.1";
    case SimdLevel::kAvx2:
      return "avx2";
    case SimdLevel::kAvx512:
      return "avx512";
    default:
      return "scalar";
  }
}

std::optional<SimdLevel> ParseSimdLevel(std::string_view text, bool* isAuto) {
  std::string t;
  for (const char ch : text) {
    if (ch == '-' || ch == '_' || ch == '.') continue;  // "sse4.1", "avx-512", "sse4_1"
    t += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  // "auto" also returns nullopt, just as an unknown word does, so only this flag tells them apart.
  if (isAuto) *isAuto = t == "auto";
  if (t == "scalar" || t == "none" || t == "c") return SimdLevel::kScalar;
  if (t == "sse41") return SimdLevel::kSse41;
  if (t == "avx2") return SimdLevel::kAvx2;
  if (t == "avx512") return SimdLevel::kAvx512;
  return std::nullopt;
}

SimdLevel BestSupportedSimdLevel() {
#if defined(TINCT_X86_SIMD)
  // libgcc's checks include the OS saving the wider registers (XCR0), not just CPUID bits.
  __builtin_cpu_init();
  // Both features are required: a CPU with avx512f but not avx512bw falls through to the AVX2
  // test.
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
    return SimdLevel::kAvx512;
  if (__builtin_cpu_supports("avx2")) return SimdLevel::kAvx2;
  if (__builtin_cpu_supports("sse4.1")) return SimdLevel::kSse41;
#endif
  return SimdLevel::kScalar;
}

void SetSimdLevel(std::optional<SimdLevel> level) {
  // Relaxed order is enough because the level is a single value that publishes no other data.
  forcedLevel.store(level ? static_cast<int>(*level) : -1, std::memory_order_relaxed);
}

const char* UnknownSimdEnvironment() {
  const char* env = std::getenv("TINCT_SIMD");
  if (!env || !*env) return nullptr;
  bool isAuto = false;
  // The parse must stay left of the ||, as it is what sets isAuto.
  return ParseSimdLevel(env, &isAuto) || isAuto ? nullptr : env;
}

const char kUnknownSimdFormat[] =
    "invalid value '%s' for TINCT_SIMD (expected auto, scalar, sse4.1, avx2 or avx512)";

std::string UnknownSimdMessage(std::string_view value) {
  std::string message = kUnknownSimdFormat;
  return message.replace(message.find("%s"), 2, value);
}

SimdLevel ChooseSimdLevel(std::optional<SimdLevel> request, Model model) {
  const SimdLevel best = BestSupportedSimdLevel();
  // Asking for AVX-512 on a CPU that stops at AVX2 quietly gives AVX2.
  if (request) return Min(*request, best);
  const int forced = forcedLevel.load(std::memory_order_relaxed);
  if (forced >= 0) return Min(static_cast<SimdLevel>(forced), best);
  if (const char* unknown = UnknownSimdEnvironment())
    throw std::invalid_argument(UnknownSimdMessage(unknown));
  if (const char* env = std::getenv("TINCT_SIMD")) {
    // Only an empty value or "auto" fails to parse here, and both go on to measurement.
    if (const std::optional<SimdLevel> level = ParseSimdLevel(env)) return Min(*level, best);
  }
  return MeasuredSimdLevel(model);
}

}  // namespace tinct
