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
