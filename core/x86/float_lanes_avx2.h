// 8 float lanes on AVX2 for the deep kernels. Include only from files built with -mavx2.
#pragma once

#include <immintrin.h>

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
