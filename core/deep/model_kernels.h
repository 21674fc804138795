// The three models on float lanes, written once for every level: each level's lanes (scalar
// lanes below, x86/float_lanes_*.h) supply the same IEEE operations, so every level gives the
// same bits as the scalar one. Files including this are built with -ffp-contract=off: a fused
// multiply-add would round once where these formulas round twice.
//
// Channels are on the format's scale (0..full) and already clamped to it; results are left
// unclamped (the store clamps them). Max and Min follow the x86 instructions: Max(a, b) is
// a > b ? a : b, so Max(-0, +0) is +0 at every level.
#pragma once

#include "core/deep/kernel_arguments.h"

namespace tinct::deep {

template <class L>
struct ModelKernels {
  using F = typename L::F;
  using M = typename L::M;

  // Hue in sixths of a turn, brought into [0, 6) (one turn either way is enough: the source
  // hue lies in [-1, 6] and the rotation in [0, 6)); sector = floor, f = fraction through it.
  static void Sector(F h, F& sector, F& f) {
    const F six = L::Set(6.0f), zero = L::Set(0.0f);
    h = L::Select(L::Lt(h, zero), h + six, h);
    h = L::Select(L::Ge(h, six), h - six, h);
    h = L::Select(L::Ge(h, six), h - six, h);
    sector = L::Min(L::Floor(h), L::Set(5.0f));
    f = h - sector;
  }

  // Hexcone rebuild: sector 0 red..yellow, 1 yellow..green, ... 5 magenta..red.
  static void Hexcone(F m, F chr, F sector, F f, F& r, F& g, F& b) {
    const F top = m + chr, bot = m;
    const F up = m + chr * f;
    const F down = m + chr * (L::Set(1.0f) - f);
    const M s0 = L::Eq(sector, L::Set(0.0f)), s1 = L::Eq(sector, L::Set(1.0f));
    const M s2 = L::Eq(sector, L::Set(2.0f)), s3 = L::Eq(sector, L::Set(3.0f));
    const M s4 = L::Eq(sector, L::Set(4.0f)), s5 = L::Eq(sector, L::Set(5.0f));
    r = L::Select(L::Or(s0, s5), top, L::Select(s1, down, L::Select(s4, up, bot)));
    g = L::Select(s0, up, L::Select(L::Or(s1, s2), top, L::Select(s3, down, bot)));
    b = L::Select(L::Or(s0, s1), bot, L::Select(s2, up, L::Select(s5, down, top)));
  }

  // n / k x sat, floored at 0 and capped at 255 x sat (a negative sat's value wherever k > 0).
  static F ScaledRatio(const KernelArguments& a, F n, F k) {
    const F zero = L::Set(0.0f);
    const F u = L::Max((n / k) * L::Set(a.sat), zero);
    return L::Select(L::Gt(k, zero), L::Min(u, L::Set(a.sat255)), zero);
  }

  // The channels in registers, replaced by the results (the frame loops keep them there
  // between load and store); the pointer forms below read and write one aligned row slice.
  static void ValueLightness(const KernelArguments& a, bool lightness, F& rv, F& gv, F& bv) {
    const F zero = L::Set(0.0f), full = L::Set(a.full);
    const F r = rv, g = gv, b = bv;
    const F mx = L::Max(L::Max(r, g), b), mn = L::Min(L::Min(r, g), b);
    const F c = mx - mn;
    // The side of the largest channel, red first, then green.
    const M redTop = L::Eq(r, mx);
    const M greenTop = L::AndNot(L::Eq(g, mx), redTop);
    const F diff = L::Select(redTop, g - b, L::Select(greenTop, b - r, r - g));
    const F base =
        L::Select(redTop, L::Set(a.hueSixths),
                  L::Select(greenTop, L::Set(a.hueSixths + 2.0f), L::Set(a.hueSixths + 4.0f)));
    const F across = L::Select(L::Gt(c, zero), diff / c, zero);
    F sector, f;
    Sector(across + base, sector, f);

    F m, chr;
    if (!lightness) {
      const F s = ScaledRatio(a, c, mx);
      const F v = L::Min(L::Max(L::Set(a.cont) * mx + L::Set(a.bright), zero), full);
      chr = v * s;
      m = v - chr;
    } else {
      // The half and the saturation come from the source's lightness, not the adjusted one.
      const F l2 = mx + mn;
      const M dark = L::Le(l2, full);
      const F s = ScaledRatio(a, c, L::Select(dark, l2, L::Set(a.twoFull) - l2));
      const F l =
          L::Min(L::Max((L::Set(a.cont) * l2) * L::Set(0.5f) + L::Set(a.bright), zero), full);
      chr = L::Select(dark, (l + l) * s, ((full - l) + (full - l)) * s);
      m = l - chr * L::Set(0.5f);
    }
    Hexcone(m, chr, sector, f, rv, gv, bv);
  }

  static void Intensity(const KernelArguments& a, F& rv, F& gv, F& bv) {
    const F zero = L::Set(0.0f), half = L::Set(0.5f), three = L::Set(3.0f);
    const F r = rv, g = gv, b = bv;
    const F mx = L::Max(L::Max(r, g), b), mn = L::Min(L::Min(r, g), b);
    const F sum = (r + g) + b;
    const F mid = (sum - mx) - mn;
    const F x = sum - three * mid;
    // Amplitude: 1.5 x the larger distance of an extreme channel from the mean.
    const F d =
        L::Select(L::Ge(sum, three * mid), (three * mx - sum) * half, (sum - three * mn) * half);
    // The source sector by the order of the channels, first match winning; odd sectors count
    // their position from the far end.
    const M grey = L::And(L::Eq(r, g), L::Eq(g, b));
    const M t0 = L::Or(L::And(L::Gt(r, g), L::Ge(g, b)), grey);
    const M t1 = L::And(L::Ge(g, r), L::Gt(r, b));
    const M t2 = L::And(L::Gt(g, b), L::Ge(b, r));
    const M t3 = L::And(L::Ge(b, g), L::Gt(g, r));
    const M t4 = L::And(L::Gt(b, r), L::Ge(r, g));
    const F source = L::Select(
        t0, zero,
        L::Select(
            t1, L::Set(1.0f),
            L::Select(t2, L::Set(2.0f),
                      L::Select(t3, L::Set(3.0f), L::Select(t4, L::Set(4.0f), L::Set(5.0f))))));
    const M odd = L::Or(L::Or(L::Eq(source, L::Set(1.0f)), L::Eq(source, L::Set(3.0f))),
                        L::Eq(source, L::Set(5.0f)));
    const F signedX = L::Select(odd, zero - x, x);
    const F across = L::Select(L::Gt(d, zero), ((d - signedX) * half) / d, zero);
    F sector, f;
    Sector((across + source) + L::Set(a.hueSixths), sector, f);

    const F s = L::Min(L::Max(L::Set(a.sat) * d, zero), L::Set(a.full));
    const F i3 =
        three * L::Min(L::Max(L::Set(a.contThird) * sum + L::Set(a.bright), zero), L::Set(a.full));
    const F third = L::Set(1.0f / 3.0f);
    auto thirdOf = [&](F v) { return L::Max(v, zero) * third; };
    const F two = L::Set(2.0f);
    const M even =
        L::Or(L::Or(L::Eq(sector, zero), L::Eq(sector, two)), L::Eq(sector, L::Set(4.0f)));
    const F gpos = L::Select(even, f, L::Set(1.0f) - f);
    const M far = L::Ge(gpos, half);
    const F aa = thirdOf(i3 + (two * (gpos - half)) * s);
    const F bb = L::Select(far, thirdOf(i3 + (two * (L::Set(1.5f) - gpos)) * s),
                           thirdOf(i3 - (two * (gpos + half)) * s));
    const F lo = thirdOf(i3 - two * s), hi = thirdOf(i3 + two * s);
    // Far (g >= 1/2): the sector's two moving channels are a and b and the third is the
    // lowest; near: the third is the highest. Red, green, blue by sector:
    //   0: far b a lo, near hi a b   1: far a b lo, near a hi b   2: far lo b a, near b hi a
    //   3: far lo a b, near b a hi   4: far a lo b, near a b hi   5: far b lo a, near hi b a
    const M s0 = L::Eq(sector, zero), s1 = L::Eq(sector, L::Set(1.0f));
    const M s2 = L::Eq(sector, two), s3 = L::Eq(sector, L::Set(3.0f));
    const M s4 = L::Eq(sector, L::Set(4.0f)), s5 = L::Eq(sector, L::Set(5.0f));
    const F low = L::Select(far, lo, bb), high = L::Select(far, bb, hi);
    rv = L::Select(L::Or(s1, s4), aa, L::Select(L::Or(s2, s3), low, high));
    gv = L::Select(L::Or(s0, s3), aa, L::Select(L::Or(s1, s2), high, low));
    bv = L::Select(L::Or(s2, s5), aa, L::Select(L::Or(s0, s1), low, high));
  }

  static void ValueLightness(const KernelArguments& a, bool lightness, float* rp, float* gp,
                             float* bp) {
    F r = L::Load(rp), g = L::Load(gp), b = L::Load(bp);
    ValueLightness(a, lightness, r, g, b);
    L::Store(rp, r);
    L::Store(gp, g);
    L::Store(bp, b);
  }

  static void Intensity(const KernelArguments& a, float* rp, float* gp, float* bp) {
    F r = L::Load(rp), g = L::Load(gp), b = L::Load(bp);
    Intensity(a, r, g, b);
    L::Store(rp, r);
    L::Store(gp, g);
    L::Store(bp, b);
  }
};

}  // namespace tinct::deep
