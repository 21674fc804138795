// 4 float lanes on SSE4.1 for the deep kernels. Include only from files built with -msse4.1.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "core/x86/deep_interleave.h"

namespace tinct::x86 {
namespace {

struct Sse41FloatLanes {
  static constexpr int kLanes = 4;
  struct F {
    __m128 v;
  };
  struct M {
    __m128 v;
  };
  static F Set(float v) { return {_mm_set1_ps(v)}; }
  static F Load(const float* p) { return {_mm_load_ps(p)}; }
  static void Store(float* p, F v) { _mm_store_ps(p, v.v); }
  static F Max(F a, F b) { return {_mm_max_ps(a.v, b.v)}; }
  static F Min(F a, F b) { return {_mm_min_ps(a.v, b.v)}; }
  static F Floor(F v) { return {_mm_floor_ps(v.v)}; }
  static M Eq(F a, F b) { return {_mm_cmpeq_ps(a.v, b.v)}; }
  static M Lt(F a, F b) { return {_mm_cmplt_ps(a.v, b.v)}; }
  static M Le(F a, F b) { return {_mm_cmple_ps(a.v, b.v)}; }
  static M Gt(F a, F b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
  static M Ge(F a, F b) { return {_mm_cmpge_ps(a.v, b.v)}; }
  static M And(M a, M b) { return {_mm_and_ps(a.v, b.v)}; }
  static M Or(M a, M b) { return {_mm_or_ps(a.v, b.v)}; }
  static M AndNot(M a, M b) { return {_mm_andnot_ps(b.v, a.v)}; }
  static F Select(M m, F a, F b) { return {_mm_blendv_ps(b.v, a.v, m.v)}; }
  // The frame loops' (core/deep/frame_loops.h); unaligned.
  static F LoadU16(const uint16_t* p) {
    const __m128i w = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    return {_mm_cvtepi32_ps(_mm_cvtepu16_epi32(w))};
  }
  static void StoreU16(uint16_t* p, F v) {  // v in [0, 65535.5]: truncated, as the scalar store
    const __m128i i = _mm_cvttps_epi32(v.v);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi32(i, i));
  }
  static F LoadU(const float* p) { return {_mm_loadu_ps(p)}; }
  static void StoreU(float* p, F v) { _mm_storeu_ps(p, v.v); }
  static M Unordered(F a, F b) { return {_mm_cmpunord_ps(a.v, b.v)}; }
  using Interleave = SseInterleave;
  // Halves in integer steps (no F16C here), bit for bit deep::HalfToFloat's and, on [0, 1],
  // deep::FloatToHalf's; no subnormal float is formed, so DAZ and FTZ change nothing.
  static F LoadHalf(const uint16_t* p) {
    const __m128i h = _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    const __m128i sign = _mm_slli_epi32(_mm_and_si128(h, _mm_set1_epi32(0x8000)), 16);
    const __m128i em = _mm_and_si128(h, _mm_set1_epi32(0x7fff));
    const __m128i exp = _mm_srli_epi32(em, 10);
    const __m128i shifted = _mm_slli_epi32(em, 13);
    const __m128i normal = _mm_add_epi32(shifted, _mm_set1_epi32(112 << 23));
    const __m128i special = _mm_or_si128(shifted, _mm_set1_epi32(0x7f800000));  // inf, NaN
    const __m128 tiny = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(h, _mm_set1_epi32(0x3ff))),
                                   _mm_set1_ps(1.0f / 16777216.0f));  // exact: m x 2^-24
    __m128i bits = _mm_blendv_epi8(normal, special, _mm_cmpeq_epi32(exp, _mm_set1_epi32(31)));
    bits = _mm_blendv_epi8(bits, _mm_castps_si128(tiny), _mm_cmpeq_epi32(exp, _mm_setzero_si128()));
    return {_mm_castsi128_ps(_mm_or_si128(bits, sign))};
  }
  // v in [0, 1]; lanes where `keep` is set store `src` unchanged.
  static void StoreHalf(uint16_t* p, F v, M keep, const uint16_t* src) {
    const __m128i bits = _mm_castps_si128(v.v);
    // Normal halves: the top bits less the exponents' difference, rounded on the 13 dropped.
    __m128i h = _mm_sub_epi32(_mm_srli_epi32(bits, 13), _mm_set1_epi32(112 << 10));
    const __m128i rest = _mm_and_si128(bits, _mm_set1_epi32(0x1fff));
    const __m128i half = _mm_set1_epi32(0x1000);
    const __m128i odd = _mm_and_si128(h, _mm_set1_epi32(1));
    const __m128i up = _mm_or_si128(
        _mm_cmpgt_epi32(rest, half),
        _mm_and_si128(_mm_cmpeq_epi32(rest, half), _mm_cmpeq_epi32(odd, _mm_set1_epi32(1))));
    h = _mm_sub_epi32(h, up);  // up is -1 where rounding up
    // Below the smallest normal half: multiples of 2^-24, to nearest, ties to even.
    const __m128 x = _mm_mul_ps(v.v, _mm_set1_ps(16777216.0f));
    const __m128i n =
        _mm_cvttps_epi32(_mm_round_ps(x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
    const __m128 small = _mm_cmplt_ps(v.v, _mm_set1_ps(6.103515625e-05f));
    h = _mm_blendv_epi8(h, n, _mm_castps_si128(small));
    const __m128i k = _mm_castps_si128(keep.v);
    const __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
    const __m128i out = _mm_blendv_epi8(_mm_packus_epi32(h, h), s, _mm_packs_epi32(k, k));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), out);
  }
};

inline Sse41FloatLanes::F operator+(Sse41FloatLanes::F a, Sse41FloatLanes::F b) {
  return {_mm_add_ps(a.v, b.v)};
}
inline Sse41FloatLanes::F operator-(Sse41FloatLanes::F a, Sse41FloatLanes::F b) {
  return {_mm_sub_ps(a.v, b.v)};
}
inline Sse41FloatLanes::F operator*(Sse41FloatLanes::F a, Sse41FloatLanes::F b) {
  return {_mm_mul_ps(a.v, b.v)};
}
inline Sse41FloatLanes::F operator/(Sse41FloatLanes::F a, Sse41FloatLanes::F b) {
  return {_mm_div_ps(a.v, b.v)};
}

}  // namespace
}  // namespace tinct::x86
