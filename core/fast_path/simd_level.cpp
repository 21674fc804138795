#include "core/fast_path/simd_level.h"

#include <atomic>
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

// A value as the message shows it: kShownBytes of it at most, one line of printable ASCII that
// reads back unambiguously inside the message's quotes, whatever the host prints it on.
constexpr size_t kShownBytes = 32;
constexpr size_t kShownSize = kShownBytes * 4 + sizeof "...";

void Show(std::string_view value, char (&out)[kShownSize]) {
  // The escapes tinct's own messages use for what the command line holds (\n, \x1B), so that
  // a value given to --simd and the same one in TINCT_SIMD read alike.
  static const char kHex[] = "0123456789ABCDEF";
  size_t n = 0;
  for (size_t i = 0; i < value.size() && i < kShownBytes; ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    const char named = c == '\n' ? 'n' : c == '\r' ? 'r' : c == '\t' ? 't' : 0;
    if (c == '"' || c == '\\' || named) {
      out[n++] = '\\';
      out[n++] = named ? named : static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      out[n++] = static_cast<char>(c);
    } else {
      out[n++] = '\\';
      out[n++] = 'x';
      out[n++] = kHex[c >> 4];
      out[n++] = kHex[c & 15];
    }
  }
  if (value.size() > kShownBytes)
    for (const char dot : {'.', '.', '.'}) out[n++] = dot;
  out[n] = '\0';
}

}  // namespace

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
  if (!env || !*env || ParseSimdLevel(env).kind != SimdRequest::Kind::kUnknown) return nullptr;
  thread_local char shown[kShownSize];
  Show(env, shown);
  return shown;
}

const char kUnknownSimdFormat[] =
    "TINCT_SIMD=\"%s\" names no SIMD level (expected auto, scalar, sse4.1, avx2 or avx512)";
// The entries format it into 256-byte buffers.
static_assert(sizeof kUnknownSimdFormat - sizeof "%s" + kShownSize <= 256);

std::string UnknownSimdMessage(std::string_view value) {
  char shown[kShownSize];
  Show(value, shown);
  std::string message = kUnknownSimdFormat;
  return message.replace(message.find("%s"), 2, shown);
}

std::optional<SimdLevel> RequestedSimdLevel(std::optional<SimdLevel> request) {
  const SimdLevel best = BestSupportedSimdLevel();
  if (request) return Min(*request, best);
  const int forced = forcedLevel.load(std::memory_order_relaxed);
  if (forced >= 0) return Min(static_cast<SimdLevel>(forced), best);
  const char* env = std::getenv("TINCT_SIMD");
  if (env && *env) {
    const SimdRequest asked = ParseSimdLevel(env);
    if (asked.kind == SimdRequest::Kind::kLevel) return Min(asked.level, best);
    if (asked.kind == SimdRequest::Kind::kUnknown)
      throw std::invalid_argument(UnknownSimdMessage(env));
  }
  return std::nullopt;
}

}  // namespace tinct
