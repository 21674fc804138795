// 4 lanes of int32 on SSE4.1, for the kernel templates. Include only from files built with
// -msse4.1. Everything has internal linkage, so none of it can leak into baseline code.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace tinct::x86 {
namespace {
namespace sse41 {

struct I {
  __m128i v;
};
struct M {
  __m128i v;
};

inline I operator+(I a, I b) { return {_mm_add_epi32(a.v, b.v)}; }
inline I operator-(I a, I b) { return {_mm_sub_epi32(a.v, b.v)}; }
inline I operator*(I a, I b) { return {_mm_mullo_epi32(a.v, b.v)}; }
inline I operator&(I a, I b) { return {_mm_and_si128(a.v, b.v)}; }
inline I operator|(I a, I b) { return {_mm_or_si128(a.v, b.v)}; }
inline I operator>>(I a, int k) { return {_mm_srai_epi32(a.v, k)}; }
inline I operator<<(I a, int k) { return {_mm_slli_epi32(a.v, k)}; }
inline M operator&(M a, M b) { return {_mm_and_si128(a.v, b.v)}; }
inline M operator|(M a, M b) { return {_mm_or_si128(a.v, b.v)}; }

}  // namespace sse41

struct Sse41 {
  static constexpr int kLanes = 4;
  using I = sse41::I;
  using M = sse41::M;

  // a where m is clear, 0 where it is set; a where m is set, 0 elsewhere. Plain logic: legacy
  // blendv wants its mask in xmm0, which costs moves and spills with 8 registers (i686).
  static I ClearWhere(M m, I a) { return {_mm_andnot_si128(m.v, a.v)}; }
  static I KeepWhere(M m, I a) { return {_mm_and_si128(m.v, a.v)}; }

  // Unsigned minimum per lane.
  static I MinU(I a, I b) { return {_mm_min_epu32(a.v, b.v)}; }
  // Each 16-bit half shifted right by 8: the second byte of a lane whose top byte is 0.
  static I SecondByte(I x) { return {_mm_srli_epi16(x.v, 8)}; }
  // Lanes holding an odd value; lanes holding a negative one.
  static M OddLanes(I x) { return {_mm_srai_epi32(_mm_slli_epi32(x.v, 31), 31)}; }
  static M NegativeLanes(I x) { return {_mm_srai_epi32(x.v, 31)}; }
  // x - 1 in the lanes m holds.
  static I MinusOneWhere(I x, M m) { return {_mm_add_epi32(x.v, m.v)}; }

  static I Splat(int32_t x) { return {_mm_set1_epi32(x)}; }
  static I Min(I a, I b) { return {_mm_min_epi32(a.v, b.v)}; }
  static I Max(I a, I b) { return {_mm_max_epi32(a.v, b.v)}; }
  // Signed high half of 16-bit products, per 16-bit half.
  static I MulHiS16(I a, I b) { return {_mm_mulhi_epi16(a.v, b.v)}; }
  // The 16-bit halves of packs(a, b) (as PackBytes's first step, saturating) and the bytes of
  // packus(a, b) taken per 16 bits.
  static I PackWords(I a, I b) { return {_mm_packs_epi32(a.v, b.v)}; }
  static I PackWordBytes(I a, I b) { return {_mm_packus_epi16(a.v, b.v)}; }
  // Per 128-bit block, the 16 bytes a0..a3 b0..b3 c0..c3 d0..d3 (block pixel j's value of a at
  // byte j, and so on), each clamped to 0..255 on the way: the saturating packs clamp to int16
  // and then to 0..255, which is the clamp to 0..255.
  static I PackBytes(I a, I b, I c, I d) {
    return {_mm_packus_epi16(_mm_packs_epi32(a.v, b.v), _mm_packs_epi32(c.v, d.v))};
  }
  // Byte shuffle inside each 128-bit block; a control byte with its top bit set gives 0.
  static I ShuffleBytes(I data, I control) { return {_mm_shuffle_epi8(data.v, control.v)}; }
  // j x 0x01010101 for the j-th lane of each 128-bit block.
  static I BlockLaneBytes() { return {_mm_setr_epi32(0, 0x01010101, 0x02020202, 0x03030303)}; }
  // t[idx] for idx in 0..7.
  static I Table8(const int32_t* t, I idx) {
    // No variable dword permute: byte shuffles of each half of the table, then a blend.
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 4));
    const __m128i k4 = _mm_slli_epi32(_mm_and_si128(idx.v, _mm_set1_epi32(3)), 2);
    const __m128i rep =
        _mm_shuffle_epi8(k4, _mm_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12));
    const __m128i spread = _mm_add_epi8(rep, _mm_set1_epi32(0x03020100));
    const __m128i pickLo = _mm_shuffle_epi8(lo, spread);
    const __m128i pickHi = _mm_shuffle_epi8(hi, spread);
    return {_mm_blendv_epi8(pickLo, pickHi, _mm_cmpgt_epi32(idx.v, _mm_set1_epi32(3)))};
  }
  static M Eq(I a, I b) { return {_mm_cmpeq_epi32(a.v, b.v)}; }
  static M Gt(I a, I b) { return {_mm_cmpgt_epi32(a.v, b.v)}; }
  static M AndNot(M a, M b) { return {_mm_andnot_si128(b.v, a.v)}; }  // a and not b
  static I Select(M m, I a, I b) { return {_mm_blendv_epi8(b.v, a.v, m.v)}; }
  static M SelectMask(M m, M a, M b) { return {_mm_blendv_epi8(b.v, a.v, m.v)}; }

  static int32_t Read32(const uint16_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }

  // No gather instruction: four scalar reads.
  static I Gather32(const int32_t* t, I idx) {
    return {_mm_setr_epi32(t[_mm_cvtsi128_si32(idx.v)], t[_mm_extract_epi32(idx.v, 1)],
                           t[_mm_extract_epi32(idx.v, 2)], t[_mm_extract_epi32(idx.v, 3)])};
  }
  // 32-bit reads (the 16-bit tables keep a spare entry at the end) and a mask: inserted into
  // the vector straight from memory. Four 16-bit reads were assembled in general registers,
  // which on 32-bit x86 went through the stack as two 4-byte stores and a 16-byte load, a load
  // no store can forward to.
  static I Gather16(const uint16_t* t, I idx) {
    const __m128i w = _mm_setr_epi32(
        Read32(t + _mm_cvtsi128_si32(idx.v)), Read32(t + _mm_extract_epi32(idx.v, 1)),
        Read32(t + _mm_extract_epi32(idx.v, 2)), Read32(t + _mm_extract_epi32(idx.v, 3)));
    return {_mm_and_si128(w, _mm_set1_epi32(0xFFFF))};
  }

  // RGB32: four pixels as they are.
  static I Load4(const uint8_t* p) {
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))};
  }
  static void Store4(uint8_t* p, I x) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x.v); }

  // RGB24: exactly 12 bytes in, each pixel to one lane as 0x00RRGGBB, and back.
  static I Load3(const uint8_t* p) {
    int32_t last;
    std::memcpy(&last, p + 8, 4);
    const __m128i x =
        _mm_insert_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), last, 2);
    return {
        _mm_shuffle_epi8(x, _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1))};
  }
  static void Store3(uint8_t* p, I x) {
    const __m128i y = _mm_shuffle_epi8(
        x.v, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), y);
    const int32_t last = _mm_extract_epi32(y, 2);
    std::memcpy(p + 8, &last, 4);
  }

  // Planar: 4 bytes of each plane to the lanes as 0x00RRGGBB, and back.
  static I LoadPlanes(const uint8_t* r, const uint8_t* g, const uint8_t* b) {
    int32_t rr, gg, bb;
    std::memcpy(&rr, r, 4);
    std::memcpy(&gg, g, 4);
    std::memcpy(&bb, b, 4);
    const __m128i bg = _mm_unpacklo_epi8(_mm_cvtsi32_si128(bb), _mm_cvtsi32_si128(gg));
    return {_mm_unpacklo_epi16(bg, _mm_unpacklo_epi8(_mm_cvtsi32_si128(rr), _mm_setzero_si128()))};
  }
  static void StorePlanes(uint8_t* r, uint8_t* g, uint8_t* b, I x) {
    // Blue bytes to lane 0, green to lane 1, red to lane 2.
    const __m128i y = _mm_shuffle_epi8(
        x.v, _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, -1, -1, -1, -1));
    const int32_t bb = _mm_cvtsi128_si32(y), gg = _mm_extract_epi32(y, 1),
                  rr = _mm_extract_epi32(y, 2);
    std::memcpy(b, &bb, 4);
    std::memcpy(g, &gg, 4);
    std::memcpy(r, &rr, 4);
  }
};

}  // namespace
}  // namespace tinct::x86
