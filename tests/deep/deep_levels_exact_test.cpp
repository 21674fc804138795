// Every deep level this CPU has against the scalar level, bit for bit: every 8-bit colour
// lifted to 16 and 10 bits, half and float at the switch points that matter, and random deep
// samples (out of range, non-finite, subnormal) at every switch point and every depth. Levels
// the CPU lacks are reported and skipped; a transform asked for a level must run on it, or the
// comparison would be scalar against scalar.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "deep_support.h"
#include "deep_switch_points.h"
#include "tests/simd/cpu_levels.h"

namespace tinct {
namespace {

using deep_testing::DeepPoint;
using deep_testing::FormatCase;
using deep_testing::Planes;
using deep_testing::SampleValue;

constexpr Model kModels[] = {Model::kValue, Model::kLightness, Model::kIntensity};

std::vector<SimdLevel> FastLevels() {
  std::vector<SimdLevel> v;
  for (int i = 1; i < kSimdLevelCount; ++i) {
    const SimdLevel l = static_cast<SimdLevel>(i);
    if (testing::CpuHas(l))
      v.push_back(l);
    else
      std::printf("%s: not on this CPU, skipped\n", SimdLevelName(l));
  }
  return v;
}

std::unique_ptr<const deep::DeepTransform> At(Model m, const Parameters& p, deep::SampleFormat f,
                                              SimdLevel level) {
  auto t = deep::MakeDeepTransform(m, p, f, level);
  EXPECT_EQ(t->Level(), level);
  return t;
}

std::string Describe(const Planes& src, const Planes& want, const Planes& got, size_t i) {
  char buf[256];
  const deep::SampleFormat f = src.Format();
  auto rgb = [&](const Planes& p) {
    char s[96];
    std::snprintf(s, sizeof s, "%.9g,%.9g,%.9g (%#x,%#x,%#x)", SampleValue(f, p.Get(0, i)),
                  SampleValue(f, p.Get(1, i)), SampleValue(f, p.Get(2, i)), p.Get(0, i),
                  p.Get(1, i), p.Get(2, i));
    return std::string(s);
  };
  std::snprintf(buf, sizeof buf, "%s pixel %zu: source ", deep_testing::FormatName(f), i);
  return buf + rgb(src) + ", scalar " + rgb(want) + ", level " + rgb(got);
}

// `src` through scalar and through every fast level, compared bit for bit. `want` and `got`
// are working planes, kept by the caller so that a sweep does not allocate per block.
void ExpectLevelsAgree(Model m, const Parameters& p, const Planes& src,
                       const std::vector<SimdLevel>& levels, Planes& want, Planes& got) {
  want = src;
  want.Apply(*At(m, p, src.Format(), SimdLevel::kScalar));
  for (SimdLevel level : levels) {
    got = src;
    got.Apply(*At(m, p, src.Format(), level));
    if (!got.SameBytes(want)) {
      ADD_FAILURE() << SimdLevelName(level) << " differs from scalar: "
                    << Describe(src, want, got, got.FirstDifference(want));
      return;
    }
  }
}

struct PointCase {
  Model model;
  DeepPoint point;
  const FormatCase* format;  // null: every format
};

void PrintTo(const PointCase& c, std::ostream* os) {
  *os << ModelName(c.model) << " " << c.point.name << " hue " << c.point.params.hue << " sat "
      << c.point.params.sat << " bright " << c.point.params.bright << " cont "
      << c.point.params.cont;
  if (c.format) *os << " " << c.format->name;
}

std::string CaseName(const ::testing::TestParamInfo<PointCase>& info) {
  std::string n = std::string(ModelName(info.param.model)) + "_" + info.param.point.name;
  return info.param.format ? n + "_" + info.param.format->name : n;
}

// Random samples, in range and beyond, at every switch point and every depth.
class DeepLevelsRandom : public ::testing::TestWithParam<PointCase> {};

TEST_P(DeepLevelsRandom, EveryLevelMatchesScalar) {
  const PointCase& c = GetParam();
  const std::vector<SimdLevel> levels = FastLevels();
  uint64_t seed = 1;
  for (const FormatCase& f : deep_testing::kFormats) {
    SCOPED_TRACE(f.name);
    for (deep_testing::Spread spread :
         {deep_testing::Spread::kInRange, deep_testing::Spread::kAny}) {
      Planes want = Planes(f.format, 1, 1), got = want;
      ExpectLevelsAgree(c.model, c.point.params,
                        deep_testing::RandomPlanes(f.format, 1 << 13, spread, seed++), levels, want,
                        got);
    }
  }
}

std::vector<PointCase> EveryPoint() {
  std::vector<PointCase> v;
  for (Model m : kModels)
    for (const DeepPoint& p : deep_testing::DeepSwitchPoints()) v.push_back({m, p, nullptr});
  return v;
}

INSTANTIATE_TEST_SUITE_P(SwitchPoints, DeepLevelsRandom, ::testing::ValuesIn(EveryPoint()),
                         CaseName);

// Every 8-bit colour lifted, at the points marked for it.
class DeepLevelsAllColours : public ::testing::TestWithParam<PointCase> {};

TEST_P(DeepLevelsAllColours, EveryLevelMatchesScalar) {
  const PointCase& c = GetParam();
  const std::vector<SimdLevel> levels = FastLevels();
  constexpr uint32_t kBlock = 1 << 18;
#if defined(__SANITIZE_ADDRESS__) || defined(TINCT_DEEP_SUBSAMPLE)
  const uint32_t stride = 16 * kBlock;  // a subsample: the sanitizer looks at bounds here
#else
  const uint32_t stride = kBlock;
#endif
  Planes want(c.format->format, 1, 1), got = want;
  for (uint32_t first = 0; first < (1u << 24); first += stride) {
    ExpectLevelsAgree(
        c.model, c.point.params,
        deep_testing::LiftedColours(c.format->format, first, kBlock, deep_testing::LiftShifted),
        levels, want, got);
    if (HasFailure()) return;
  }
}

std::vector<PointCase> MarkedPoints() {
  static const FormatCase kLifted[] = {{"u16", {deep::Sample::kUint, 16}},
                                       {"u10", {deep::Sample::kUint, 10}},
                                       {"half", {deep::Sample::kHalf, 16}},
                                       {"float", {deep::Sample::kFloat, 32}}};
  std::vector<PointCase> v;
  for (Model m : kModels)
    for (const DeepPoint& p : deep_testing::DeepSwitchPoints())
      if (p.allColours)
        for (const FormatCase& f : kLifted) v.push_back({m, p, &f});
  return v;
}

INSTANTIATE_TEST_SUITE_P(AllColours, DeepLevelsAllColours, ::testing::ValuesIn(MarkedPoints()),
                         CaseName);

}  // namespace
}  // namespace tinct
