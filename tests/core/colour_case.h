// Worked examples as (red, green, blue) triples, the way colours are usually written.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/transform.h"

namespace tinct::testing {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

inline Rgb Apply(const Transform& t, Rgb in) {
  const Bgr out = t.TransformPixel(in.b, in.g, in.r);
  return Rgb{out.r, out.g, out.b};
}

// A worked example: one colour through one model, the result worked out by hand.
struct PixelCase {
  const char* name;
  Parameters params;
  Model model;
  Rgb in, want;
};

inline void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.name; }
inline std::string PixelCaseName(const ::testing::TestParamInfo<PixelCase>& info) {
  return info.param.name;
}
inline void ExpectWorked(const PixelCase& c) {
  EXPECT_EQ(Apply(*MakeTransform(c.model, c.params), c.in), c.want);
}

// Largest per-channel difference between each colour and its transform, and how many stay
// exactly, over all 16,777,216 colours, through the frame walk.
struct DomainStats {
  int maxDiff = 0;
  long long exact = 0;
  bool greysExact = true;
  bool alphaKept = true;
};

}  // namespace tinct::testing
