// Interval arithmetic over int64, used once per instance to prove that no 32-bit
// intermediate of the per-pixel formulas can overflow for the instance's parameters.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tinct {

struct IntRange {
  int64_t lo, hi;
};

constexpr IntRange Point(int64_t v) { return {v, v}; }
constexpr IntRange operator+(IntRange a, IntRange b) { return {a.lo + b.lo, a.hi + b.hi}; }
constexpr IntRange operator-(IntRange a, IntRange b) { return {a.lo - b.hi, a.hi - b.lo}; }
inline IntRange operator*(IntRange a, IntRange b) {
  const int64_t p[] = {a.lo * b.lo, a.lo * b.hi, a.hi * b.lo, a.hi * b.hi};
  return {*std::min_element(p, p + 4), *std::max_element(p, p + 4)};
}
constexpr IntRange operator>>(IntRange a, int s) { return {a.lo >> s, a.hi >> s}; }

// Records whether every range it is shown fits in int32; passes the range through.
class Int32Watch {
 public:
  IntRange operator()(IntRange r) {
    fits_ = fits_ && r.lo >= std::numeric_limits<int32_t>::min() &&
            r.hi <= std::numeric_limits<int32_t>::max();
    return r;
  }
  bool Fits() const { return fits_; }

 private:
  bool fits_ = true;
};

}  // namespace tinct
