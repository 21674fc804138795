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

#include "core/x86/row_kernels.h"

namespace tinct::x86 {
namespace {

constexpr int32_t kFull = 130560;  // full-scale level, 255 x 512

// Byte-shuffle controls that place a pixel's three output candidates as blue, green, red (the
// fourth byte zero): byte k names the candidate for channel k, candidate i of block pixel j
// sitting at byte 4 i + j (PackBytes); BlockLaneBytes adds the j.
struct Controls {
  int32_t t[8];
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
  for (int s = 0; s < 6; ++s) c.t[s] = Control(ValueCandidate(2, s), ValueCandidate(1, s), ValueCandidate(0, s));
  return c;
}
constexpr Controls kValueControls = ValueControls();

// Intensity candidates: 0 a, 1 the other one (b of the formulas), 2 the extreme (Lo when
// high, Hi otherwise). In each sector one channel takes a; of the other two, which takes the
// extreme swaps between the halves.
constexpr int IntensityCandidate(int channel, int s, bool high) {
  const bool a = channel == 0 ? (s == 1 || s == 4) : channel == 1 ? (s == 0 || s == 3) : (s == 2 || s == 5);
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
  for (int s = 0; s < 6; ++s)
    c.t[s] = Control(IntensityCandidate(2, s, high), IntensityCandidate(1, s, high),
                     IntensityCandidate(0, s, high));
  return c;
}
constexpr Controls kIntensityHigh = IntensityControls(true);
constexpr Controls kIntensityLow = IntensityControls(false);

// Applies fn to every pixel of a row. fn maps lanes of 0x00RRGGBB to lanes of 0x00RRGGBB.
template <class Isa, int kStep, class Fn>
inline void WalkRow(uint8_t* row, int pixels, Fn fn) {
  using I = typename Isa::I;
  constexpr int kN = Isa::kLanes;
  auto block = [&fn](uint8_t* p) {
    if constexpr (kStep == 4) {
      const I x = Isa::Load4(p);
      // Alpha goes back as it came.
      Isa::Store4(p, fn(x & Isa::Splat(0x00FFFFFF)) | (x & Isa::Splat(int32_t(0xFF000000u))));
    } else {
      Isa::Store3(p, fn(Isa::Load3(p)));
    }
  };
  int i = 0;
  for (; i + kN <= pixels; i += kN) block(row + i * kStep);
  if (i < pixels) {
    // The last partial block runs in a local copy: nothing is read or written past the row's
    // last pixel.
    uint8_t tail[kN * kStep] = {};
    const size_t bytes = size_t(pixels - i) * kStep;
    std::memcpy(tail, row + size_t(i) * kStep, bytes);
    block(tail);
    std::memcpy(row + size_t(i) * kStep, tail, bytes);
  }
}

template <class Isa>
inline typename Isa::I Clamp(typename Isa::I v, int32_t lo, int32_t hi) {
  return Isa::Min(Isa::Max(v, Isa::Splat(lo)), Isa::Splat(hi));
}

// Sector of the source hue's table entry, turned by whole sectors. hueSector steps by exactly
// one sector per sixty degrees, so adding sixty degrees to an angle adds one to its sector and
// keeps its fraction (checked when the derived table is built).
template <class Isa>
inline typename Isa::I TurnSector(typename Isa::I sector) {
  return Isa::Select(Isa::Gt(sector, Isa::Splat(5)), sector - Isa::Splat(6), sector);
}

template <class Isa, bool kLightness>
inline typename Isa::I ValueLightnessPixels(const ValueLightnessArgs& a, typename Isa::I x) {
  using I = typename Isa::I;
  using M = typename Isa::M;
  const I k255 = Isa::Splat(255), k256 = Isa::Splat(256);
  const I b = x & k255, g = (x >> 8) & k255, r = x >> 16;
  const I mx = Isa::Max(r, Isa::Max(g, b));
  const I mn = Isa::Min(r, Isa::Min(g, b));
  const I c = mx - mn;

  // First match wins: red, then green, then blue as the largest channel.
  const M rMax = Isa::Eq(r, mx), gMax = Isa::Eq(g, mx);
  const I diff = Isa::Select(rMax, g - b, Isa::Select(gMax, b - r, r - g));
  const I turn = Isa::Select(rMax, Isa::Splat(0), Isa::Select(gMax, Isa::Splat(2), Isa::Splat(4)));
  const I code = Isa::Gather16(a.hueCode, ((diff + k256) << 8) + c);
  const I sector = TurnSector<Isa>((code >> 9) + turn);
  const I f = code & Isa::Splat(511);

  I chr, m;
  if constexpr (!kLightness) {
    const I s = Isa::Gather32(a.satQuotient, (c << 8) + mx);
    const I v = Clamp<Isa>(Isa::Splat(a.contFix) * mx + Isa::Splat(a.brightFix), 0, kFull);
    chr = (v * s + k256) >> 9;
    m = v - chr;
  } else {
    const I l2 = mx + mn;
    const M dark = Isa::Gt(k256, l2);  // l2 <= 255
    const I s = Isa::Gather32(a.satQuotient, (c << 8) + Isa::Select(dark, l2, Isa::Splat(510) - l2));
    const I l = Clamp<Isa>(Isa::Splat(a.brightFix) + ((Isa::Splat(a.contFix) * l2) >> 1), 0, kFull);
    const I span = Isa::Select(dark, l, Isa::Splat(kFull) - l);
    chr = ((span + span) * s + k256) >> 9;
    m = l - (chr >> 1);
  }

  const I top = m + chr + k256;
  const I bot = m + k256;
  // chr x (512 - f) as chr x 512 - chr x f: equal modulo 2^32, and the true product fits.
  const I cf = chr * f;
  const I up = m + ((cf + k256) >> 9) + k256;
  const I down = m + (((chr << 9) - cf + k256) >> 9) + k256;
  // Levels (clamped by the packs), then each pixel's three picked by its sector.
  const I bytes = Isa::PackBytes(top >> 9, down >> 9, bot >> 9, up >> 9);
  return Isa::ShuffleBytes(bytes, Isa::Table8(kValueControls.t, sector) + Isa::BlockLaneBytes());
}

// thirds[i] = (i + 1) div 3 over the table, read with the index clamped into it; the product
// form is exact for 1..1024 (checked against the table when an instance is built).
template <class Isa>
inline typename Isa::I Third(typename Isa::I i) {
  return Isa::MulHiU16(Clamp<Isa>(i, 0, 1023) + Isa::Splat(1), Isa::Splat(21846));
}

template <class Isa>
inline typename Isa::I IntensityPixels(const IntensityArgs& a, typename Isa::I x) {
  using I = typename Isa::I;
  using M = typename Isa::M;
  const I k255 = Isa::Splat(255), k256 = Isa::Splat(256);
  const I b = x & k255, g = (x >> 8) & k255, r = x >> 16;
  const I mx = Isa::Max(r, Isa::Max(g, b));
  const I mn = Isa::Min(r, Isa::Min(g, b));
  const I s = r + g + b;
  const I mid = s - mx - mn;
  // d: (3 mx - s) >> 1 when s >= 3 mid, else (s - 3 mn) >> 1, that is (c + above) >> 1 when
  // above >= below, else (c + below) >> 1.
  const I above = mx - mid, below = mid - mn;
  const I d = ((mx - mn) + Isa::Max(above, below)) >> 1;

  // Source sector by channel order, first matching row wins.
  const M rg = Isa::Gt(r, g), gb = Isa::Gt(g, b), br = Isa::Gt(b, r);
  const M gr = Isa::Gt(g, r), bg = Isa::Gt(b, g), rb = Isa::Gt(r, b);
  const M c0 = Isa::AndNot(rg, bg) | (Isa::Eq(r, g) & Isa::Eq(g, b));
  const M c1 = Isa::AndNot(rb, rg);
  const M c2 = Isa::AndNot(gb, rb);
  const M c3 = Isa::AndNot(gr, gb);
  const M c4 = Isa::AndNot(br, gr);
  const I src = Isa::Select(
      c0, Isa::Splat(0),
      Isa::Select(c1, Isa::Splat(1),
                  Isa::Select(c2, Isa::Splat(2),
                              Isa::Select(c3, Isa::Splat(3), Isa::Select(c4, Isa::Splat(4), Isa::Splat(5))))));
  const I one = Isa::Splat(1);
  const I spread = above - below;  // s - 3 mid
  const I row = Isa::Select(Isa::Eq(src & one, one), d + spread, d - spread) >> 1;
  const I code = Isa::Gather16(a.hueCode, (row << 8) + d);
  const I sector = TurnSector<Isa>((code >> 9) + src);
  const I f = code & Isa::Splat(511);

  const I amp = Clamp<Isa>(Isa::Splat(a.satFix) * d, 0, kFull);
  // (341 x s) x contFix as s x (341 x contFix mod 2^32): equal modulo 2^32, and the true
  // product fits in 32 bits on this path.
  const I level = Clamp<Isa>(
      ((s * Isa::Splat(a.intensityScale) + Isa::Splat(512)) >> 10) + Isa::Splat(a.brightFix), 0, kFull);
  const I i3 = level + level + level;

  const I pos = Isa::Select(Isa::Eq(sector & one, one), Isa::Splat(512) - f, f);
  const M high = Isa::Gt(pos, k255);  // pos >= 256
  const I ka = pos - k256;
  const I pa = (ka + ka) * amp;
  const I av = Third<Isa>((i3 + ((pa + k256) >> 9) + k256) >> 9);
  // 2 x kc x amp with kc = 768 - pos = 512 - ka above, pos + 256 = ka + 512 below.
  const I amp1024 = amp << 10;
  const I pc = (Isa::Select(high, amp1024 - pa, pa + amp1024) + k256) >> 9;
  const I zero = Isa::Splat(0);
  const I cv = Third<Isa>((i3 + Isa::Select(high, pc, zero - pc) + k256) >> 9);
  const I amp2 = amp + amp;
  const I ev = Third<Isa>((i3 + k256 + Isa::Select(high, zero - amp2, amp2)) >> 9);  // Lo or Hi

  // Thirds run up to 341: the packs clamp them to 255.
  const I bytes = Isa::PackBytes(av, cv, ev, zero);
  const I control = Isa::Select(high, Isa::Table8(kIntensityHigh.t, sector),
                                Isa::Table8(kIntensityLow.t, sector));
  return Isa::ShuffleBytes(bytes, control + Isa::BlockLaneBytes());
}

template <class Isa, int kStep, bool kLightness>
void ValueLightnessRow(const ValueLightnessArgs& a, uint8_t* row, int pixels) {
  WalkRow<Isa, kStep>(row, pixels,
                      [&a](typename Isa::I x) { return ValueLightnessPixels<Isa, kLightness>(a, x); });
}

template <class Isa, int kStep>
void IntensityRow(const IntensityArgs& a, uint8_t* row, int pixels) {
  WalkRow<Isa, kStep>(row, pixels, [&a](typename Isa::I x) { return IntensityPixels<Isa>(a, x); });
}

template <class Isa>
ValueLightnessRows MakeValueLightnessRows() {
  return ValueLightnessRows{{ValueLightnessRow<Isa, 3, false>, ValueLightnessRow<Isa, 4, false>},
                            {ValueLightnessRow<Isa, 3, true>, ValueLightnessRow<Isa, 4, true>}};
}

template <class Isa>
IntensityRows MakeIntensityRows() {
  return IntensityRows{{IntensityRow<Isa, 3>, IntensityRow<Isa, 4>}};
}

}  // namespace
}  // namespace tinct::x86
