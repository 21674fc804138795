// The fast paths as templates over one instruction set's lane type (vec_*.h). Each kernel file
// includes this after its vec header; the lane types have internal linkage, so every
// instantiation stays inside the file that was compiled for that instruction set.
//
// Lanes hold int32 and wrap like the scalar 32-bit path; instances that could overflow never
// come here (they take the wide scalar path), so every lane computes exactly what the scalar
// formulas compute.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/fast_path/row_kernels.h"

namespace tinct::x86 {
namespace {

using fast_path::HueAngles;
using fast_path::IntensityArgs;
using fast_path::IntensityRows;
using fast_path::kCellSources;
using fast_path::kInDouble;
using fast_path::kInSingle;
using fast_path::kRead;
using fast_path::ValueLightnessArgs;
using fast_path::ValueLightnessRows;

constexpr int32_t kFull = 130560;  // full-scale level, 255 x 512

// Byte-shuffle controls that place a pixel's three output candidates as blue, green, red (the
// fourth byte zero): byte k names the candidate for channel k, candidate i of block pixel j
// sitting at byte 4 i + j (PackBytes); BlockLaneBytes adds the j.
// Entries 6..15 repeat 0..9, so a sector turned by whole sectors (up to 10) needs no reduction
// where a 16-entry lookup is one instruction.
struct Controls {
  int32_t t[16];
};
constexpr int32_t Control(int blue, int green, int red) {
  return blue * 4 | (green * 4) << 8 | (red * 4) << 16 | static_cast<int32_t>(0x80000000u);
}
// Value / lightness candidates: 0 top, 1 down, 2 bot, 3 up. Channel k (red 0, green 1, blue 2)
// of sector s takes what red takes in sector s - 2k.
constexpr int ValueCandidate(int channel, int sector) {
  const int t = ((sector - 2 * channel) % 6 + 6) % 6;
  constexpr int kRed[6] = {0, 1, 2, 2, 3, 0};  // top, down, bot, bot, up, top
  return kRed[t];
}
constexpr Controls ValueControls() {
  Controls c{};
  for (int s = 0; s < 16; ++s)
    c.t[s] = Control(ValueCandidate(2, s % 6), ValueCandidate(1, s % 6), ValueCandidate(0, s % 6));
  return c;
}
constexpr Controls kValueControls = ValueControls();

// The same as one byte table: entry i is what red takes in sector i mod 6, times 4. Channel k
// of turned sector t takes what red takes in t - 2k, so its byte of the index is t plus an
// offset of -2k mod 6 (blue 2, green 4, red 0), at most 5 + 4 + 4; the fourth byte reads
// entry 0.
struct ByteControls {
  int8_t t[16];
};
constexpr ByteControls ValueByteControls() {
  ByteControls c{};
  for (int i = 0; i < 16; ++i) c.t[i] = static_cast<int8_t>(ValueCandidate(0, i % 6) * 4);
  return c;
}
constexpr ByteControls kValueBytes = ValueByteControls();
// Turns 0, 2, 4 (red, green, blue largest) with the channel offsets, bytes blue, green, red.
constexpr int32_t ValueTurnBytes(int turn) { return (turn + 2) | (turn + 4) << 8 | turn << 16; }
constexpr int32_t kValueTurnBytes[3] = {ValueTurnBytes(0), ValueTurnBytes(2), ValueTurnBytes(4)};

// Intensity candidates: 0 a, 1 the other one (b of the formulas), 2 the extreme (Lo when
// high, Hi otherwise). In each sector one channel takes a; of the other two, which takes the
// extreme swaps between the halves.
constexpr int IntensityCandidate(int channel, int s, bool high) {
  const bool a = channel == 0   ? (s == 1 || s == 4)
                 : channel == 1 ? (s == 0 || s == 3)
                                : (s == 2 || s == 5);
  if (a) return 0;
  bool e = false;
  if (channel == 0) {
    e = high ? (s == 2 || s == 3) : (s == 0 || s == 5);
  } else if (channel == 1) {
    e = high ? (s == 4 || s == 5) : (s == 1 || s == 2);
  } else {
    e = high ? (s == 0 || s == 1) : (s == 3 || s == 4);
  }
  return e ? 2 : 1;
}
constexpr Controls IntensityControls(bool high) {
  Controls c{};
  for (int s = 0; s < 16; ++s)
    c.t[s] = Control(IntensityCandidate(2, s % 6, high), IntensityCandidate(1, s % 6, high),
                     IntensityCandidate(0, s % 6, high));
  return c;
}
constexpr Controls kIntensityHigh = IntensityControls(true);
constexpr Controls kIntensityLow = IntensityControls(false);

// As one byte table, as for value: channel k of sector s takes what red takes in s - 2k, and
// the lower half what the upper takes three sectors on. Index bytes: sector (0..5) + 3 below +
// the channel offset (blue 2, green 4, red 0), at most 12.
constexpr bool IntensityRotates() {
  for (int s = 0; s < 6; ++s)
    for (int k = 0; k < 3; ++k)
      for (const bool high : {false, true})
        if (IntensityCandidate(k, s, high) !=
            IntensityCandidate(0, ((s - 2 * k) % 6 + 6 + (high ? 0 : 3)) % 6, true))
          return false;
  return true;
}
static_assert(IntensityRotates(), "intensity candidates rotate with the sector");
constexpr ByteControls IntensityByteControls() {
  ByteControls c{};
  for (int i = 0; i < 16; ++i) c.t[i] = static_cast<int8_t>(IntensityCandidate(0, i % 6, true) * 4);
  return c;
}
constexpr ByteControls kIntensityBytes = IntensityByteControls();
constexpr int32_t kIntensityOffsets = 2 | 4 << 8;  // blue, green, red 0

// Applies fn to every pixel of a row read from src, written to dst (src itself, or apart from
// it). fn maps lanes of 0x00RRGGBB to lanes of 0x00RRGGBB. kLayout: a fast_path::PixelLayout.
template <class Isa, int kLayout, class Fn>
inline void WalkRow(const uint8_t* src, uint8_t* dst, int pixels, Fn fn) {
  using I = typename Isa::I;
  constexpr int kN = Isa::kLanes;
  constexpr int kStep = kLayout == fast_path::kRgb24 ? 3 : 4;
  auto block = [&fn](const uint8_t* in, uint8_t* out) {
    if constexpr (kStep == 4) {
      const I x = Isa::Load4(in);
      const I alpha = x & Isa::Splat(int32_t(0xFF000000u));
      // Alpha goes out as it came in.
      if constexpr (kLayout == fast_path::kRgba) {
        // One byte shuffle swaps red and blue and clears alpha on the way in; the same one swaps
        // them back on the way out (fn leaves the top byte zero). Byte 4j + k of each 128-bit
        // block takes byte 4j + 2 - k for k < 3; byte 4j + 3 has its control's top bit set: zero.
        const I swap = Isa::Splat(int32_t(0x80000102u)) + (Isa::BlockLaneBytes() << 2);
        Isa::Store4(out, Isa::ShuffleBytes(fn(Isa::ShuffleBytes(x, swap)), swap) | alpha);
      } else {
        Isa::Store4(out, fn(x & Isa::Splat(0x00FFFFFF)) | alpha);
      }
    } else {
      Isa::Store3(out, fn(Isa::Load3(in)));
    }
  };
  int i = 0;
  for (; i + kN <= pixels; i += kN) block(src + size_t(i) * kStep, dst + size_t(i) * kStep);
  if (i < pixels) {
    // The last partial block runs in a local copy: nothing is read or written past the row's
    // last pixel.
    uint8_t tail[kN * kStep] = {};
    const size_t bytes = size_t(pixels - i) * kStep;
    std::memcpy(tail, src + size_t(i) * kStep, bytes);
    block(tail, tail);
    std::memcpy(dst + size_t(i) * kStep, tail, bytes);
  }
}

// The same on one row of three planes: each block's bytes of the red, green and blue planes go
// straight into lanes of 0x00RRGGBB (Isa::LoadPlanes) and back out (Isa::StorePlanes), so fn
// meets what it meets on packed rows.
template <class Isa, class Fn>
inline void WalkPlanarRow(const PlanarRow& row, int pixels, Fn fn) {
  constexpr int kN = Isa::kLanes;
  const uint8_t *r = row.src[0], *g = row.src[1], *b = row.src[2];
  uint8_t *ro = row.dst[0], *go = row.dst[1], *bo = row.dst[2];
  int i = 0;
  for (; i + kN <= pixels; i += kN)
    Isa::StorePlanes(ro + i, go + i, bo + i, fn(Isa::LoadPlanes(r + i, g + i, b + i)));
  if (i < pixels) {
    // The last partial block in local copies, as WalkRow's.
    uint8_t tail[3][kN] = {};
    const size_t n = size_t(pixels - i);
    std::memcpy(tail[0], r + i, n);
    std::memcpy(tail[1], g + i, n);
    std::memcpy(tail[2], b + i, n);
    Isa::StorePlanes(tail[0], tail[1], tail[2], fn(Isa::LoadPlanes(tail[0], tail[1], tail[2])));
    std::memcpy(ro + i, tail[0], n);
    std::memcpy(go + i, tail[1], n);
    std::memcpy(bo + i, tail[2], n);
  }
}

// A splatted constant read from memory on 8 lanes. GCC 12, short of registers there, rebuilt
// some constants from immediates in every block (a move, a vmovd and a broadcast, two of them on
// the vector pipes the kernels are bound by); through a pointer it cannot see into, the value
// can only be loaded again, which folds into the instruction using it. Elsewhere a plain splat.
template <int32_t kV>
struct alignas(32) SplatRow {
  int32_t v[8];
};
template <int32_t kV>
constexpr SplatRow<kV> kSplatRow = {{kV, kV, kV, kV, kV, kV, kV, kV}};
template <class Isa, int32_t kV>
inline typename Isa::I Constant() {
  if constexpr (Isa::kLanes == 8) {
    const int32_t* p = kSplatRow<kV>.v;
    asm("" : "+r"(p));
    return Isa::Load4(reinterpret_cast<const uint8_t*>(p));
  } else {
    return Isa::Splat(kV);
  }
}

template <class Isa>
inline typename Isa::I Clamp(typename Isa::I v, int32_t lo, int32_t hi) {
  return Isa::Min(Isa::Max(v, Isa::Splat(lo)), Isa::Splat(hi));
}

// Sector of the source hue's table entry, turned by whole sectors. hueSector steps by exactly
// one sector per sixty degrees, so adding sixty degrees to an angle adds one to its sector and
// keeps its fraction (checked when the derived table is built).
// Subtracts 6 from sectors 6..11: below 6 the difference wraps to above every sector, so the
// unsigned minimum keeps the sector.
template <class Isa>
inline typename Isa::I TurnSector(typename Isa::I sector) {
  return Isa::MinU(sector, sector - Constant<Isa, 6>());
}

// controls[sector mod 6] for a turned sector in 0..13: one 16-entry lookup where the
// instruction set has it, else one reduction (to 0..7) and an 8-entry lookup.
template <class Isa>
inline typename Isa::I ControlOf(const Controls& controls, typename Isa::I turned) {
  if constexpr (Isa::kLanes == 16) {
    return Isa::Table16(controls.t, turned);
  } else {
    return Isa::Table8(controls.t, TurnSector<Isa>(turned));
  }
}

// The channels of lanes packed as 0x00RRGGBB, with their largest and smallest.
template <class Isa>
struct Unpacked {
  typename Isa::I b, g, r, mx, mn;
};

template <class Isa>
inline Unpacked<Isa> Unpack(typename Isa::I x) {
  const typename Isa::I k255 = Isa::Splat(255);
  // The top byte is 0, so the 16-bit shift leaves g alone in its lane.
  const typename Isa::I b = x & k255, g = Isa::SecondByte(x), r = x >> 16;
  return {b, g, r, Isa::Max(r, Isa::Max(g, b)), Isa::Min(r, Isa::Min(g, b))};
}

// The sector and fraction of hueSector[NormaliseHue(h)] for |h| <= 15901 (the hue is reduced
// to |hue| <= 15840), by multiplications: x = h + 45 x 360 lies in 0..32101, x div 60 =
// (x x 34953) >> 21 for x < 74898, t mod 6 by (t x 10923) >> 16 for t < 32768, and the
// fraction j x 512 / 60 rounded down = (j x 8947968) >> 20 for j < 60. The instance compares
// the result with its tables before any kernel relies on it.
template <class Isa>
struct SectorFraction {
  typename Isa::I sector, f;
};
template <class Isa>
inline SectorFraction<Isa> SectorFractionOf(typename Isa::I h) {
  using I = typename Isa::I;
  const I x = h + Isa::Splat(45 * 360);
  const I turns = (x * Isa::Splat(34953)) >> 21;  // whole sixties
  const I j = x - turns * Isa::Splat(60);
  const I sector = turns - ((turns * Isa::Splat(10923)) >> 16) * Isa::Splat(6);
  return {sector, (j * Isa::Splat(8947968)) >> 20};
}

// hueSector[NormaliseHue(hueFromDiff[diff][c])] as the table builds it, RoundHalfAway(diff x 60
// / c + hue), in two forms; c = 0 only meets diff = 0, which gives the hue itself, as column 0
// holds.
// kInDouble: the table's own double-precision steps, then SectorFractionOf.
// kInSingle: the same steps in single precision (equal to the table for most hues). On 16 lanes
// the sector and fraction in single precision too, counted from the instance's base (a multiple
// of 60 below every angle it meets, HueAnglesOf): float operations instead of five 32-bit lane
// products, which are slow at 512 bits on Zen 4. On 8 lanes the code as one product of the
// whole angle (Isa::HueCodeInSingle), counted from the multiple of 360 below the base: eight
// fewer operations and half the latency, which is what bounds the computed forms on Zen 3. The
// sector (base sector + whole sixties) is left unreduced, 0..8; HueCodesByArithmetic refuses
// cells where the control lookup's range (kMaxSector) does not hold.
// The largest sector HueByArithmetic may give: a kernel adds up to 5 and reads its control word
// mod 6 by one lookup of 16 entries (exact up to 15 in all), or by one reduction and 8 entries
// that repeat (exact up to 13).
template <class Isa>
constexpr int32_t kMaxSector = Isa::kLanes == 16 ? 10 : 8;

// A hue code's parts: its sector above bit 9, the fraction below.
template <class Isa>
inline SectorFraction<Isa> SplitCode(typename Isa::I code) {
  return {code >> 9, code & Isa::Splat(511)};
}

template <class Isa, int kHow>
inline SectorFraction<Isa> HueByArithmetic(const HueAngles& h, typename Isa::I diff,
                                           typename Isa::I c) {
  using I = typename Isa::I;
  const I den = Isa::Max(c, Isa::Splat(1));
  if constexpr (kHow == kInSingle && Isa::kLanes == 8) {
    // The whole code from one product (Isa::HueCodeInSingle), its sector counted from
    // base360 = base - 60 baseSector: base sector plus whole sixties, 0..8, unreduced.
    return SplitCode<Isa>(
        Isa::HueCodeInSingle(diff, den, static_cast<float>(h.hue), h.base - 60 * h.baseSector));
  } else if constexpr (kHow == kInSingle) {
    I turns, f;
    Isa::SixtiesOfHue(diff, den, static_cast<float>(h.hue), static_cast<float>(h.base), turns, f);
    return {turns + Isa::Splat(h.baseSector), f};
  } else {
    return SectorFractionOf<Isa>(Isa::RoundHalfAwayQuotientPlus(diff * Isa::Splat(60), den, h.hue));
  }
}

// A pixel's hue-code cell (row diff, column den): computed in the form kHow, or read from the
// table at index (left unused, and so not computed, by the other forms).
template <class Isa, int kHow>
inline SectorFraction<Isa> HueCell(const HueAngles& angles, const uint16_t* hueCode,
                                   typename Isa::I diff, typename Isa::I den,
                                   typename Isa::I index) {
  if constexpr (kHow != kRead) {
    return HueByArithmetic<Isa, kHow>(angles, diff, den);
  } else {
    return SplitCode<Isa>(Isa::Gather16(hueCode, index));
  }
}

// satQuotient[n][k] for n <= k and satFix >= 0 (no clamp of the table bites there); k = 0 only
// meets n = 0, which gives 0 as the table holds.
// kInDouble: the table's own double-precision steps.
// kInSingle: n x satFix / k rounded half up, exactly floor((n x 2 satFix + k) / 2k). The
// numerator stays below 2^24 on the 32-bit path (satFix <= 16448: at most 8388735) and so does
// the quotient times 2k, so the correctly rounded single-precision quotient never reaches the
// next integer: truncating it gives the floor. The table differs where double rounding moved a
// half down.
template <class Isa, int kHow>
inline typename Isa::I QuotientByArithmetic(int32_t satFix, typename Isa::I n, typename Isa::I k) {
  if constexpr (kHow == kInSingle) {
    return Isa::TruncQuotient(n * Isa::Splat(2 * satFix) + k, Isa::Max(k + k, Isa::Splat(1)));
  } else {
    return Isa::RoundedScaledQuotient(n, Isa::Max(k, Isa::Splat(1)), satFix);
  }
}

// Lane j holds j.
constexpr int32_t kLaneIndexes[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
template <class Isa>
inline typename Isa::I LaneIndex() {
  return Isa::Load4(reinterpret_cast<const uint8_t*>(kLaneIndexes));
}

// Only the cells a pixel reaches are computed: c >= |diff| (from the block holding |diff| on).
template <class Isa, int kHow>
void HueCodesByArithmetic(const HueAngles& angles, int diff, int32_t* codes) {
  using I = typename Isa::I;
  const I lanes = LaneIndex<Isa>(), r = Isa::Splat(diff);
  for (int c = (diff < 0 ? -diff : diff) / Isa::kLanes * Isa::kLanes; c < 256; c += Isa::kLanes) {
    const SectorFraction<Isa> sf = HueByArithmetic<Isa, kHow>(angles, r, Isa::Splat(c) + lanes);
    const I code = (TurnSector<Isa>(sf.sector) << 9) | sf.f;
    Isa::Store4(reinterpret_cast<uint8_t*>(codes + c),
                Isa::Select(Isa::Gt(sf.sector, Isa::Splat(kMaxSector<Isa>)), Isa::Splat(-1), code));
  }
}

// Only the cells a pixel reaches are computed: k >= n (from the block holding n on).
template <class Isa, int kHow>
void QuotientsByArithmetic(int32_t satFix, int n, int32_t* cells) {
  const typename Isa::I lanes = LaneIndex<Isa>(), nn = Isa::Splat(n);
  for (int k = n / Isa::kLanes * Isa::kLanes; k < 256; k += Isa::kLanes)
    Isa::Store4(reinterpret_cast<uint8_t*>(cells + k),
                QuotientByArithmetic<Isa, kHow>(satFix, nn, Isa::Splat(k) + lanes));
}

// 0, 2 or 4 as red, green or blue is the largest (first match wins). On 4 lanes by logic,
// 4 + (gMax & -2) with red's lanes cleared, instead of two blends.
template <class Isa>
inline typename Isa::I TurnOf(typename Isa::M rMax, typename Isa::M gMax) {
  if constexpr (Isa::kLanes == 4) {
    return Isa::ClearWhere(rMax, Isa::Splat(4) + Isa::KeepWhere(gMax, Isa::Splat(-2)));
  } else {
    return Isa::Select(rMax, Isa::Splat(0), Isa::Select(gMax, Isa::Splat(2), Isa::Splat(4)));
  }
}

template <class Isa, bool kLightness, int kHue, int kQuotient>
inline typename Isa::I ValueLightnessPixels(const ValueLightnessArgs& a, typename Isa::I x) {
  using I = typename Isa::I;
  using M = typename Isa::M;
  const I k256 = kLightness ? Constant<Isa, 256>() : Isa::Splat(256);
  const auto [b, g, r, mx, mn] = Unpack<Isa>(x);
  const I c = mx - mn;

  // First match wins: red, then green, then blue as the largest channel.
  const M rMax = Isa::Eq(r, mx), gMax = Isa::Eq(g, mx);
  const I diff = Isa::Select(rMax, g - b, Isa::Select(gMax, b - r, r - g));
  // A read code on 8 lanes picks its control word by a byte lookup (kValueBytes): the turn
  // there carries each channel's offset in its byte.
  constexpr bool kByteLookup = kHue == kRead && Isa::kLanes == 8;
  const I turn = kByteLookup ? Isa::Select(rMax, Isa::Splat(kValueTurnBytes[0]),
                                           Isa::Select(gMax, Isa::Splat(kValueTurnBytes[1]),
                                                       Isa::Splat(kValueTurnBytes[2])))
                             : TurnOf<Isa>(rMax, gMax);
  I sector, f, control;
  if constexpr (kByteLookup) {
    const I code = Isa::Gather16Raw(a.hueCode, ((diff + k256) << 8) + c);
    f = code & Isa::Splat(511);
    control = Isa::Lookup16(kValueBytes.t, Isa::AddBytes(Isa::SectorBytes(code), turn));
  } else {
    const SectorFraction<Isa> sf =
        HueCell<Isa, kHue>(a.angles, a.hueCode, diff, c, ((diff + k256) << 8) + c);
    sector = sf.sector, f = sf.f;
    // Turned, not reduced: ControlOf reads it mod 6.
    control = ControlOf<Isa>(kValueControls, sector + turn);
  }

  auto quotient = [&a, c](I k) {
    if constexpr (kQuotient != kRead) {
      return QuotientByArithmetic<Isa, kQuotient>(a.satFix, c, k);
    } else {
      return Isa::Gather32(a.satQuotient, (c << 8) + k);
    }
  };
  // Candidates before their final >> 9, each with its +256 rounding term: top = m + chr + 256,
  // bot = m + 256.
  I top, bot, chr;
  if constexpr (!kLightness) {
    const I s = quotient(mx);
    const I v = Clamp<Isa>(Isa::Splat(a.contFix) * mx + Isa::Splat(a.brightFix), 0, kFull);
    chr = (v * s + k256) >> 9;
    top = v + k256;  // m = v - chr
    bot = top - chr;
  } else {
    const I l2 = mx + mn;
    const M dark = Isa::Gt(k256, l2);  // l2 <= 255
    const I s = quotient(Isa::Select(dark, l2, Isa::Splat(510) - l2));
    const I l = Clamp<Isa>(Isa::Splat(a.brightFix) + ((Isa::Splat(a.contFix) * l2) >> 1), 0, kFull);
    const I span = Isa::Select(dark, l, Isa::Splat(kFull) - l);
    // (2 span s + 256) >> 9 = (span s + 128) >> 8, one add fewer; on 16 lanes the 128 cost an
    // instruction more than the add.
    if constexpr (Isa::kLanes == 16) {
      chr = ((span + span) * s + k256) >> 9;
    } else {
      chr = (span * s + Constant<Isa, 128>()) >> 8;
    }
    bot = (l + k256) - (chr >> 1);  // m = l - (chr >> 1)
    top = bot + chr;
  }

  // up = m + ((chr f + 256) >> 9) + 256. down = m + ((chr (512 - f) + 256) >> 9) + 256, and
  // floor((512 chr - cf + 256) / 512) = chr - floor((cf + 255) / 512), so down = top -
  // ((cf + 255) >> 9).
  const I cf = chr * f;
  const I up = bot + ((cf + k256) >> 9);
  const I down = top - ((cf + (kLightness ? Constant<Isa, 255>() : Isa::Splat(255))) >> 9);
  // Levels (clamped by the packs), then each pixel's three picked by its sector.
  const I bytes = Isa::PackBytes(top >> 9, down >> 9, bot >> 9, up >> 9);
  // The byte lookup leaves byte 3 at 0: the lane offsets' top bit zeroes it there.
  const I lanes = kByteLookup ? Isa::BlockLaneBytes() | Isa::Splat(int32_t(0x80000000u))
                              : Isa::BlockLaneBytes();
  return Isa::ShuffleBytes(bytes, control + lanes);
}

// A channel as the output sees it: thirds[i] read with i clamped into the table, then clamped
// to 0..255. Takes sum = the index's sum before its >> 9 plus 512, so that sum >> 9 = i + 1.
// thirds[i] = (i + 1) div 3 (checked against the table when an instance is built), and
// v div 3 = (v x 21846) >> 16 for 0 <= v < 32768. On this path i + 1 lies in -509..1276
// (i3 <= 3 x 130560, |P(k)| <= 1024 x 130560 >> 9), inside int16, so the packs to 16 bits keep
// every v, and one signed 16-bit high product per two candidates gives v div 3 for v >= 0 and a
// negative value for v < 0. Above the table's end (i > 1023) both sides come to 341 or more: 255
// after the unsigned pack; below it both come to 0.
// Returns the bytes of PackBytes(third(a), third(b), third(c), third(c)).
template <class Isa>
inline typename Isa::I ThirdsAsBytes(typename Isa::I a, typename Isa::I b, typename Isa::I c) {
  const typename Isa::I k = Constant<Isa, 0x55565556>();  // 21846 in both 16-bit halves
  const typename Isa::I cc = c >> 9;
  return Isa::PackWordBytes(Isa::MulHiS16(Isa::PackWords(a >> 9, b >> 9), k),
                            Isa::MulHiS16(Isa::PackWords(cc, cc), k));
}

template <class Isa, int kHue>
inline typename Isa::I IntensityPixels(const IntensityArgs& a, typename Isa::I x) {
  using I = typename Isa::I;
  using M = typename Isa::M;
  const I k255 = Constant<Isa, 255>(), k256 = Constant<Isa, 256>();
  const auto [b, g, r, mx, mn] = Unpack<Isa>(x);
  const I s = r + g + b;
  const I mid = s - mx - mn;
  // d: (3 mx - s) >> 1 when s >= 3 mid, else (s - 3 mn) >> 1, that is (c + above) >> 1 when
  // above >= below, else (c + below) >> 1.
  const I above = mx - mid, below = mid - mn;
  const I d = ((mx - mn) + Isa::Max(above, below)) >> 1;

  // Source sector by channel order. The table's rows pair up by the lowest channel: blue lowest
  // (ties with green count as blue) gives 0 or 1, red lowest (ties with blue count as red) 2 or
  // 3, green lowest 4 or 5; the even one when the channel after the lowest (red, green, blue in
  // turn) is strictly above the remaining one. Every order with two channels unequal meets
  // its own row this way. Greys take 5 instead of 0, which changes nothing: d = 0 makes the
  // scaled amplitude 0, so every candidate is the same third and the sector places only equals
  // (and the hue row read is 0 either way).
  // Each lowest channel by one compare: b < r and b <= g is b < min(r, g + 1). (An and-not of
  // two compares GCC 12 no longer sees as a lane mask, and rebuilds it for every select.)
  // AVX-512 keeps the two compares and a mask and-not (the and-not is a mask instruction).
  const I one = Isa::Splat(1);
  const M rg = Isa::Gt(r, g), gb = Isa::Gt(g, b), br = Isa::Gt(b, r);
  M blueLow, redLow;
  if constexpr (Isa::kLanes == 16) {
    const M gr = Isa::Gt(g, r), bg = Isa::Gt(b, g), rb = Isa::Gt(r, b);
    blueLow = Isa::AndNot(rb, bg);  // b < r, b <= g
    redLow = Isa::AndNot(gr, rb);   // r < g, r <= b
  } else {
    blueLow = Isa::Gt(Isa::Min(r, g + one), b);
    redLow = Isa::Gt(Isa::Min(g, b + one), r);
  }
  const M even = Isa::SelectMask(blueLow, rg, Isa::SelectMask(redLow, gb, br));
  // The odd one of the pair, less one where even.
  const I src = Isa::MinusOneWhere(
      Isa::Select(blueLow, Isa::Splat(1), Isa::Select(redLow, Isa::Splat(3), Isa::Splat(5))), even);
  const I spread = above - below;  // s - 3 mid
  const I row = Isa::Select(even, d - spread, d + spread) >> 1;
  const SectorFraction<Isa> sf = HueCell<Isa, kHue>(a.angles, a.hueCode, row, d, (row << 8) + d);
  const I f = sf.f;
  // Turned, not reduced: its parity is that of the sector mod 6, and ControlOf reads it mod 6.
  const I sector = sf.sector + src;

  // 2 x amp, amp = clamp(satFix x d, 0, kFull): d >= 0, so a negative factor gives 0 as a zero
  // one does. The factor is clamped to kFull first, which changes no amp (d >= 1 times a factor
  // of kFull or more is already past kFull) and keeps d x 2 x factor within 32 bits: the
  // factor alone reaches 2^23, and past 2^31 / 510 the product wrapped.
  const int32_t factor = a.satFix < 0 ? 0 : (a.satFix > kFull ? kFull : a.satFix);
  const I amp2 = Isa::Min(d * Isa::Splat(2 * factor), Constant<Isa, 2 * kFull>());
  // (341 x s) x contFix as s x (341 x contFix mod 2^32): equal modulo 2^32, and the true
  // product fits in 32 bits on this path.
  const I level =
      Isa::Min(Isa::Max(((s * Isa::Splat(a.intensityScale) + Constant<Isa, 512>()) >> 10) +
                            Isa::Splat(a.brightFix),
                        Isa::Splat(0)),
               Constant<Isa, kFull>());
  // 3 x level, with the +256 rounding term and the +512 ThirdOfSum takes.
  const I i3r = level + level + level + Constant<Isa, 768>();

  // ka = pos - 256, pos = 512 - f in odd sectors, else f: the upper half (pos >= 256) where
  // ka >= 0. With pa = 2 ka amp, P = (pa + 256) >> 9 and E = -2 amp above, 2 amp below, the
  // candidates before ThirdOfSum are a = i3r + P, the extreme e = i3r + E, and the other,
  // (2 kc amp + 256) >> 9 added above (kc = 768 - pos) and subtracted below (kc = pos + 256):
  // above 2 amp + floor((256 - pa) / 512) = 2 amp - ((pa + 255) >> 9), below 2 amp + P, so
  // c = i3r - E - (above ? (pa + 255) >> 9 : P).
  const I zero = Isa::Splat(0);
  const I fh = f - k256;
  const I ka = Isa::Select(Isa::OddLanes(sector), zero - fh, fh);
  const M low = Isa::NegativeLanes(ka);
  const I pa = ka * amp2;
  const I p = (pa + k256) >> 9;
  const I e = Isa::Select(low, amp2, zero - amp2);
  // Candidates a, c and the extreme (Lo above, Hi below); their thirds run up to 425 and down to
  // negative: the unsigned pack clamps them to 0..255. Candidate 3 is never picked.
  const I bytes =
      ThirdsAsBytes<Isa>(i3r + p, i3r - e - Isa::Select(low, p, (pa + k255) >> 9), i3r + e);
  if constexpr (Isa::kLanes == 8) {
    // One byte lookup (kIntensityBytes) of the reduced sector; byte 3 reads entry 0, which the
    // lane offsets' top bit zeroes.
    const I idx = Isa::AddBytes(
        Isa::BroadcastLowByte(TurnSector<Isa>(sector)),
        Isa::Select(low, Isa::Splat(kIntensityOffsets + 0x030303), Isa::Splat(kIntensityOffsets)));
    return Isa::ShuffleBytes(bytes, Isa::Lookup16(kIntensityBytes.t, idx) +
                                        (Isa::BlockLaneBytes() | Isa::Splat(int32_t(0x80000000u))));
  } else {
    const I control = Isa::Select(low, ControlOf<Isa>(kIntensityLow, sector),
                                  ControlOf<Isa>(kIntensityHigh, sector));
    return Isa::ShuffleBytes(bytes, control + Isa::BlockLaneBytes());
  }
}

template <class Isa, int kLayout, bool kLightness, int kHue, int kQuotient>
void ValueLightnessRow(const ValueLightnessArgs& a, const uint8_t* src, uint8_t* dst, int pixels) {
  // A local copy, which the row's byte stores cannot alias: through the reference, the table
  // pointers and parameters were read again (and splatted again) for every block.
  const ValueLightnessArgs args = a;
  WalkRow<Isa, kLayout>(src, dst, pixels, [&args](typename Isa::I x) {
    return ValueLightnessPixels<Isa, kLightness, kHue, kQuotient>(args, x);
  });
}

template <class Isa, bool kLightness, int kHue, int kQuotient>
void ValueLightnessPlanarRow(const ValueLightnessArgs& a, const PlanarRow& row, int pixels) {
  const ValueLightnessArgs args = a;  // as in ValueLightnessRow
  WalkPlanarRow<Isa>(row, pixels, [&args](typename Isa::I x) {
    return ValueLightnessPixels<Isa, kLightness, kHue, kQuotient>(args, x);
  });
}

// The same with GCC's scheduling before register allocation (off by default on x86), for
// AVX2: it spreads each block's long chains (division, float rounding, products) so that
// fewer waiting operations fill the scheduler ahead of independent ones. Measured on Zen 3:
// lightness and value with computed codes up to 1.1-1.2x, intensity no faster (not used there).
// AVX-512 and SSE4.1 keep the plain build (not measured).
#if defined(__GNUC__) && !defined(__clang__)
#define TINCT_SCHEDULED_BEFORE_ALLOCATION \
  __attribute__((optimize("schedule-insns", "sched-pressure")))
#else
#define TINCT_SCHEDULED_BEFORE_ALLOCATION
#endif
template <class Isa, int kLayout, bool kLightness, int kHue, int kQuotient>
TINCT_SCHEDULED_BEFORE_ALLOCATION void ValueLightnessRowScheduled(const ValueLightnessArgs& a,
                                                                  const uint8_t* src, uint8_t* dst,
                                                                  int pixels) {
  const ValueLightnessArgs args = a;  // as in ValueLightnessRow
  WalkRow<Isa, kLayout>(src, dst, pixels, [&args](typename Isa::I x) {
    return ValueLightnessPixels<Isa, kLightness, kHue, kQuotient>(args, x);
  });
}
template <class Isa, bool kLightness, int kHue, int kQuotient>
TINCT_SCHEDULED_BEFORE_ALLOCATION void ValueLightnessPlanarRowScheduled(const ValueLightnessArgs& a,
                                                                        const PlanarRow& row,
                                                                        int pixels) {
  const ValueLightnessArgs args = a;  // as in ValueLightnessRow
  WalkPlanarRow<Isa>(row, pixels, [&args](typename Isa::I x) {
    return ValueLightnessPixels<Isa, kLightness, kHue, kQuotient>(args, x);
  });
}
#undef TINCT_SCHEDULED_BEFORE_ALLOCATION

// Value with read codes and computed quotients measured 0.96-1.00x with it: plain build there.
template <class Isa, int kLayout, bool kLightness, int kHue, int kQuotient>
constexpr fast_path::ValueLightnessRow kValueLightnessRow =
    Isa::kLanes == 8 && (kLightness || kHue != kRead || kQuotient != kInSingle)
        ? ValueLightnessRowScheduled<Isa, kLayout, kLightness, kHue, kQuotient>
        : ValueLightnessRow<Isa, kLayout, kLightness, kHue, kQuotient>;

// Planar rows take the build their packed rows take.
template <class Isa, bool kLightness, int kHue, int kQuotient>
constexpr fast_path::ValueLightnessPlanarRow kValueLightnessPlanarRow =
    Isa::kLanes == 8 && (kLightness || kHue != kRead || kQuotient != kInSingle)
        ? ValueLightnessPlanarRowScheduled<Isa, kLightness, kHue, kQuotient>
        : ValueLightnessPlanarRow<Isa, kLightness, kHue, kQuotient>;

template <class Isa, int kLayout, int kHue>
void IntensityRow(const IntensityArgs& a, const uint8_t* src, uint8_t* dst, int pixels) {
  const IntensityArgs args = a;  // as in ValueLightnessRow
  WalkRow<Isa, kLayout>(src, dst, pixels,
                        [&args](typename Isa::I x) { return IntensityPixels<Isa, kHue>(args, x); });
}

template <class Isa, int kHue>
void IntensityPlanarRow(const IntensityArgs& a, const PlanarRow& row, int pixels) {
  const IntensityArgs args = a;  // as in ValueLightnessRow
  WalkPlanarRow<Isa>(row, pixels,
                     [&args](typename Isa::I x) { return IntensityPixels<Isa, kHue>(args, x); });
}

// Which ways of getting a hue code (kHues) or quotient (kQuotients) a level offers: kRead always;
// the computed ones where they measured faster than reading (kInDouble, kInSingle as bits
// 1 << how).
template <class Isa, bool kLightness, int kHues, int kQuotients, int kHue = 0, int kQuotient = 0>
void PutValueLightnessRows(decltype(ValueLightnessRows::value)& rows,
                           decltype(ValueLightnessRows::valuePlanar)& planar) {
  if constexpr ((kHues >> kHue & 1) && (kQuotients >> kQuotient & 1)) {
    planar[kHue][kQuotient] = kValueLightnessPlanarRow<Isa, kLightness, kHue, kQuotient>;
    auto& layouts = rows[kHue][kQuotient];
    layouts[fast_path::kRgb24] =
        kValueLightnessRow<Isa, fast_path::kRgb24, kLightness, kHue, kQuotient>;
    layouts[fast_path::kBgra] =
        kValueLightnessRow<Isa, fast_path::kBgra, kLightness, kHue, kQuotient>;
    layouts[fast_path::kRgba] =
        kValueLightnessRow<Isa, fast_path::kRgba, kLightness, kHue, kQuotient>;
  }
  if constexpr (kQuotient + 1 < kCellSources) {
    PutValueLightnessRows<Isa, kLightness, kHues, kQuotients, kHue, kQuotient + 1>(rows, planar);
  } else if constexpr (kHue + 1 < kCellSources) {
    PutValueLightnessRows<Isa, kLightness, kHues, kQuotients, kHue + 1, 0>(rows, planar);
  }
}

constexpr int kReadOnly = 1 << kRead;
constexpr int kReadOrSingle = 1 << kRead | 1 << kInSingle;
constexpr int kEveryWay = 1 << kRead | 1 << kInSingle | 1 << kInDouble;

template <class Isa, int kHues, int kQuotients>
ValueLightnessRows MakeValueLightnessRows() {
  ValueLightnessRows r{};
  PutValueLightnessRows<Isa, false, kHues, kQuotients>(r.value, r.valuePlanar);
  PutValueLightnessRows<Isa, true, kHues, kQuotients>(r.lightness, r.lightnessPlanar);
  if constexpr (kHues >> kInDouble & 1)
    r.hueCodes[kInDouble] = HueCodesByArithmetic<Isa, kInDouble>;
  if constexpr (kHues >> kInSingle & 1)
    r.hueCodes[kInSingle] = HueCodesByArithmetic<Isa, kInSingle>;
  if constexpr (kQuotients >> kInDouble & 1)
    r.satQuotients[kInDouble] = QuotientsByArithmetic<Isa, kInDouble>;
  if constexpr (kQuotients >> kInSingle & 1)
    r.satQuotients[kInSingle] = QuotientsByArithmetic<Isa, kInSingle>;
  return r;
}

template <class Isa, int kHue>
void PutIntensityLayouts(fast_path::IntensityRow (&layouts)[fast_path::kPixelLayouts]) {
  layouts[fast_path::kRgb24] = IntensityRow<Isa, fast_path::kRgb24, kHue>;
  layouts[fast_path::kBgra] = IntensityRow<Isa, fast_path::kBgra, kHue>;
  layouts[fast_path::kRgba] = IntensityRow<Isa, fast_path::kRgba, kHue>;
}

template <class Isa, int kOffered>
IntensityRows MakeIntensityRows() {
  IntensityRows r{};
  PutIntensityLayouts<Isa, kRead>(r.rows[kRead]);
  r.planar[kRead] = IntensityPlanarRow<Isa, kRead>;
  if constexpr (kOffered >> kInSingle & 1) {
    PutIntensityLayouts<Isa, kInSingle>(r.rows[kInSingle]);
    r.planar[kInSingle] = IntensityPlanarRow<Isa, kInSingle>;
    r.hueCodes[kInSingle] = HueCodesByArithmetic<Isa, kInSingle>;
  }
  return r;
}

}  // namespace
}  // namespace tinct::x86
