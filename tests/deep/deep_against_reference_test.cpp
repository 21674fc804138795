// The deep formats against the double-precision reference (tests/reference/), per depth and
// grade: the largest error over every 8-bit colour lifted to the depth (the nearest sample) and
// over random in-range deep colours, held at its measured value. A change that moves the
// single-precision formulas away from the models fails here even where every level agrees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "deep_support.h"
#include "tests/reference/reference_models.h"

namespace tinct {
namespace {

using deep_testing::FormatCase;
using deep_testing::Planes;

constexpr int kDepths = 7;  // deep_testing::kFormats: u9, u10, u12, u14, u16, half, float

struct Grade {
  const char* name;
  Parameters params;  // hue, sat, bright, cont
  // Largest |deep - reference| per model (value, lightness, intensity) and depth: in the
  // depth's own levels for integers, in 16-bit levels (1/65535 of full scale) for half and
  // float. The measured maximum (release build, every lifted colour and the random ones),
  // rounded up at the third decimal.
  double bound[3][kDepths];
};

// The 8-bit path's sweeps (eight_bit_against_reference_test.cpp).
const Grade kGrades[] = {
    {"defaults",
     {},
     {{0.001, 0.001, 0.001, 0.001, 0.001, 0.017, 0.02},
      {0.001, 0.001, 0.001, 0.001, 0.001, 0.017, 0.02},
      {0.001, 0.001, 0.001, 0.001, 0.001, 0.017, 0.032}}},
    {"hue_120",
     {120, 1, 0, 1},
     {{0.001, 0.001, 0.001, 0.001, 0.001, 0.017, 0.02},
      {0.001, 0.001, 0.001, 0.001, 0.001, 0.017, 0.02},
      {0.001, 0.001, 0.001, 0.001, 0.001, 0.017, 0.036}}},
    {"hue_minus_45",
     {-45, 1, 0, 1},
     {{0.501, 0.501, 0.501, 0.501, 0.501, 16.012, 0.035},
      {0.501, 0.501, 0.501, 0.501, 0.501, 16.012, 0.036},
      {0.501, 0.501, 0.501, 0.501, 0.501, 16.014, 0.048}}},
    {"sat_0",
     {0, 0, 0, 1},
     {{0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001},
      {0.501, 0.501, 0.501, 0.501, 0.501, 16.001, 0.003},
      {0.334, 0.334, 0.334, 0.334, 0.334, 16.001, 0.011}}},
    {"sat_half",
     {0, 0.5, 0, 1},
     {{0.501, 0.501, 0.501, 0.501, 0.501, 16.001, 0.013},
      {0.501, 0.501, 0.501, 0.501, 0.501, 16.001, 0.014},
      {0.501, 0.501, 0.501, 0.501, 0.501, 16.001, 0.021}}},
    {"sat_2",
     {0, 2, 0, 1},
     {{0.001, 0.001, 0.001, 0.001, 0.001, 0.032, 0.04},
      {0.501, 0.501, 0.501, 0.501, 0.501, 16.001, 0.039},
      {0.501, 0.501, 0.502, 0.504, 0.518, 16.012, 0.047}}},
    {"sat_minus_half",
     {0, -0.5, 0, 1},
     {{0.501, 0.507, 0.519, 0.94, 1.842, 16.004, 2.934},
      {0.509, 0.516, 0.589, 1.017, 2.601, 17.069, 2.429},
      {0.334, 0.334, 0.334, 0.334, 0.334, 16.001, 0.011}}},
    {"bright_40",
     {0, 1, 40, 1},
     {{0.501, 0.501, 0.502, 0.504, 0.519, 16.01, 0.022},
      {0.501, 0.501, 0.502, 0.505, 0.522, 16.012, 0.027},
      {0.334, 0.472, 0.354, 0.334, 0.334, 10.667, 0.032}}},
    {"bright_minus_40",
     {0, 1, -40, 1},
     {{0.501, 0.501, 0.502, 0.504, 0.515, 16.011, 0.018},
      {0.501, 0.501, 0.502, 0.505, 0.523, 16.007, 0.156},
      {0.334, 0.472, 0.354, 0.334, 0.334, 8.158, 0.033}}},
    {"cont_1_5",
     {0, 1, 0, 1.5},
     {{0.501, 0.501, 0.502, 0.504, 0.52, 16.012, 0.022},
      {0.501, 0.501, 0.501, 0.503, 0.513, 16.005, 0.03},
      {0.501, 0.501, 0.501, 0.501, 0.501, 16.001, 0.027}}},
    {"cont_minus_half",
     {0, 1, 0, -0.5},
     {{0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001},
      {0.501, 0.501, 0.503, 0.508, 0.538, 16.01, 0.333},
      {0.334, 0.334, 0.334, 0.334, 0.334, 16.001, 0.025}}},
    {"combined",
     {30, 1.25, -10, 1.2},
     {{0.501, 0.501, 0.502, 0.506, 0.526, 16.01, 0.03},
      {0.501, 0.501, 0.502, 0.507, 0.527, 16.014, 0.033},
      {0.501, 0.501, 0.501, 0.503, 0.517, 16.007, 0.037}}},
};

// The largest difference over the pixels and channels of `got` from the reference's result
// for `src` (the units above), and the pixel where it is.
struct Worst {
  double error = 0;
  size_t pixel = 0;
};

// The lightness model takes its half (dark or light) from the source's mx + mn against full
// scale, and where bright or cont move the lightness the two halves' results part there: the
// model is discontinuous at mx + mn = full. The core decides on its single-precision sum (exact
// for integers, rounded for floats), the reference on its double one (integers scaled by
// 255 / full, which can land an ulp either side); so within a rounding of that edge either half
// is the model's answer: the colour is moved just inside the edge and just past it (a shift below
// 1e-7 of full scale) and the nearer result counts. Elsewhere the reference is taken as it is.
double ReferenceError(Model m, const Parameters& p, const double in[3], const double out[3],
                      double toEight) {
  auto error = [&](double scale) {
    const reference::RgbD want = reference::Transform(
        m, p, {in[0] * toEight * scale, in[1] * toEight * scale, in[2] * toEight * scale});
    return std::max({std::fabs(out[0] - want.r / toEight), std::fabs(out[1] - want.g / toEight),
                     std::fabs(out[2] - want.b / toEight)});
  };
  const double e = error(1.0);
  if (m != Model::kLightness) return e;
  const double l2 = (std::max({in[0], in[1], in[2]}) + std::min({in[0], in[1], in[2]})) * toEight;
  // A float sum is within half an ulp of 1 (1.5e-5 on the 8-bit scale) of the exact one.
  if (std::fabs(l2 - 255.0) > 2e-5) return e;
  // The colour moved a hair inside the edge (dark) and a hair past it (light).
  return std::min({e, error(255.0 / l2 * (1 - 1e-12)), error(255.0 / l2 * (1 + 1e-12))});
}

Worst LargestError(Model m, const Parameters& p, const Planes& src, const Planes& got) {
  const deep::SampleFormat f = src.Format();
  const double full = deep::FullScale(f);
  const double toEight = 255.0 / full;
  const double unit = f.sample == deep::Sample::kUint ? 1.0 : 1.0 / 65535;
  static std::vector<double> in[3], out[3];  // kept: a sweep calls this per block
  for (int c = 0; c < 3; ++c) {
    deep_testing::PlaneValues(src, c, in[c]);
    deep_testing::PlaneValues(got, c, out[c]);
  }
  Worst w;
  for (size_t i = 0; i < src.Pixels(); ++i) {
    const double pin[3] = {in[0][i], in[1][i], in[2][i]};
    const double pout[3] = {out[0][i], out[1][i], out[2][i]};
    const double e = ReferenceError(m, p, pin, pout, toEight) / unit;
    if (e > w.error) w = {e, i};
  }
  return w;
}

struct GradeCase {
  Model model;
  const Grade* grade;
};

void PrintTo(const GradeCase& c, std::ostream* os) {
  *os << ModelName(c.model) << " " << c.grade->name;
}

class DeepAgainstReference : public ::testing::TestWithParam<GradeCase> {};

TEST_P(DeepAgainstReference, LargestErrorHeldPerDepth) {
  const GradeCase& c = GetParam();
  const Parameters& p = c.grade->params;
  for (int d = 0; d < kDepths; ++d) {
    const FormatCase& f = deep_testing::kFormats[d];
    // Every colour at 16 bits and in float, the depths hosts use most; every 17th (a stride
    // prime to 256, so every level of every channel still occurs) at the others, where the
    // reference's cost would dominate the suite. Under the sanitizer and wine every 61st of
    // those: a subset, so the bounds measured on the whole hold for it.
    const bool every = (f.format.sample == deep::Sample::kUint && f.format.bits == 16) ||
                       f.format.sample == deep::Sample::kFloat;
#if defined(__SANITIZE_ADDRESS__) || defined(TINCT_DEEP_SUBSAMPLE)
    const uint32_t colourStep = every ? 61 : 17 * 61;
#else
    const uint32_t colourStep = every ? 1 : 17;
#endif
    uint32_t lift[256];
    for (int x = 0; x < 256; ++x) lift[x] = deep_testing::LiftNearest(f.format, x);
    // At the best level: every level gives the scalar level's bits (deep_levels_exact_test).
    auto t = deep::MakeDeepTransform(c.model, p, f.format, BestSupportedSimdLevel());
    double worst = 0;
    size_t worstPixel = 0;
    bool worstLifted = true;
    constexpr uint32_t kBlock = 1 << 16;
    const uint32_t colours = ((1u << 24) + colourStep - 1) / colourStep;  // colour k x step
    Planes src(f.format, 4096, kBlock / 4096), got(f.format, 4096, kBlock / 4096);
    for (uint32_t first = 0; first < colours; first += kBlock) {
      for (uint32_t k = 0; k < kBlock; ++k) {
        const uint32_t i = (first + std::min(k, colours - 1 - first)) * colourStep;
        src.Set(0, k, lift[i >> 16]);
        src.Set(1, k, lift[(i >> 8) & 255]);
        src.Set(2, k, lift[i & 255]);
      }
      got.ApplyFrom(*t, src);
      const Worst w = LargestError(c.model, p, src, got);
      if (w.error > worst)
        worst = w.error,
        worstPixel = (first + std::min<uint32_t>(w.pixel, colours - 1 - first)) * colourStep;
    }
    const Planes random =
        deep_testing::RandomPlanes(f.format, 1 << 16, deep_testing::Spread::kInRange, 7 + d);
    Planes randomGot = random;
    randomGot.Apply(*t);
    const Worst w = LargestError(c.model, p, random, randomGot);
    if (w.error > worst) worst = w.error, worstPixel = w.pixel, worstLifted = false;
    const double bound = c.grade->bound[static_cast<int>(c.model)][d];
    std::printf("%s %s %s: max %.4f\n", ModelName(c.model), c.grade->name, f.name, worst);
    EXPECT_LE(worst, bound) << f.name << ": worst at "
                            << (worstLifted ? "8-bit colour r,g,b " : "random pixel ")
                            << (worstLifted ? std::to_string(worstPixel >> 16) + "," +
                                                  std::to_string((worstPixel >> 8) & 255) + "," +
                                                  std::to_string(worstPixel & 255)
                                            : std::to_string(worstPixel));
  }
}

std::vector<GradeCase> AllCases() {
  std::vector<GradeCase> v;
  for (Model m : {Model::kValue, Model::kLightness, Model::kIntensity})
    for (const Grade& g : kGrades) v.push_back({m, &g});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Grades, DeepAgainstReference, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) {
                           return std::string(ModelName(info.param.model)) + "_" +
                                  info.param.grade->name;
                         });

}  // namespace
}  // namespace tinct
