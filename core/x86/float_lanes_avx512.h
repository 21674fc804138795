// 16 float lanes on AVX-512F for the deep kernels. Include only from files built with -mavx512f.
#pragma once

#include <immintrin.h>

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
