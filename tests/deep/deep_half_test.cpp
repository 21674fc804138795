// deep::HalfToFloat and FloatToHalf against a decoding and a rounding computed in double from
// the fields (deep_support.h), and against the processor's own conversions (F16C) where it has
// them: every one of the 65536 halves, and the floats around every rounding edge between two
// halves (the halves, the midpoints, one float step either side of each), all floats of three
// whole binades (subnormal halves, [0.5, 1), and the top binade where the range ends), and
// the ends of the range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>

#include "deep_support.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>

#include "tests/simd/cpu_levels.h"
#define TINCT_HAVE_F16C_PATH 1
#endif

namespace tinct {
namespace {

using deep_testing::BitsFloat;
using deep_testing::DecodeHalf;
using deep_testing::FloatBits;
using deep_testing::NearestHalf;

bool IsNanHalf(uint16_t h) { return (h & 0x7fff) > 0x7c00; }

#if defined(TINCT_HAVE_F16C_PATH)
// The instructions' bit, asked of cpuid (clang 14's __builtin_cpu_supports does not know
// "f16c"); they are VEX-encoded, so the system must keep AVX state too, which the AVX2 level's
// own check covers.
bool CpuHasF16c() {
  unsigned a, b, c, d;
  return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_F16C) && testing::CpuHas(SimdLevel::kAvx2);
}
__attribute__((target("f16c"))) uint16_t F16cToHalf(float v) {
  return static_cast<uint16_t>(_cvtss_sh(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
}
__attribute__((target("f16c"))) float F16cToFloat(uint16_t h) { return _cvtsh_ss(h); }
#else
bool CpuHasF16c() { return false; }
uint16_t F16cToHalf(float) { return 0; }
float F16cToFloat(uint16_t) { return 0; }
#endif

TEST(DeepHalf, EveryHalfDecodesExactlyAndRoundTrips) {
  const bool f16c = CpuHasF16c();
  if (!f16c) std::printf("no F16C here: the processor's conversions are not compared\n");
  for (uint32_t i = 0; i < 65536; ++i) {
    const uint16_t h = static_cast<uint16_t>(i);
    const float v = deep::HalfToFloat(h);
    if (IsNanHalf(h)) {
      ASSERT_TRUE(std::isnan(v)) << std::hex << i;
      ASSERT_EQ(std::signbit(v), (h & 0x8000) != 0) << std::hex << i;
      // A NaN becomes some NaN of the same sign (a NaN pixel is passed through as its source
      // halves, so no payload needs to survive the conversion).
      const uint16_t back = deep::FloatToHalf(v);
      ASSERT_TRUE(IsNanHalf(back)) << std::hex << i;
      ASSERT_EQ(back & 0x8000u, h & 0x8000u) << std::hex << i;
      continue;
    }
    const float exact = static_cast<float>(DecodeHalf(h));  // every half is a float
    ASSERT_EQ(FloatBits(v), FloatBits(exact)) << std::hex << i;
    if (f16c) {
      ASSERT_EQ(FloatBits(v), FloatBits(F16cToFloat(h))) << std::hex << i;
    }
    ASSERT_EQ(deep::FloatToHalf(v), h) << std::hex << i;
  }
}

// One float against the double computation and, where present, F16C.
void ExpectRounded(float v, bool f16c) {
  const uint16_t got = deep::FloatToHalf(v);
  ASSERT_EQ(got, NearestHalf(v)) << std::hexfloat << v;
  if (f16c) {
    ASSERT_EQ(got, F16cToHalf(v)) << std::hexfloat << v;
  }
}

TEST(DeepHalf, FloatsAtEveryRoundingEdgeToNearestTiesToEven) {
  const bool f16c = CpuHasF16c();
  std::mt19937 rng(1);
  for (uint32_t i = 0; i < 0x7c00; ++i) {  // every finite positive half and the next one up
    const double lo = DecodeHalf(static_cast<uint16_t>(i));
    const double hi = i == 0x7bff ? 65536.0 : DecodeHalf(static_cast<uint16_t>(i + 1));
    const float mid = static_cast<float>((lo + hi) / 2);  // exact: a float has bits to spare
    ASSERT_EQ(static_cast<double>(mid), (lo + hi) / 2);
    const float l = static_cast<float>(lo);
    const float probes[] = {l,
                            std::nextafter(l, 0.0f),
                            std::nextafter(l, 1e9f),
                            mid,
                            std::nextafter(mid, 0.0f),
                            std::nextafter(mid, 1e9f),
                            static_cast<float>(lo + (hi - lo) * std::ldexp(rng() >> 8, -24))};
    for (float p : probes)
      for (float s : {p, -p}) ExpectRounded(s, f16c);
  }
}

TEST(DeepHalf, EveryFloatOfThreeBinades) {
  const bool f16c = CpuHasF16c();
  // 2^-20: subnormal halves (steps of 2^-24); 2^-1: [0.5, 1), where full scale lies; 2^15:
  // [32768, 65536), the last binade, where 65520 and above round to infinity.
  for (int exp : {-20, -1, 15}) {
    const uint32_t first = FloatBits(std::ldexp(1.0f, exp));
    for (uint32_t m = 0; m < (1u << 23); ++m)
      for (uint32_t sign : {0u, 0x80000000u}) {
        const float v = BitsFloat(sign | (first + m));
        const uint16_t got = deep::FloatToHalf(v);
        if (got != NearestHalf(v) || (f16c && got != F16cToHalf(v))) {
          ExpectRounded(v, f16c);  // says which
          return;
        }
      }
  }
}

TEST(DeepHalf, EndsOfTheRange) {
  const bool f16c = CpuHasF16c();
  const float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    float v;
    uint16_t want;
  };
  const Case cases[] = {
      {0.0f, 0x0000},
      {-0.0f, 0x8000},
      {std::ldexp(1.0f, -25), 0x0000},  // half the smallest subnormal: a tie, to even (zero)
      {std::nextafter(std::ldexp(1.0f, -25), 1.0f), 0x0001},
      {std::ldexp(3.0f, -25), 0x0002},  // 1.5 steps: a tie, to even (two)
      {std::numeric_limits<float>::denorm_min(), 0x0000},
      {-std::numeric_limits<float>::denorm_min(), 0x8000},
      {std::ldexp(1023.5f, -24), 0x0400},  // the largest subnormal's tie: up to the first normal
      {65504.0f, 0x7bff},
      {std::nextafter(65520.0f, 0.0f), 0x7bff},
      {65520.0f, 0x7c00},  // the tie past the largest half goes to infinity
      {-65520.0f, 0xfc00},
      {1e30f, 0x7c00},
      {kInf, 0x7c00},
      {-kInf, 0xfc00},
      {1.0f, 0x3c00},
      {std::nextafter(1.0f, 0.0f), 0x3c00},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(deep::FloatToHalf(c.v), c.want) << std::hexfloat << c.v;
    EXPECT_EQ(NearestHalf(c.v), c.want) << std::hexfloat << c.v;  // the yardstick too
    if (f16c) {
      EXPECT_EQ(F16cToHalf(c.v), c.want) << std::hexfloat << c.v;
    }
  }
  for (uint32_t nan : {0x7fc00000u, 0x7f800001u, 0xffc12345u, 0xff800001u}) {
    const uint16_t h = deep::FloatToHalf(BitsFloat(nan));
    EXPECT_TRUE(IsNanHalf(h)) << std::hex << nan;
    EXPECT_EQ(uint32_t{h} & 0x8000u, (nan >> 16) & 0x8000u) << std::hex << nan;
  }
}

}  // namespace
}  // namespace tinct
