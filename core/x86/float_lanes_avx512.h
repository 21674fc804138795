// 16 float lanes on AVX-512F for the deep kernels. Include only from files built with -mavx512f.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "core/x86/deep_interleave.h"

namespace tinct::x86 {
namespace {

struct Avx512FloatLanes {
  static constexpr int kLanes = 16;
  struct F {
    __m512 v;
  };
  struct M {
    __mmask16 v;
  };
  static F Set(float v) { return {_mm512_set1_ps(v)}; }
  static F Load(const float* p) { return {_mm512_load_ps(p)}; }
  static void Store(float* p, F v) { _mm512_store_ps(p, v.v); }
  static F Max(F a, F b) { return {_mm512_max_ps(a.v, b.v)}; }
  static F Min(F a, F b) { return {_mm512_min_ps(a.v, b.v)}; }
  static F Floor(F v) {
    return {_mm512_roundscale_ps(v.v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)};
  }
  static M Eq(F a, F b) { return {_mm512_cmp_ps_mask(a.v, b.v, _CMP_EQ_OQ)}; }
  static M Lt(F a, F b) { return {_mm512_cmp_ps_mask(a.v, b.v, _CMP_LT_OQ)}; }
  static M Le(F a, F b) { return {_mm512_cmp_ps_mask(a.v, b.v, _CMP_LE_OQ)}; }
  static M Gt(F a, F b) { return {_mm512_cmp_ps_mask(a.v, b.v, _CMP_GT_OQ)}; }
  static M Ge(F a, F b) { return {_mm512_cmp_ps_mask(a.v, b.v, _CMP_GE_OQ)}; }
  static M And(M a, M b) { return {static_cast<__mmask16>(a.v & b.v)}; }
  static M Or(M a, M b) { return {static_cast<__mmask16>(a.v | b.v)}; }
  static M AndNot(M a, M b) { return {static_cast<__mmask16>(a.v & ~b.v)}; }
  static F Select(M m, F a, F b) { return {_mm512_mask_blend_ps(m.v, b.v, a.v)}; }
  // The frame loops' (core/deep/frame_loops.h); unaligned. AVX-512F has the half conversions.
  static F LoadU16(const uint16_t* p) {
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return {_mm512_cvtepi32_ps(_mm512_cvtepu16_epi32(w))};
  }
  static void StoreU16(uint16_t* p, F v) {  // v in [0, 65535.5]: truncated, as the scalar store
    const __m256i w = _mm512_cvtusepi32_epi16(_mm512_cvttps_epi32(v.v));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), w);
  }
  static F LoadU(const float* p) { return {_mm512_loadu_ps(p)}; }
  static void StoreU(float* p, F v) { _mm512_storeu_ps(p, v.v); }
  static M Unordered(F a, F b) { return {_mm512_cmp_ps_mask(a.v, b.v, _CMP_UNORD_Q)}; }
  using Interleave = SseInterleave;
  static F LoadHalf(const uint16_t* p) {
    return {_mm512_cvtph_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)))};
  }
  // Nearest, ties to even, whatever the rounding mode; lanes where `keep` is set store `src`.
  static void StoreHalf(uint16_t* p, F v, M keep, const uint16_t* src) {
    const __m256i h = _mm512_cvtps_ph(v.v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    // Without AVX-512BW: the mask widened to 32-bit lanes, then narrowed to 16.
    const __m256i k16 =
        _mm512_cvtepi32_epi16(_mm512_maskz_mov_epi32(keep.v, _mm512_set1_epi32(-1)));
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_blendv_epi8(h, s, k16));
  }
};

inline Avx512FloatLanes::F operator+(Avx512FloatLanes::F a, Avx512FloatLanes::F b) {
  return {_mm512_add_ps(a.v, b.v)};
}
inline Avx512FloatLanes::F operator-(Avx512FloatLanes::F a, Avx512FloatLanes::F b) {
  return {_mm512_sub_ps(a.v, b.v)};
}
inline Avx512FloatLanes::F operator*(Avx512FloatLanes::F a, Avx512FloatLanes::F b) {
  return {_mm512_mul_ps(a.v, b.v)};
}
inline Avx512FloatLanes::F operator/(Avx512FloatLanes::F a, Avx512FloatLanes::F b) {
  return {_mm512_div_ps(a.v, b.v)};
}

}  // namespace
}  // namespace tinct::x86
