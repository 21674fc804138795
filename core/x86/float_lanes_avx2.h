// 8 float lanes on AVX2 for the deep kernels. Include only from files built with -mavx2.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "core/x86/deep_interleave.h"

namespace tinct::x86 {
namespace {

struct Avx2FloatLanes {
  static constexpr int kLanes = 8;
  struct F {
    __m256 v;
  };
  struct M {
    __m256 v;
  };
  static F Set(float v) { return {_mm256_set1_ps(v)}; }
  static F Load(const float* p) { return {_mm256_load_ps(p)}; }
  static void Store(float* p, F v) { _mm256_store_ps(p, v.v); }
  static F Max(F a, F b) { return {_mm256_max_ps(a.v, b.v)}; }
  static F Min(F a, F b) { return {_mm256_min_ps(a.v, b.v)}; }
  static F Floor(F v) { return {_mm256_floor_ps(v.v)}; }
  static M Eq(F a, F b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_EQ_OQ)}; }
  static M Lt(F a, F b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_LT_OQ)}; }
  static M Le(F a, F b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_LE_OQ)}; }
  static M Gt(F a, F b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_GT_OQ)}; }
  static M Ge(F a, F b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_GE_OQ)}; }
  static M And(M a, M b) { return {_mm256_and_ps(a.v, b.v)}; }
  static M Or(M a, M b) { return {_mm256_or_ps(a.v, b.v)}; }
  static M AndNot(M a, M b) { return {_mm256_andnot_ps(b.v, a.v)}; }
  static F Select(M m, F a, F b) { return {_mm256_blendv_ps(b.v, a.v, m.v)}; }
  // The frame loops' (core/deep/frame_loops.h); unaligned.
  static F LoadU16(const uint16_t* p) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return {_mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(w))};
  }
  static void StoreU16(uint16_t* p, F v) {  // v in [0, 65535.5]: truncated, as the scalar store
    const __m256i i = _mm256_cvttps_epi32(v.v);
    const __m128i w = _mm_packus_epi32(_mm256_castsi256_si128(i), _mm256_extracti128_si256(i, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), w);
  }
  static F LoadU(const float* p) { return {_mm256_loadu_ps(p)}; }
  static void StoreU(float* p, F v) { _mm256_storeu_ps(p, v.v); }
  static M Unordered(F a, F b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_UNORD_Q)}; }
  using Interleave = SseInterleave;
#if defined(__F16C__)
  // Only where the processor has F16C (the level's half file checks): exact, and nearest with
  // ties to even whatever the rounding mode; lanes where `keep` is set store `src` unchanged.
  static F LoadHalf(const uint16_t* p) {
    return {_mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)))};
  }
  static void StoreHalf(uint16_t* p, F v, M keep, const uint16_t* src) {
    const __m128i h = _mm256_cvtps_ph(v.v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m256i k = _mm256_castps_si256(keep.v);
    const __m128i k16 = _mm_packs_epi32(_mm256_castsi256_si128(k), _mm256_extracti128_si256(k, 1));
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_blendv_epi8(h, s, k16));
  }
#endif
};

inline Avx2FloatLanes::F operator+(Avx2FloatLanes::F a, Avx2FloatLanes::F b) {
  return {_mm256_add_ps(a.v, b.v)};
}
inline Avx2FloatLanes::F operator-(Avx2FloatLanes::F a, Avx2FloatLanes::F b) {
  return {_mm256_sub_ps(a.v, b.v)};
}
inline Avx2FloatLanes::F operator*(Avx2FloatLanes::F a, Avx2FloatLanes::F b) {
  return {_mm256_mul_ps(a.v, b.v)};
}
inline Avx2FloatLanes::F operator/(Avx2FloatLanes::F a, Avx2FloatLanes::F b) {
  return {_mm256_div_ps(a.v, b.v)};
}

}  // namespace
}  // namespace tinct::x86
