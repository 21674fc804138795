#include "lut_bound.h"

#include <immintrin.h>

#include <cstring>

namespace tinct::bench {
namespace {

void RowScalar(const ChannelTables& t, uint8_t* p, int pixels, int step) {
  const uint8_t* b = t.t[0].data();
  const uint8_t* g = t.t[1].data();
  const uint8_t* r = t.t[2].data();
  for (int i = 0; i < pixels; ++i, p += step) {
    p[0] = b[p[0]];
    p[1] = g[p[1]];
    p[2] = r[p[2]];
  }
}

// Each channel's entries shifted to its place in a BGRA dword, so three reads OR together.
struct ShiftedTables {
  alignas(32) int32_t t[3][256];
  explicit ShiftedTables(const ChannelTables& c) {
    for (int ch = 0; ch < 3; ++ch)
      for (int i = 0; i < 256; ++i) t[ch][i] = int32_t(uint32_t{c.t[ch][i]} << (8 * ch));
  }
};

// A pixel read and written as one word: fewer memory operations than a byte each.
void RowWords(const ShiftedTables& t, uint8_t* p, int pixels, int step) {
  int i = 0;
  if (step == 4) {
    for (; i < pixels; ++i) {
      uint32_t x;
      std::memcpy(&x, p + 4 * i, 4);
      x = (x & 0xFF000000u) | uint32_t(t.t[0][x & 255]) | uint32_t(t.t[1][(x >> 8) & 255]) |
          uint32_t(t.t[2][(x >> 16) & 255]);
      std::memcpy(p + 4 * i, &x, 4);
    }
    return;
  }
  // Four pixels as three words.
  for (; i + 4 <= pixels; i += 4) {
    uint8_t* q = p + 3 * i;
    uint32_t w[3];
    std::memcpy(w, q, 12);
    const uint32_t a = w[0], b = w[1], c = w[2];
    const auto B = [&t](uint32_t x) { return uint32_t(t.t[0][x & 255]); };
    const auto G = [&t](uint32_t x) { return uint32_t(t.t[1][x & 255]) >> 8; };
    const auto R = [&t](uint32_t x) { return uint32_t(t.t[2][x & 255]) >> 16; };
    w[0] = B(a) | G(a >> 8) << 8 | R(a >> 16) << 16 | B(a >> 24) << 24;
    w[1] = G(b) | R(b >> 8) << 8 | B(b >> 16) << 16 | G(b >> 24) << 24;
    w[2] = R(c) | B(c >> 8) << 8 | G(c >> 16) << 16 | R(c >> 24) << 24;
    std::memcpy(q, w, 12);
  }
  for (; i < pixels; ++i) {
    uint8_t* q = p + 3 * i;
    for (int ch = 0; ch < 3; ++ch) q[ch] = uint8_t(t.t[ch][q[ch]] >> (8 * ch));
  }
}

__attribute__((target("avx2"))) void RowGather32(const ShiftedTables& t, uint8_t* p, int pixels) {
  const __m256i low = _mm256_set1_epi32(0xFF), alpha = _mm256_set1_epi32(int32_t(0xFF000000));
  int i = 0;
  for (; i + 8 <= pixels; i += 8) {
    uint8_t* at = p + 4 * i;
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    __m256i o = _mm256_and_si256(x, alpha);
    o = _mm256_or_si256(o, _mm256_i32gather_epi32(t.t[0], _mm256_and_si256(x, low), 4));
    o = _mm256_or_si256(
        o, _mm256_i32gather_epi32(t.t[1], _mm256_and_si256(_mm256_srli_epi32(x, 8), low), 4));
    o = _mm256_or_si256(
        o, _mm256_i32gather_epi32(t.t[2], _mm256_and_si256(_mm256_srli_epi32(x, 16), low), 4));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), o);
  }
  for (; i < pixels; ++i) {
    uint8_t* q = p + 4 * i;
    for (int ch = 0; ch < 3; ++ch) q[ch] = uint8_t(t.t[ch][q[ch]] >> (8 * ch));
  }
}

// Eight pixels from a 32-byte load (the last 8 bytes are the next pixels, stored back as read).
__attribute__((target("avx2"))) void RowGather24(const ShiftedTables& t, uint8_t* p, int pixels) {
  const __m256i spread = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
  const __m256i pickB =
      _mm256_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1, 0, -1, -1, -1, 3,
                       -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1);
  const __m256i compact = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                           0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  int i = 0;
  for (; 3 * i + 32 <= 3 * pixels; i += 8) {
    uint8_t* at = p + 3 * i;
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i lanes = _mm256_permutevar8x32_epi32(x, spread);
    // Index bytes 0,3,6,9 (blue), 1,4,7,10 (green), 2,5,8,11 (red) of each lane, as dwords.
    const __m256i b = _mm256_shuffle_epi8(lanes, pickB);
    const __m256i g = _mm256_shuffle_epi8(_mm256_srli_si256(lanes, 1), pickB);
    const __m256i r = _mm256_shuffle_epi8(_mm256_srli_si256(lanes, 2), pickB);
    __m256i o = _mm256_i32gather_epi32(t.t[0], b, 4);
    o = _mm256_or_si256(o, _mm256_i32gather_epi32(t.t[1], g, 4));
    o = _mm256_or_si256(o, _mm256_i32gather_epi32(t.t[2], r, 4));
    o = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(o, compact), join);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_blend_epi32(o, x, 0xC0));
  }
  for (; i < pixels; ++i) {
    uint8_t* q = p + 3 * i;
    for (int ch = 0; ch < 3; ++ch) q[ch] = uint8_t(t.t[ch][q[ch]] >> (8 * ch));
  }
}

// A 256-entry lookup of 32 bytes from sixteen 16-entry tables (each in both lanes): vpshufb
// reads the one whose high nibble matches, the others give 0 (index bit 7 set by the saturating
// add).
__attribute__((target("avx2"))) inline __m256i Shuffle256(const __m256i* t, __m256i x) {
  const __m256i sixteen = _mm256_set1_epi8(16), offset = _mm256_set1_epi8(0x70);
  __m256i r = _mm256_shuffle_epi8(t[0], _mm256_adds_epu8(x, offset));
  for (int h = 1; h < 16; ++h) {
    x = _mm256_sub_epi8(x, sixteen);
    r = _mm256_or_si256(r, _mm256_shuffle_epi8(t[h], _mm256_adds_epu8(x, offset)));
  }
  return r;
}

// RGB32, 32 pixels at a time: four vectors transposed into blue, green, red and alpha planes
// (byte order within a plane does not matter to a lookup), each colour plane looked up, and back.
__attribute__((target("avx2"))) void RowShuffle32(const ChannelTables& c, uint8_t* p, int pixels) {
  __m256i t[3][16];
  for (int ch = 0; ch < 3; ++ch)
    for (int h = 0; h < 16; ++h)
      t[ch][h] = _mm256_broadcastsi128_si256(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.t[ch].data() + 16 * h)));
  // Within a lane: byte 4c+k of the result is byte 4k+c (its own inverse).
  const __m256i group = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4,
                                         8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  int i = 0;
  for (; i + 32 <= pixels; i += 32) {
    __m256i* at = reinterpret_cast<__m256i*>(p + 4 * i);
    __m256i v[4];
    for (int k = 0; k < 4; ++k) v[k] = _mm256_shuffle_epi8(_mm256_loadu_si256(at + k), group);
    const __m256i t0 = _mm256_unpacklo_epi32(v[0], v[1]), t1 = _mm256_unpacklo_epi32(v[2], v[3]);
    const __m256i t2 = _mm256_unpackhi_epi32(v[0], v[1]), t3 = _mm256_unpackhi_epi32(v[2], v[3]);
    const __m256i b = Shuffle256(t[0], _mm256_unpacklo_epi64(t0, t1));
    const __m256i g = Shuffle256(t[1], _mm256_unpackhi_epi64(t0, t1));
    const __m256i r = Shuffle256(t[2], _mm256_unpacklo_epi64(t2, t3));
    const __m256i a = _mm256_unpackhi_epi64(t2, t3);
    const __m256i bgLo = _mm256_unpacklo_epi32(b, g), raLo = _mm256_unpacklo_epi32(r, a);
    const __m256i bgHi = _mm256_unpackhi_epi32(b, g), raHi = _mm256_unpackhi_epi32(r, a);
    v[0] = _mm256_unpacklo_epi64(bgLo, raLo);
    v[1] = _mm256_unpackhi_epi64(bgLo, raLo);
    v[2] = _mm256_unpacklo_epi64(bgHi, raHi);
    v[3] = _mm256_unpackhi_epi64(bgHi, raHi);
    for (int k = 0; k < 4; ++k) _mm256_storeu_si256(at + k, _mm256_shuffle_epi8(v[k], group));
  }
  RowScalar(c, p + 4 * i, pixels - i, 4);
}

// RGB24, 32 pixels at a time: each lane takes 16 pixels (48 bytes, from three 16-byte loads),
// splits them into blue, green and red with three vpshufb per plane, and joins them back the
// same way. mask.in[ch][k]: where plane ch's bytes sit in the lane's k-th 16 bytes; mask.out[k]
// [ch]: where the k-th 16 bytes take plane ch's.
struct Rgb24Masks {
  alignas(32) int8_t in[3][3][32], out[3][3][32];
  Rgb24Masks() {
    for (int lane = 0; lane < 2; ++lane)
      for (int k = 0; k < 3; ++k)
        for (int ch = 0; ch < 3; ++ch)
          for (int j = 0; j < 16; ++j) {
            const int from = 3 * j + ch;  // pixel j's byte ch in the lane's 48 bytes
            in[ch][k][16 * lane + j] = int8_t(from / 16 == k ? from % 16 : -1);
            const int to = 16 * k + j;  // byte j of the k-th 16 bytes
            out[k][ch][16 * lane + j] = int8_t(to % 3 == ch ? to / 3 : -1);
          }
  }
};

__attribute__((target("avx2"))) inline __m256i Mask(const int8_t* m) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(m));
}

__attribute__((target("avx2"))) void RowShuffle24(const ChannelTables& c, uint8_t* p, int pixels) {
  static const Rgb24Masks masks;
  __m256i t[3][16];
  for (int ch = 0; ch < 3; ++ch)
    for (int h = 0; h < 16; ++h)
      t[ch][h] = _mm256_broadcastsi128_si256(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.t[ch].data() + 16 * h)));
  int i = 0;
  for (; i + 32 <= pixels; i += 32) {
    uint8_t* at = p + 3 * i;
    __m256i v[3];
    for (int k = 0; k < 3; ++k)
      v[k] = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(at + 48 + 16 * k),
                                 reinterpret_cast<const __m128i*>(at + 16 * k));
    __m256i plane[3];
    for (int ch = 0; ch < 3; ++ch) {
      __m256i x = _mm256_shuffle_epi8(v[0], Mask(masks.in[ch][0]));
      x = _mm256_or_si256(x, _mm256_shuffle_epi8(v[1], Mask(masks.in[ch][1])));
      x = _mm256_or_si256(x, _mm256_shuffle_epi8(v[2], Mask(masks.in[ch][2])));
      plane[ch] = Shuffle256(t[ch], x);
    }
    for (int k = 0; k < 3; ++k) {
      __m256i x = _mm256_shuffle_epi8(plane[0], Mask(masks.out[k][0]));
      x = _mm256_or_si256(x, _mm256_shuffle_epi8(plane[1], Mask(masks.out[k][1])));
      x = _mm256_or_si256(x, _mm256_shuffle_epi8(plane[2], Mask(masks.out[k][2])));
      _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(at + 48 + 16 * k),
                           reinterpret_cast<__m128i*>(at + 16 * k), x);
    }
  }
  RowScalar(c, p + 3 * i, pixels - i, 3);
}

// Each table as four 64-byte registers (vpermi2b looks up 128 entries, the index's top bit picks
// the half), and which bytes of each vector are which channel: RGB32's vectors all start at a
// pixel, RGB24's pattern repeats every three vectors (64 pixels). Built once per frame.
struct PermuteTables {
  __m512i q[3][4];
  __mmask64 masks[3][3];  // [vector of the block][channel]
  int vectors;
};

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i Lookup(const __m512i* q,
                                                                             __m512i x,
                                                                             __mmask64 high) {
  const __m512i lo = _mm512_permutex2var_epi8(q[0], x, q[1]);
  const __m512i hi = _mm512_permutex2var_epi8(q[2], x, q[3]);
  return _mm512_mask_blend_epi8(high, lo, hi);
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i Vector(
    const PermuteTables& t, __m512i x, const __mmask64* channel) {
  const __mmask64 high = _mm512_movepi8_mask(x);
  __m512i o = _mm512_mask_blend_epi8(channel[0], x, Lookup(t.q[0], x, high));
  o = _mm512_mask_blend_epi8(channel[1], o, Lookup(t.q[1], x, high));
  return _mm512_mask_blend_epi8(channel[2], o, Lookup(t.q[2], x, high));
}

// Byte j of a vector starting `phase` bytes into the repeating pattern of `step` channels.
__mmask64 ChannelMask(int step, int phase, int channel) {
  __mmask64 m = 0;
  for (int j = 0; j < 64; ++j)
    if ((phase + j) % step == channel) m |= __mmask64{1} << j;
  return m;
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) PermuteTables MakePermuteTables(
    const ChannelTables& c, int step) {
  PermuteTables t;
  for (int ch = 0; ch < 3; ++ch)
    for (int k = 0; k < 4; ++k) t.q[ch][k] = _mm512_loadu_si512(c.t[ch].data() + 64 * k);
  t.vectors = step == 4 ? 1 : 3;
  for (int v = 0; v < t.vectors; ++v)
    for (int ch = 0; ch < 3; ++ch) t.masks[v][ch] = ChannelMask(step, (64 * v) % step, ch);
  return t;
}

template <int kVectors>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void RowPermute(const PermuteTables& t,
                                                                       const ChannelTables& c,
                                                                       uint8_t* p, int pixels,
                                                                       int step) {
  const PermuteTables local = t;    // in registers: the byte stores could alias `t`
  const int block = 64 * kVectors;  // bytes
  const int bytes = pixels * step;
  int at = 0;
  for (; at + block <= bytes; at += block)
    for (int v = 0; v < kVectors; ++v) {
      uint8_t* at64 = p + at + 64 * v;
      _mm512_storeu_si512(at64, Vector(local, _mm512_loadu_si512(at64), local.masks[v]));
    }
  RowScalar(c, p + at, (bytes - at) / step, step);
}

}  // namespace

const char* LutPassName(LutPass p) {
  switch (p) {
    case LutPass::kScalar:
      return "scalar_bytes";
    case LutPass::kWords:
      return "scalar_words";
    case LutPass::kGatherAvx2:
      return "avx2_gather";
    case LutPass::kShuffleAvx2:
      return "avx2_vpshufb";
    case LutPass::kPermuteAvx512:
      return "avx512_vpermi2b";
  }
  return "?";
}

SimdLevel LutPassLevel(LutPass p) {
  switch (p) {
    case LutPass::kScalar:
    case LutPass::kWords:
      return SimdLevel::kScalar;
    case LutPass::kGatherAvx2:
    case LutPass::kShuffleAvx2:
      return SimdLevel::kAvx2;
    case LutPass::kPermuteAvx512:
      return SimdLevel::kAvx512;
  }
  return SimdLevel::kScalar;
}

bool LutPassSupported(LutPass p) {
  __builtin_cpu_init();
  switch (p) {
    case LutPass::kScalar:
    case LutPass::kWords:
      return true;
    case LutPass::kGatherAvx2:
    case LutPass::kShuffleAvx2:
      return __builtin_cpu_supports("avx2");
    case LutPass::kPermuteAvx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vbmi");
  }
  return false;
}

void RunLutPass(LutPass p, const ChannelTables& tables, const FrameView& v) {
  const int pixels = v.rowSize / v.pixelStep;
  if (p == LutPass::kGatherAvx2 || p == LutPass::kWords) {
    const ShiftedTables shifted(tables);
    for (int y = 0; y < v.height; ++y) {
      uint8_t* row = v.base + y * v.pitch;
      if (p == LutPass::kWords) {
        RowWords(shifted, row, pixels, v.pixelStep);
      } else {
        v.pixelStep == 4 ? RowGather32(shifted, row, pixels) : RowGather24(shifted, row, pixels);
      }
    }
    return;
  }
  if (p == LutPass::kShuffleAvx2) {
    for (int y = 0; y < v.height; ++y) {
      uint8_t* row = v.base + y * v.pitch;
      v.pixelStep == 4 ? RowShuffle32(tables, row, pixels) : RowShuffle24(tables, row, pixels);
    }
    return;
  }
  if (p == LutPass::kPermuteAvx512) {
    const PermuteTables t = MakePermuteTables(tables, v.pixelStep);
    for (int y = 0; y < v.height; ++y) {
      uint8_t* row = v.base + y * v.pitch;
      v.pixelStep == 4 ? RowPermute<1>(t, tables, row, pixels, 4)
                       : RowPermute<3>(t, tables, row, pixels, 3);
    }
    return;
  }
  for (int y = 0; y < v.height; ++y) RowScalar(tables, v.base + y * v.pitch, pixels, v.pixelStep);
}

}  // namespace tinct::bench
