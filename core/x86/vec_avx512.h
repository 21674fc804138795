// 16 lanes of int32 on AVX-512 (F + BW), for the kernel templates. Include only from files
// built with -mavx512f -mavx512bw. Internal linkage throughout, as for the other levels.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace tinct::x86 {
namespace {
namespace avx512 {

struct I {
  __m512i v;
};
struct M {
  __mmask16 k;
};

inline I operator+(I a, I b) { return {_mm512_add_epi32(a.v, b.v)}; }
inline I operator-(I a, I b) { return {_mm512_sub_epi32(a.v, b.v)}; }
inline I operator*(I a, I b) { return {_mm512_mullo_epi32(a.v, b.v)}; }
inline I operator&(I a, I b) { return {_mm512_and_si512(a.v, b.v)}; }
inline I operator|(I a, I b) { return {_mm512_or_si512(a.v, b.v)}; }
inline I operator>>(I a, int k) { return {_mm512_srai_epi32(a.v, k)}; }
inline I operator<<(I a, int k) { return {_mm512_slli_epi32(a.v, k)}; }
inline M operator&(M a, M b) { return {static_cast<__mmask16>(a.k & b.k)}; }
inline M operator|(M a, M b) { return {static_cast<__mmask16>(a.k | b.k)}; }

}  // namespace avx512

struct Avx512 {
  static constexpr int kLanes = 16;
  using I = avx512::I;
  using M = avx512::M;

  // Unsigned minimum per lane.
  static I MinU(I a, I b) { return {_mm512_min_epu32(a.v, b.v)}; }
  // Each 16-bit half shifted right by 8: the second byte of a lane whose top byte is 0.
  static I SecondByte(I x) { return {_mm512_srli_epi16(x.v, 8)}; }
  // Lanes holding an odd value; lanes holding a negative one.
  static M OddLanes(I x) { return {_mm512_test_epi32_mask(x.v, _mm512_set1_epi32(1))}; }
  static M NegativeLanes(I x) { return {_mm512_cmplt_epi32_mask(x.v, _mm512_setzero_si512())}; }
  // x - 1 in the lanes m holds.
  static I MinusOneWhere(I x, M m) {
    return {_mm512_mask_sub_epi32(x.v, m.k, x.v, _mm512_set1_epi32(1))};
  }

  static I Splat(int32_t x) { return {_mm512_set1_epi32(x)}; }
  static I Min(I a, I b) { return {_mm512_min_epi32(a.v, b.v)}; }
  static I Max(I a, I b) { return {_mm512_max_epi32(a.v, b.v)}; }
  // Signed high half of 16-bit products, per 16-bit half.
  static I MulHiS16(I a, I b) { return {_mm512_mulhi_epi16(a.v, b.v)}; }
  // The 16-bit halves of packs(a, b) (as PackBytes's first step, saturating) and the bytes of
  // packus(a, b) taken per 16 bits.
  static I PackWords(I a, I b) { return {_mm512_packs_epi32(a.v, b.v)}; }
  static I PackWordBytes(I a, I b) { return {_mm512_packus_epi16(a.v, b.v)}; }
  // Per 128-bit block, the 16 bytes a0..a3 b0..b3 c0..c3 d0..d3 (block pixel j's value of a at
  // byte j, and so on), each clamped to 0..255 on the way: the saturating packs clamp to int16
  // and then to 0..255, which is the clamp to 0..255.
  static I PackBytes(I a, I b, I c, I d) {
    return {_mm512_packus_epi16(_mm512_packs_epi32(a.v, b.v), _mm512_packs_epi32(c.v, d.v))};
  }
  // Byte shuffle inside each 128-bit block; a control byte with its top bit set gives 0.
  static I ShuffleBytes(I data, I control) { return {_mm512_shuffle_epi8(data.v, control.v)}; }
  // j x 0x01010101 for the j-th lane of each 128-bit block.
  static I BlockLaneBytes() {
    return {_mm512_broadcast_i32x4(_mm_setr_epi32(0, 0x01010101, 0x02020202, 0x03030303))};
  }
  // t[idx] for idx in 0..7.
  static I Table8(const int32_t* t, I idx) {
    return {_mm512_permutexvar_epi32(
        idx.v, _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(t))))};
  }
  // t[idx] for idx in 0..15.
  static I Table16(const int32_t* t, I idx) {
    return {_mm512_permutexvar_epi32(idx.v, _mm512_loadu_si512(t))};
  }
  static M Eq(I a, I b) { return {_mm512_cmpeq_epi32_mask(a.v, b.v)}; }
  static M Gt(I a, I b) { return {_mm512_cmpgt_epi32_mask(a.v, b.v)}; }
  static M AndNot(M a, M b) { return {static_cast<__mmask16>(a.k & ~b.k)}; }
  static I Select(M m, I a, I b) { return {_mm512_mask_blend_epi32(m.k, b.v, a.v)}; }
  static M SelectMask(M m, M a, M b) {
    return {static_cast<__mmask16>((m.k & a.k) | (~m.k & b.k))};
  }

  // A hue angle and its sixties, all in single precision (integers below 2^24 are exact):
  // A = RoundHalfAway(float(diff) x 60 / float(den) + hue), x = A - base, turns = x div 60 and
  // fraction = floor((x mod 60) x 512 / 60) for x >= 0. Float arithmetic in place of 32-bit lane
  // products, which are slow.
  static void SixtiesOfHue(I diff, I den, float hue, float base, I& turns, I& fraction) {
    constexpr int kTrunc = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;
    const __m512 y =
        _mm512_add_ps(_mm512_div_ps(_mm512_mul_ps(_mm512_cvtepi32_ps(diff.v), _mm512_set1_ps(60)),
                                    _mm512_cvtepi32_ps(den.v)),
                      _mm512_set1_ps(hue));
    const __mmask16 up = _mm512_cmp_ps_mask(y, _mm512_setzero_ps(), _CMP_GT_OQ);
    const __m512 half = _mm512_mask_blend_ps(up, _mm512_set1_ps(-0.5f), _mm512_set1_ps(0.5f));
    const __m512 x =
        _mm512_sub_ps(_mm512_roundscale_ps(_mm512_add_ps(y, half), kTrunc), _mm512_set1_ps(base));
    // (x + 1/2) / 60 stays at least 1/120 from an integer, far beyond the rounding.
    const __m512 t = _mm512_roundscale_ps(
        _mm512_fmadd_ps(x, _mm512_set1_ps(1.0f / 60), _mm512_set1_ps(0.5f / 60)), kTrunc);
    const __m512 j = _mm512_fnmadd_ps(t, _mm512_set1_ps(60), x);
    turns = {_mm512_cvttps_epi32(t)};
    fraction = {_mm512_cvttps_epi32(_mm512_mul_ps(j, _mm512_set1_ps(512.0f / 60)))};
  }
  // trunc(float(num) / float(den)), each step rounded as IEEE single precision.
  static I TruncQuotient(I num, I den) {
    return {
        _mm512_cvttps_epi32(_mm512_div_ps(_mm512_cvtepi32_ps(num.v), _mm512_cvtepi32_ps(den.v)))};
  }

  // trunc(double(n) / double(k) x factor + 0.5), each step rounded as IEEE double precision.
  static I RoundedScaledQuotient(I n, I k, double factor) {
    auto half = [factor](__m256i n, __m256i k) {
      const __m512d q = _mm512_div_pd(_mm512_cvtepi32_pd(n), _mm512_cvtepi32_pd(k));
      return _mm512_cvttpd_epi32(
          _mm512_add_pd(_mm512_mul_pd(q, _mm512_set1_pd(factor)), _mm512_set1_pd(0.5)));
    };
    return Join(half(_mm512_castsi512_si256(n.v), _mm512_castsi512_si256(k.v)),
                half(_mm512_extracti64x4_epi64(n.v, 1), _mm512_extracti64x4_epi64(k.v, 1)));
  }
  // RoundHalfAway(double(num) / double(den) + addend), each step rounded as IEEE double precision.
  static I RoundHalfAwayQuotientPlus(I num, I den, double addend) {
    auto half = [addend](__m256i num, __m256i den) {
      const __m512d y = _mm512_add_pd(
          _mm512_div_pd(_mm512_cvtepi32_pd(num), _mm512_cvtepi32_pd(den)), _mm512_set1_pd(addend));
      const __mmask8 up = _mm512_cmp_pd_mask(y, _mm512_setzero_pd(), _CMP_GT_OQ);
      const __m512d h = _mm512_mask_blend_pd(up, _mm512_set1_pd(-0.5), _mm512_set1_pd(0.5));
      return _mm512_cvttpd_epi32(_mm512_add_pd(y, h));
    };
    return Join(half(_mm512_castsi512_si256(num.v), _mm512_castsi512_si256(den.v)),
                half(_mm512_extracti64x4_epi64(num.v, 1), _mm512_extracti64x4_epi64(den.v, 1)));
  }
  static I Join(__m256i lo, __m256i hi) {
    return {_mm512_inserti64x4(_mm512_castsi256_si512(lo), hi, 1)};
  }

  static I Gather32(const int32_t* t, I idx) {
    const __m256i lo = _mm512_castsi512_si256(idx.v), hi = _mm512_extracti64x4_epi64(idx.v, 1);
    const __m256i a = _mm256_i32gather_epi32(reinterpret_cast<const int*>(t), lo, 4);
    const __m256i b = _mm256_i32gather_epi32(reinterpret_cast<const int*>(t), hi, 4);
    return {_mm512_inserti64x4(_mm512_castsi256_si512(a), b, 1)};
  }
  // Reads 4 bytes at each 16-bit entry (the table carries a spare entry at its end).
  static I Gather16(const uint16_t* t, I idx) {
    const __m256i lo = _mm512_castsi512_si256(idx.v), hi = _mm512_extracti64x4_epi64(idx.v, 1);
    const __m256i a = _mm256_i32gather_epi32(reinterpret_cast<const int*>(t), lo, 2);
    const __m256i b = _mm256_i32gather_epi32(reinterpret_cast<const int*>(t), hi, 2);
    const __m512i w = _mm512_inserti64x4(_mm512_castsi256_si512(a), b, 1);
    return {_mm512_and_si512(w, _mm512_set1_epi32(0xFFFF))};
  }

  static I Load4(const uint8_t* p) { return {_mm512_loadu_si512(p)}; }
  static void Store4(uint8_t* p, I x) { _mm512_storeu_si512(p, x.v); }

  // RGB24: exactly 48 bytes in (plain loads, so the address sanitizer checks them); each
  // 128-bit quarter gets the 12 bytes of its four pixels.
  static I Load3(const uint8_t* p) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    const __m512i x = _mm512_inserti64x4(_mm512_castsi256_si512(lo), _mm256_castsi128_si256(hi), 1);
    const __m512i quarters = _mm512_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11, 0);
    const __m512i spread =
        _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
    return {_mm512_shuffle_epi8(_mm512_permutexvar_epi32(quarters, x), spread)};
  }
  static void Store3(uint8_t* p, I x) {
    const __m512i pack = _mm512_broadcast_i32x4(
        _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    const __m512i join = _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15, 15, 15, 15);
    const __m512i y = _mm512_permutexvar_epi32(join, _mm512_shuffle_epi8(x.v, pack));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_castsi512_si256(y));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), _mm512_extracti32x4_epi32(y, 2));
  }

  // Planar: 16 bytes of each plane to the lanes as 0x00RRGGBB, and back (each quarter's blue,
  // green and red bytes gathered, then the quarters' blue to the first 16 bytes, and so on).
  static I LoadPlanes(const uint8_t* r, const uint8_t* g, const uint8_t* b) {
    auto lanes = [](const uint8_t* p) {
      return _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    };
    return {_mm512_or_si512(_mm512_or_si512(lanes(b), _mm512_slli_epi32(lanes(g), 8)),
                            _mm512_slli_epi32(lanes(r), 16))};
  }
  static void StorePlanes(uint8_t* r, uint8_t* g, uint8_t* b, I x) {
    const __m512i gather = _mm512_broadcast_i32x4(
        _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, -1, -1, -1, -1));
    const __m512i join = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m512i y = _mm512_permutexvar_epi32(join, _mm512_shuffle_epi8(x.v, gather));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(b), _mm512_castsi512_si128(y));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(g), _mm512_extracti32x4_epi32(y, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r), _mm512_extracti32x4_epi32(y, 2));
  }
};

}  // namespace
}  // namespace tinct::x86
