// The deep formats against the 8-bit path: every 8-bit colour lifted to a depth (the nearest
// sample), transformed there and brought back to 8 bits (divided and rounded to nearest), set
// against MakeTransform's 8-bit result; the largest difference per depth and grade is held at
// its measured value. And the neutral call (hue 0, sat 1, bright 0, cont 1), which should give
// back what it is given: its largest change, in 8-bit levels, held too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/transform.h"
#include "deep_support.h"

namespace tinct {
namespace {

using deep_testing::FormatCase;
using deep_testing::Planes;

constexpr int kDepths = 7;  // deep_testing::kFormats: u9, u10, u12, u14, u16, half, float
constexpr uint32_t kColours = 1u << 24;

#if defined(__SANITIZE_ADDRESS__) || defined(TINCT_DEEP_SUBSAMPLE)
constexpr uint32_t kColourStep = 61;  // a subsample: the bounds over every colour hold for it
#else
constexpr uint32_t kColourStep = 1;
#endif

// Colours k x step for k from first, up to `count` of them (the last repeated to fill the
// planes), lifted to the nearest sample of f.
Planes Lifted(deep::SampleFormat f, uint32_t first, uint32_t count, uint32_t step) {
  static constexpr int kWidth = 4096;
  Planes p(f, kWidth, static_cast<int>((count + kWidth - 1) / kWidth));
  uint32_t lift[256];
  for (int x = 0; x < 256; ++x) lift[x] = deep_testing::LiftNearest(f, x);
  for (uint32_t k = 0; k < p.Pixels(); ++k) {
    const uint32_t i = (first + std::min(k, count - 1)) * step;
    p.Set(0, k, lift[i >> 16]);
    p.Set(1, k, lift[(i >> 8) & 255]);
    p.Set(2, k, lift[i & 255]);
  }
  return p;
}

// Every colour's 8-bit result (RGB32: blue, green, red, alpha of colour i at 4 i).
std::vector<uint8_t> EightBitResults(Model m, const Parameters& p) {
  std::vector<uint8_t> frame(size_t{kColours} * 4);
  for (uint32_t i = 0; i < kColours; ++i) {
    frame[size_t{i} * 4] = static_cast<uint8_t>(i);
    frame[size_t{i} * 4 + 1] = static_cast<uint8_t>(i >> 8);
    frame[size_t{i} * 4 + 2] = static_cast<uint8_t>(i >> 16);
  }
  MakeTransform(m, p)->Process(FrameView{frame.data(), 4096 * 4, 4096 * 4, 4096, 4});
  return frame;
}

struct Grade {
  const char* name;
  Parameters params;  // hue, sat, bright, cont
  // Largest |deep back at 8 bits - 8-bit| in levels per model (value, lightness, intensity)
  // and depth: the measured maximum over every colour (release build). Most of it is the 8-bit
  // path's own fixed-point error (eight_bit_against_reference_test's bounds); a negative sat
  // magnifies any difference about 128 times. Lightness in half is the exception: the nearest
  // half to x / 255 is not x / 255, so a colour with mx + mn = 255 at 8 bits (1,1,254 say)
  // lies an ulp off the edge between the model's dark and light halves in half, and where
  // bright or cont move the lightness the halves' results part there by up to full scale.
  int bound[3][kDepths];
};

// The 8-bit path's sweeps (eight_bit_against_reference_test.cpp).
const Grade kGrades[] = {
    {"defaults", {}, {{3, 3, 3, 3, 3, 3, 3}, {3, 3, 3, 3, 3, 3, 3}, {2, 2, 2, 2, 2, 2, 2}}},
    {"hue_120",
     {120, 1, 0, 1},
     {{3, 3, 3, 3, 3, 3, 3}, {3, 3, 3, 3, 3, 3, 3}, {2, 2, 2, 2, 2, 2, 2}}},
    {"hue_minus_45",
     {-45, 1, 0, 1},
     {{3, 3, 3, 3, 3, 3, 3}, {3, 3, 3, 3, 3, 3, 3}, {3, 3, 3, 3, 3, 3, 3}}},
    {"sat_0", {0, 0, 0, 1}, {{0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 0, 1, 1}, {1, 1, 1, 1, 1, 1, 1}}},
    {"sat_half",
     {0, 0.5, 0, 1},
     {{2, 2, 2, 2, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2}}},
    {"sat_2", {0, 2, 0, 1}, {{6, 5, 5, 5, 5, 5, 5}, {6, 5, 5, 5, 5, 5, 5}, {4, 3, 3, 3, 3, 4, 3}}},
    {"sat_minus_half",
     {0, -0.5, 0, 1},
     {{131, 131, 131, 131, 131, 135, 131},
      {185, 214, 196, 173, 173, 208, 173},
      {1, 1, 1, 1, 1, 1, 1}}},
    {"bright_40",
     {0, 1, 40, 1},
     {{3, 3, 3, 3, 3, 3, 3}, {4, 4, 4, 4, 4, 81, 4}, {2, 2, 2, 2, 2, 2, 2}}},
    {"bright_minus_40",
     {0, 1, -40, 1},
     {{3, 3, 3, 3, 3, 3, 3}, {4, 4, 4, 4, 4, 80, 4}, {2, 2, 2, 2, 2, 2, 2}}},
    {"cont_1_5",
     {0, 1, 0, 1.5},
     {{3, 3, 3, 3, 3, 3, 3}, {5, 4, 4, 4, 4, 128, 4}, {3, 3, 3, 3, 2, 3, 3}}},
    {"cont_minus_half",
     {0, 1, 0, -0.5},
     {{0, 0, 0, 0, 0, 0, 0}, {6, 6, 6, 6, 6, 253, 6}, {2, 3, 2, 2, 2, 2, 2}}},
    {"combined",
     {30, 1.25, -10, 1.2},
     {{4, 4, 4, 4, 4, 4, 4}, {4, 4, 4, 4, 4, 33, 4}, {3, 3, 3, 3, 3, 3, 3}}},
};

struct GradeCase {
  Model model;
  const Grade* grade;
};

void PrintTo(const GradeCase& c, std::ostream* os) {
  *os << ModelName(c.model) << " " << c.grade->name;
}

class DeepAcrossDepths : public ::testing::TestWithParam<GradeCase> {};

TEST_P(DeepAcrossDepths, BackAtEightBitsHeldPerDepth) {
  const GradeCase& c = GetParam();
  const Parameters& p = c.grade->params;
  const std::vector<uint8_t> eight = EightBitResults(c.model, p);
  constexpr uint32_t kBlock = 1 << 18;
  const uint32_t colours = (kColours + kColourStep - 1) / kColourStep;
  std::vector<double> out[3];
  for (int d = 0; d < kDepths; ++d) {
    const FormatCase& f = deep_testing::kFormats[d];
    // At the best level: every level gives the scalar level's bits (deep_levels_exact_test).
    auto t = deep::MakeDeepTransform(c.model, p, f.format, BestSupportedSimdLevel());
    const double toEight = 255.0 / deep::FullScale(f.format);
    int worst = 0;
    uint32_t worstColour = 0;
    Planes got(f.format, 1, 1);
    for (uint32_t first = 0; first < colours; first += kBlock) {
      const uint32_t n = std::min(kBlock, colours - first);
      got = Lifted(f.format, first, n, kColourStep);
      got.Apply(*t);
      for (int ch = 0; ch < 3; ++ch) deep_testing::PlaneValues(got, ch, out[ch]);
      for (uint32_t k = 0; k < n; ++k) {
        const uint32_t i = (first + k) * kColourStep;
        const uint8_t* e = &eight[size_t{i} * 4];  // blue, green, red
        // Outputs lie in [0, full]: half up is to nearest.
        const int back[3] = {static_cast<int>(out[2][k] * toEight + 0.5),
                             static_cast<int>(out[1][k] * toEight + 0.5),
                             static_cast<int>(out[0][k] * toEight + 0.5)};
        for (int ch = 0; ch < 3; ++ch) {
          const int diff = std::abs(back[ch] - e[ch]);
          if (diff > worst) worst = diff, worstColour = i;
        }
      }
    }
    std::printf("%s %s %s: max %d\n", ModelName(c.model), c.grade->name, f.name, worst);
    EXPECT_LE(worst, c.grade->bound[static_cast<int>(c.model)][d])
        << f.name << ": worst at r,g,b " << (worstColour >> 16) << "," << ((worstColour >> 8) & 255)
        << "," << (worstColour & 255);
  }
}

std::vector<GradeCase> AllCases() {
  std::vector<GradeCase> v;
  for (Model m : {Model::kValue, Model::kLightness, Model::kIntensity})
    for (const Grade& g : kGrades) v.push_back({m, &g});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Grades, DeepAcrossDepths, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) {
                           return std::string(ModelName(info.param.model)) + "_" +
                                  info.param.grade->name;
                         });

// The neutral call's largest change of any channel, in 8-bit levels, per depth: over every
// lifted colour, and (16 bits and float) over random in-range samples. Held at the measured
// maximum, rounded up; all well inside 1/16 of a level (measured: 0 at every integer depth,
// 7.6e-5 in float, 1.22e-4 for intensity; in half 0, 4.6e-5 for intensity).
struct NeutralCase {
  Model model;
  const FormatCase* format;
  double bound;
};

void PrintTo(const NeutralCase& c, std::ostream* os) {
  *os << ModelName(c.model) << " " << c.format->name;
}

class DeepNeutral : public ::testing::TestWithParam<NeutralCase> {};

double LargestChange(const Planes& before, const Planes& after) {
  const double toEight = 255.0 / deep::FullScale(before.Format());
  std::vector<double> in, out;
  double worst = 0;
  for (int ch = 0; ch < 3; ++ch) {
    deep_testing::PlaneValues(before, ch, in);
    deep_testing::PlaneValues(after, ch, out);
    for (size_t i = 0; i < in.size(); ++i) worst = std::max(worst, std::fabs(out[i] - in[i]));
  }
  return worst * toEight;
}

TEST_P(DeepNeutral, ChangesLittle) {
  const NeutralCase& c = GetParam();
  const deep::SampleFormat f = c.format->format;
  auto t = deep::MakeDeepTransform(c.model, Parameters{0, 1, 0, 1}, f, BestSupportedSimdLevel());
  double worst = 0;
  constexpr uint32_t kBlock = 1 << 18;
  const uint32_t colours = (kColours + kColourStep - 1) / kColourStep;
  for (uint32_t first = 0; first < colours; first += kBlock) {
    const Planes src = Lifted(f, first, std::min(kBlock, colours - first), kColourStep);
    Planes got = src;
    got.Apply(*t);
    worst = std::max(worst, LargestChange(src, got));
  }
  if ((f.sample == deep::Sample::kUint && f.bits == 16) || f.sample == deep::Sample::kFloat) {
    const Planes src = deep_testing::RandomPlanes(f, 1 << 20, deep_testing::Spread::kInRange, 3);
    Planes got = src;
    got.Apply(*t);
    worst = std::max(worst, LargestChange(src, got));
  }
  std::printf("neutral %s %s: max %.3g 8-bit levels\n", ModelName(c.model), c.format->name, worst);
  EXPECT_LE(worst, c.bound);
  EXPECT_LE(worst, 1.0 / 16);
}

std::vector<NeutralCase> NeutralCases() {
  std::vector<NeutralCase> v;
  for (Model m : {Model::kValue, Model::kLightness, Model::kIntensity})
    for (const FormatCase& f : deep_testing::kFormats) {
      // Integers come back exactly; floats within a few ulps of full scale.
      double bound = 0;
      if (f.format.sample == deep::Sample::kFloat) bound = m == Model::kIntensity ? 1.3e-4 : 8e-5;
      if (f.format.sample == deep::Sample::kHalf && m == Model::kIntensity) bound = 5e-5;
      v.push_back({m, &f, bound});
    }
  return v;
}

INSTANTIATE_TEST_SUITE_P(Depths, DeepNeutral, ::testing::ValuesIn(NeutralCases()),
                         [](const auto& info) {
                           return std::string(ModelName(info.param.model)) + "_" +
                                  info.param.format->name;
                         });

}  // namespace
}  // namespace tinct
