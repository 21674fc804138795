// The 8-bit fixed-point path against the continuous reference over every colour: the largest
// difference per model and parameter set is held at its measured value, so a change that moves
// the fixed-point formulas away from the models fails here even when it is self-consistent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "core/transform.h"
#include "reference_models.h"

namespace tinct {
namespace {

struct Sweep {
  const char* name;
  Parameters params;  // hue, sat, bright, cont
  // Largest |8-bit - reference| over all colours and channels, in levels, per model (value,
  // lightness, intensity): each bound is the measured maximum (release build, every colour),
  // rounded up at the fourth decimal. Whole-degree hues are most of it; a negative sat scales
  // chroma by 255 x sat in value and lightness, which magnifies that degree's error about 128
  // times wherever a channel escapes the clamps.
  double bound[3];
};

const Sweep kSweeps[] = {
    {"defaults", {}, {3, 3, 2}},
    {"hue_120", {120, 1, 0, 1}, {3, 3, 2}},
    {"hue_minus_45", {-45, 1, 0, 1}, {3, 3, 2.75}},
    {"sat_0", {0, 0, 0, 1}, {0, 0.5, 0.6667}},
    {"sat_half", {0, 0.5, 0, 1}, {1.5, 1.5, 1.6667}},
    {"sat_2", {0, 2, 0, 1}, {5, 5, 3.3334}},
    {"sat_minus_half", {0, -0.5, 0, 1}, {131, 173, 0.6667}},
    {"bright_40", {0, 1, 40, 1}, {3.1533, 3.7742, 2}},
    {"bright_minus_40", {0, 1, -40, 1}, {2.6948, 3.7612, 2}},
    {"cont_1_5", {0, 1, 0, 1.5}, {3.1533, 4, 2.5}},
    {"cont_minus_half", {0, 1, 0, -0.5}, {0, 5.5964, 2.3334}},
    {"combined", {30, 1.25, -10, 1.2}, {3.7422, 4.0224, 2.925}},
};

struct SweepCase {
  Model model;
  const Sweep* sweep;
};

void PrintTo(const SweepCase& c, std::ostream* os) {
  *os << ModelName(c.model) << " " << c.sweep->name;
}

class EightBitAgainstReference : public ::testing::TestWithParam<SweepCase> {};

TEST_P(EightBitAgainstReference, LargestErrorHeld) {
  const SweepCase& c = GetParam();
  auto t = MakeTransform(c.model, c.sweep->params);
#if defined(__SANITIZE_ADDRESS__)
  // Under the address sanitizer a subsample: the bound over all colours still holds for it.
  const int step = 61;
#else
  const int step = 1;
#endif
  double worst = 0, sum = 0;
  long count = 0;
  int worstColour = 0;
  for (int i = 0; i < (1 << 24); i += step) {
    int r = i >> 16, g = (i >> 8) & 255, b = i & 255;
    Bgr got = t->TransformPixel(b, g, r);
    reference::RgbD want =
        reference::Transform(c.model, c.sweep->params, {double(r), double(g), double(b)});
    double e[3] = {std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b)};
    for (double v : e) {
      sum += v;
      if (v > worst) worst = v, worstColour = i;
    }
    count += 3;
  }
  double bound = c.sweep->bound[static_cast<int>(c.model)];
  std::printf("%s %s: max %.4f mean %.4f levels\n", ModelName(c.model), c.sweep->name, worst,
              sum / count);
  EXPECT_LE(worst, bound + 1e-9) << "worst at r,g,b=" << (worstColour >> 16) << ","
                                 << ((worstColour >> 8) & 255) << "," << (worstColour & 255);
}

std::vector<SweepCase> AllCases() {
  std::vector<SweepCase> v;
  for (Model m : {Model::kValue, Model::kLightness, Model::kIntensity})
    for (const Sweep& s : kSweeps) v.push_back({m, &s});
  return v;
}

INSTANTIATE_TEST_SUITE_P(AllColours, EightBitAgainstReference, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) {
                           return std::string(ModelName(info.param.model)) + "_" +
                                  info.param.sweep->name;
                         });

}  // namespace
}  // namespace tinct
