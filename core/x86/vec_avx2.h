// 8 lanes of int32 on AVX2, for the kernel templates. Include only from files built with
// -mavx2. Everything has internal linkage, so none of it can leak into baseline code.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace tinct::x86 {
namespace {
namespace avx2 {

struct I {
  __m256i v;
};
struct M {
  __m256i v;
};

inline I operator+(I a, I b) { return {_mm256_add_epi32(a.v, b.v)}; }
inline I operator-(I a, I b) { return {_mm256_sub_epi32(a.v, b.v)}; }
inline I operator*(I a, I b) { return {_mm256_mullo_epi32(a.v, b.v)}; }
inline I operator&(I a, I b) { return {_mm256_and_si256(a.v, b.v)}; }
inline I operator|(I a, I b) { return {_mm256_or_si256(a.v, b.v)}; }
inline I operator>>(I a, int k) { return {_mm256_srai_epi32(a.v, k)}; }
inline I operator<<(I a, int k) { return {_mm256_slli_epi32(a.v, k)}; }
inline M operator&(M a, M b) { return {_mm256_and_si256(a.v, b.v)}; }
inline M operator|(M a, M b) { return {_mm256_or_si256(a.v, b.v)}; }

}  // namespace avx2

struct Avx2 {
  static constexpr int kLanes = 8;
  using I = avx2::I;
  using M = avx2::M;

  // Reads 4 bytes at each 16-bit entry, the next entry left in the upper half.
  static I Gather16Raw(const uint16_t* t, I idx) {
    return {_mm256_i32gather_epi32(reinterpret_cast<const int*>(t), idx.v, 2)};
  }
  // Each lane's byte 0 in its bytes 0..2, byte 3 zero.
  static I BroadcastLowByte(I x) {
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1,
                                            0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1);
    return {_mm256_shuffle_epi8(x.v, spread)};
  }
  // Bits 9..15 of each lane (a hue code's sector) in its bytes 0..2, byte 3 zero.
  static I SectorBytes(I code) { return BroadcastLowByte({_mm256_srli_epi16(code.v, 9)}); }
  static I AddBytes(I a, I b) { return {_mm256_add_epi8(a.v, b.v)}; }
  // t[idx] per byte for idx in 0..15.
  static I Lookup16(const int8_t* t, I idx) {
    const __m128i table = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
    return {_mm256_shuffle_epi8(_mm256_broadcastsi128_si256(table), idx.v)};
  }
  // Unsigned minimum per lane.
  static I MinU(I a, I b) { return {_mm256_min_epu32(a.v, b.v)}; }
  // Each 16-bit half shifted right by 8: the second byte of a lane whose top byte is 0.
  static I SecondByte(I x) { return {_mm256_srli_epi16(x.v, 8)}; }
  // Lanes holding an odd value; lanes holding a negative one. Masks the float blend reads by
  // their sign bit alone, so nothing else of the lane need be set (for Select only).
  static M OddLanes(I x) { return {_mm256_slli_epi32(x.v, 31)}; }
  static M NegativeLanes(I x) { return {x.v}; }
  // x - 1 in the lanes m holds.
  static I MinusOneWhere(I x, M m) { return {_mm256_add_epi32(x.v, m.v)}; }
  // float(diff) x 60 / float(den) + hue, moved half a unit away from zero: truncated, it is the
  // angle rounded half away from zero, each step in single precision.
  static __m256 AngleHalfAway(I diff, I den, float hue) {
    const __m256 y =
        _mm256_add_ps(_mm256_div_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(diff.v), _mm256_set1_ps(60)),
                                    _mm256_cvtepi32_ps(den.v)),
                      _mm256_set1_ps(hue));
    const __m256 up = _mm256_cmp_ps(y, _mm256_setzero_ps(), _CMP_GT_OQ);
    return _mm256_add_ps(y, _mm256_blendv_ps(_mm256_set1_ps(-0.5f), _mm256_set1_ps(0.5f), up));
  }
  // The hue code (sector above base360 << 9 | fraction) of RoundHalfAway(float(diff) x 60 /
  // float(den) + hue), with the angle's steps in single precision as SixtiesOfHue takes them. For
  // x = angle - base360 (a multiple of 360 below every angle) in 0..2982, floor(x x 512 / 60) =
  // (x x 559242) >> 16 holds that code whole: its sixties above bit 9, the fraction below.
  // The product is taken modulo 2^32 with base360's share folded in: the true x x 559242 fits.
  static I HueCodeInSingle(I diff, I den, float hue, int32_t base360) {
    const __m256i angle = _mm256_cvttps_epi32(AngleHalfAway(diff, den, hue));
    const uint32_t shift = 0u - static_cast<uint32_t>(base360) * 559242u;
    return {_mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(angle, _mm256_set1_epi32(559242)),
                                               _mm256_set1_epi32(static_cast<int32_t>(shift))),
                              16)};
  }

  static I Splat(int32_t x) { return {_mm256_set1_epi32(x)}; }
  static I Min(I a, I b) { return {_mm256_min_epi32(a.v, b.v)}; }
  static I Max(I a, I b) { return {_mm256_max_epi32(a.v, b.v)}; }
  // Signed high half of 16-bit products, per 16-bit half.
  static I MulHiS16(I a, I b) { return {_mm256_mulhi_epi16(a.v, b.v)}; }
  // The 16-bit halves of packs(a, b) (as PackBytes's first step, saturating) and the bytes of
  // packus(a, b) taken per 16 bits.
  static I PackWords(I a, I b) { return {_mm256_packs_epi32(a.v, b.v)}; }
  static I PackWordBytes(I a, I b) { return {_mm256_packus_epi16(a.v, b.v)}; }
  // Per 128-bit block, the 16 bytes a0..a3 b0..b3 c0..c3 d0..d3 (block pixel j's value of a at
  // byte j, and so on), each clamped to 0..255 on the way: the saturating packs clamp to int16
  // and then to 0..255, which is the clamp to 0..255.
  static I PackBytes(I a, I b, I c, I d) {
    return {_mm256_packus_epi16(_mm256_packs_epi32(a.v, b.v), _mm256_packs_epi32(c.v, d.v))};
  }
  // Byte shuffle inside each 128-bit block; a control byte with its top bit set gives 0.
  static I ShuffleBytes(I data, I control) { return {_mm256_shuffle_epi8(data.v, control.v)}; }
  // j x 0x01010101 for the j-th lane of each 128-bit block.
  static I BlockLaneBytes() {
    return {_mm256_setr_epi32(0, 0x01010101, 0x02020202, 0x03030303, 0, 0x01010101, 0x02020202,
                              0x03030303)};
  }
  // t[idx] for idx in 0..7.
  static I Table8(const int32_t* t, I idx) {
    return {_mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(t)),
                                        idx.v)};
  }
  static M Eq(I a, I b) { return {_mm256_cmpeq_epi32(a.v, b.v)}; }
  static M Gt(I a, I b) { return {_mm256_cmpgt_epi32(a.v, b.v)}; }
  static M AndNot(M a, M b) { return {_mm256_andnot_si256(b.v, a.v)}; }  // a and not b
  // Lane masks select with the float blend: GCC 12 folds a byte blend into a compare of the
  // mask's byte signs, and where a select picks between constants it emits that compare (one
  // more instruction per select); the float blend's lane sign it matches to the lane compare.
  static __m256i Blend(__m256i m, __m256i a, __m256i b) {
    return _mm256_castps_si256(
        _mm256_blendv_ps(_mm256_castsi256_ps(b), _mm256_castsi256_ps(a), _mm256_castsi256_ps(m)));
  }
  static I Select(M m, I a, I b) { return {Blend(m.v, a.v, b.v)}; }
  static M SelectMask(M m, M a, M b) { return {Blend(m.v, a.v, b.v)}; }

  // As Avx512::SixtiesOfHue, with a separate multiply and add where that has a fused one (the
  // whole sixties stay 1/120 from an integer, and 60 t and x - 60 t are exact either way).
  static void SixtiesOfHue(I diff, I den, float hue, float base, I& turns, I& fraction) {
    constexpr int kTrunc = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;
    const __m256 x =
        _mm256_sub_ps(_mm256_round_ps(AngleHalfAway(diff, den, hue), kTrunc), _mm256_set1_ps(base));
    const __m256 t = _mm256_round_ps(
        _mm256_add_ps(_mm256_mul_ps(x, _mm256_set1_ps(1.0f / 60)), _mm256_set1_ps(0.5f / 60)),
        kTrunc);
    const __m256 j = _mm256_sub_ps(x, _mm256_mul_ps(t, _mm256_set1_ps(60)));
    turns = {_mm256_cvttps_epi32(t)};
    fraction = {_mm256_cvttps_epi32(_mm256_mul_ps(j, _mm256_set1_ps(512.0f / 60)))};
  }
  // trunc(float(num) / float(den)), each step rounded as IEEE single precision.
  static I TruncQuotient(I num, I den) {
    return {
        _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(num.v), _mm256_cvtepi32_ps(den.v)))};
  }
  static I Gather32(const int32_t* t, I idx) {
    return {_mm256_i32gather_epi32(reinterpret_cast<const int*>(t), idx.v, 4)};
  }
  // Reads 4 bytes at each 16-bit entry (the table carries a spare entry at its end).
  static I Gather16(const uint16_t* t, I idx) {
    const __m256i w = _mm256_i32gather_epi32(reinterpret_cast<const int*>(t), idx.v, 2);
    return {_mm256_and_si256(w, _mm256_set1_epi32(0xFFFF))};
  }

  static I Load4(const uint8_t* p) {
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))};
  }
  static void Store4(uint8_t* p, I x) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), x.v); }

  // RGB24: exactly 24 bytes in; each 128-bit half gets the 12 bytes of its four pixels. Bytes
  // 0..15 and 8..23, so no lane crossing is left to do: one byte shuffle per half.
  static I Load3(const uint8_t* p) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 4,
                                            5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    return {
        _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), spread)};
  }
  // Bytes 0..15 and 8..23 (the overlap written twice with the same bytes).
  static void Store3(uint8_t* p, I x) {
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0,
                                          1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i y = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(x.v, pack),
                                                  _mm256_setr_epi32(0, 1, 2, 4, 2, 4, 5, 6));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(y));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8), _mm256_extracti128_si256(y, 1));
  }

  // Planar: 8 bytes of each plane to the lanes as 0x00RRGGBB (blue and green interleaved, then
  // red and zero by 16 bits), and back.
  static I LoadPlanes(const uint8_t* r, const uint8_t* g, const uint8_t* b) {
    const __m128i bg = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(g)));
    const __m128i r0 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r)),
                                         _mm_setzero_si128());
    return {_mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi16(bg, r0)),
                                    _mm_unpackhi_epi16(bg, r0), 1)};
  }
  static void StorePlanes(uint8_t* r, uint8_t* g, uint8_t* b, I x) {
    // Per half: blue bytes to lane 0, green to 1, red to 2; then blue of both halves to the
    // first 8 bytes, green to the next, red to the upper half's first.
    const __m256i gather = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, -1, -1, -1, -1,
                                            0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, -1, -1, -1, -1);
    const __m256i y = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(x.v, gather),
                                                  _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    const __m128i lo = _mm256_castsi256_si128(y);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(b), lo);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(g), _mm_unpackhi_epi64(lo, lo));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(r), _mm256_extracti128_si256(y, 1));
  }
};

}  // namespace
}  // namespace tinct::x86
