// One lane: the scalar level of the deep kernels, and the definition every wider level matches.
#pragma once

#include <cmath>

namespace tinct::deep {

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
};

}  // namespace tinct::deep
