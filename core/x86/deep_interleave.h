// Packed 16-bit pixels (blue, green, red, and alpha when there are four) split into rows of
// each channel and merged back, eight pixels at a time with SSE4.1 shuffles; the rest one at a
// time. Only whole words move, so the bits are those of a plain loop. Include only from files
// built with -msse4.1 or wider (the x86 levels' float lanes).
#pragma once

#include <immintrin.h>

#include <array>
#include <cstdint>

namespace tinct::x86 {
namespace {

struct SseInterleave {
  // pshufb masks taking, from one of three registers of RGB48 (24 words: eight pixels), the
  // words of one channel that lie in it, to their places among the channel's eight.
  using Mask = std::array<uint8_t, 16>;
  static constexpr Mask SplitMask(int channel, int reg) {
    Mask m{};
    for (int w = 0; w < 8; ++w) {
      const int at = w * 3 + channel;  // the word in the 24
      const bool here = at / 8 == reg;
      m[2 * w] = here ? static_cast<uint8_t>((at % 8) * 2) : 0x80;
      m[2 * w + 1] = here ? static_cast<uint8_t>((at % 8) * 2 + 1) : 0x80;
    }
    return m;
  }
  // The reverse: from one channel's eight words, those that belong in register `reg`.
  static constexpr Mask MergeMask(int channel, int reg) {
    Mask m{};
    for (int w = 0; w < 8; ++w) {
      const int at = reg * 8 + w;  // the word in the 24
      const bool mine = at % 3 == channel;
      m[2 * w] = mine ? static_cast<uint8_t>((at / 3) * 2) : 0x80;
      m[2 * w + 1] = mine ? static_cast<uint8_t>((at / 3) * 2 + 1) : 0x80;
    }
    return m;
  }
  static __m128i Shuffle(__m128i v, const Mask& m) {
    return _mm_shuffle_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.data())));
  }
  static __m128i LoadW(const uint16_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static void StoreW(uint16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

  template <int kStep>
  static void Split(const uint16_t* s, uint16_t* r, uint16_t* g, uint16_t* b, int n) {
    int i = 0;
    if constexpr (kStep == 4) {
      for (; i + 8 <= n; i += 8) {
        const uint16_t* p = s + i * 4;
        const __m128i x0 = LoadW(p), x1 = LoadW(p + 8), x2 = LoadW(p + 16), x3 = LoadW(p + 24);
        const __m128i t0 = _mm_unpacklo_epi16(x0, x1), t1 = _mm_unpackhi_epi16(x0, x1);
        const __m128i t2 = _mm_unpacklo_epi16(x2, x3), t3 = _mm_unpackhi_epi16(x2, x3);
        const __m128i u0 = _mm_unpacklo_epi16(t0, t1), u1 = _mm_unpackhi_epi16(t0, t1);
        const __m128i u2 = _mm_unpacklo_epi16(t2, t3), u3 = _mm_unpackhi_epi16(t2, t3);
        StoreW(b + i, _mm_unpacklo_epi64(u0, u2));
        StoreW(g + i, _mm_unpackhi_epi64(u0, u2));
        StoreW(r + i, _mm_unpacklo_epi64(u1, u3));
      }
    } else {
      static constexpr Mask kMasks[3][3] = {{SplitMask(0, 0), SplitMask(0, 1), SplitMask(0, 2)},
                                            {SplitMask(1, 0), SplitMask(1, 1), SplitMask(1, 2)},
                                            {SplitMask(2, 0), SplitMask(2, 1), SplitMask(2, 2)}};
      uint16_t* const out[3] = {b, g, r};
      for (; i + 8 <= n; i += 8) {
        const uint16_t* p = s + i * 3;
        const __m128i x0 = LoadW(p), x1 = LoadW(p + 8), x2 = LoadW(p + 16);
        for (int c = 0; c < 3; ++c)
          StoreW(out[c] + i,
                 _mm_or_si128(_mm_or_si128(Shuffle(x0, kMasks[c][0]), Shuffle(x1, kMasks[c][1])),
                              Shuffle(x2, kMasks[c][2])));
      }
    }
    for (; i < n; ++i) {
      b[i] = s[i * kStep];
      g[i] = s[i * kStep + 1];
      r[i] = s[i * kStep + 2];
    }
  }

  // The fourth sample of each pixel (RGB64) comes from `s`, read before `d` is written (they may
  // be the same).
  template <int kStep>
  static void Merge(const uint16_t* r, const uint16_t* g, const uint16_t* b, const uint16_t* s,
                    uint16_t* d, int n) {
    int i = 0;
    if constexpr (kStep == 4) {
      for (; i + 8 <= n; i += 8) {
        const uint16_t* p = s + i * 4;
        const __m128i x0 = LoadW(p), x1 = LoadW(p + 8), x2 = LoadW(p + 16), x3 = LoadW(p + 24);
        const __m128i t0 = _mm_unpacklo_epi16(x0, x1), t1 = _mm_unpackhi_epi16(x0, x1);
        const __m128i t2 = _mm_unpacklo_epi16(x2, x3), t3 = _mm_unpackhi_epi16(x2, x3);
        const __m128i alpha =
            _mm_unpackhi_epi64(_mm_unpackhi_epi16(t0, t1), _mm_unpackhi_epi16(t2, t3));
        const __m128i bv = LoadW(b + i), gv = LoadW(g + i), rv = LoadW(r + i);
        const __m128i u0 = _mm_unpacklo_epi16(bv, gv), u1 = _mm_unpackhi_epi16(bv, gv);
        const __m128i v0 = _mm_unpacklo_epi16(rv, alpha), v1 = _mm_unpackhi_epi16(rv, alpha);
        uint16_t* q = d + i * 4;
        StoreW(q, _mm_unpacklo_epi32(u0, v0));
        StoreW(q + 8, _mm_unpackhi_epi32(u0, v0));
        StoreW(q + 16, _mm_unpacklo_epi32(u1, v1));
        StoreW(q + 24, _mm_unpackhi_epi32(u1, v1));
      }
    } else {
      static constexpr Mask kMasks[3][3] = {{MergeMask(0, 0), MergeMask(0, 1), MergeMask(0, 2)},
                                            {MergeMask(1, 0), MergeMask(1, 1), MergeMask(1, 2)},
                                            {MergeMask(2, 0), MergeMask(2, 1), MergeMask(2, 2)}};
      for (; i + 8 <= n; i += 8) {
        const __m128i ch[3] = {LoadW(b + i), LoadW(g + i), LoadW(r + i)};
        uint16_t* q = d + i * 3;
        for (int reg = 0; reg < 3; ++reg)
          StoreW(q + reg * 8, _mm_or_si128(_mm_or_si128(Shuffle(ch[0], kMasks[0][reg]),
                                                        Shuffle(ch[1], kMasks[1][reg])),
                                           Shuffle(ch[2], kMasks[2][reg])));
      }
    }
    for (; i < n; ++i) {
      const uint16_t alpha = kStep == 4 ? s[i * 4 + 3] : 0;
      d[i * kStep] = b[i];
      d[i * kStep + 1] = g[i];
      d[i * kStep + 2] = r[i];
      if constexpr (kStep == 4) d[i * 4 + 3] = alpha;
    }
  }
};

}  // namespace
}  // namespace tinct::x86
