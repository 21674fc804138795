// One lane: the scalar level of the deep kernels, and the definition every wider level matches.
#pragma once

#include <cmath>
#include <cstdint>

namespace tinct::deep {

// Packed 16-bit pixels (blue, green, red, and alpha with four) to rows of each channel and back,
// one pixel at a time; the fourth sample comes from `s`, read before `d` is written.
struct PlainInterleave {
  template <int kStep>
  static void Split(const uint16_t* s, uint16_t* r, uint16_t* g, uint16_t* b, int n) {
    for (int i = 0; i < n; ++i) {
      b[i] = s[i * kStep];
      g[i] = s[i * kStep + 1];
      r[i] = s[i * kStep + 2];
    }
  }
  template <int kStep>
  static void Merge(const uint16_t* r, const uint16_t* g, const uint16_t* b, const uint16_t* s,
                    uint16_t* d, int n) {
    for (int i = 0; i < n; ++i) {
      const uint16_t alpha = kStep == 4 ? s[i * 4 + 3] : 0;
      d[i * kStep] = b[i];
      d[i * kStep + 1] = g[i];
      d[i * kStep + 2] = r[i];
      if constexpr (kStep == 4) d[i * 4 + 3] = alpha;
    }
  }
};

struct ScalarLanes {
  static constexpr int kLanes = 1;
  using F = float;
  using M = bool;
  static F Set(float v) { return v; }
  static F Load(const float* p) { return *p; }
  static void Store(float* p, F v) { *p = v; }
  // As maxps / minps: the second operand unless the first is strictly beyond it.
  static F Max(F a, F b) { return a > b ? a : b; }
  static F Min(F a, F b) { return a < b ? a : b; }
  static F Floor(F v) { return std::floor(v); }
  static M Eq(F a, F b) { return a == b; }
  static M Lt(F a, F b) { return a < b; }
  static M Le(F a, F b) { return a <= b; }
  static M Gt(F a, F b) { return a > b; }
  static M Ge(F a, F b) { return a >= b; }
  static M And(M a, M b) { return a && b; }
  static M Or(M a, M b) { return a || b; }
  static M AndNot(M a, M b) { return a && !b; }  // a and not b
  static F Select(M m, F a, F b) { return m ? a : b; }
  // The frame loops' (core/deep/frame_loops.h).
  static F LoadU16(const uint16_t* p) { return static_cast<float>(*p); }
  static void StoreU16(uint16_t* p, F v) { *p = static_cast<uint16_t>(static_cast<int>(v)); }
  static F LoadU(const float* p) { return *p; }
  static void StoreU(float* p, F v) { *p = v; }
  static M Unordered(F a, F b) { return std::isnan(a) || std::isnan(b); }
  using Interleave = PlainInterleave;
};

}  // namespace tinct::deep
