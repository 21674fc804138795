// Every switch point of the parameter space (switch_points.h) on every fast path the CPU has and
// every form of hue codes and quotients each offers, against the scalar path byte for byte over
// all 16,777,216 colours. The scalar result is computed once per point and every level and form
// held to it; levels the CPU lacks are reported and skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "all_colours.h"
#include "core/fast_path/derived_tables.h"
#include "core/intensity.h"
#include "core/transform.h"
#include "core/transform_for_test.h"
#include "core/value_lightness.h"
#include "cpu_levels.h"
#include "forced_forms.h"
#include "switch_points.h"

namespace tinct {
namespace {

using fast_path::Forms;
using testing::CpuHas;
using testing::SwitchPoint;

constexpr bool kPlanarEntries = sizeof(void*) == 8;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The colours swept: all of them; under the sanitizers, whose checks slow every pixel, each
// combination of channel values at the ends of the range, around the middle and the thirds,
// which is where the products and clamps reach their extremes, scalar and fast paths alike.
struct Colours {
  std::vector<uint8_t> frame;  // 4 bytes a pixel, alpha the sentinel
  int width, height;
  FrameView View(std::vector<uint8_t>& bytes) const {
    return FrameView{bytes.data(), width * 4, width * 4, height, 4};
  }
};

const Colours& SweptColours() {
  static const Colours colours = [] {
    if (!kSanitized)
      return Colours{testing::AllColoursFrame(), testing::kAllColoursSide,
                     testing::kAllColoursSide};
    const uint8_t v[] = {0,   1,   2,   3,   4,   7,   8,   15,  16,  63,  64,
                         84,  85,  86,  127, 128, 129, 169, 170, 171, 172, 191,
                         192, 239, 240, 247, 248, 251, 252, 253, 254, 255};
    constexpr int n = sizeof v;
    Colours c{std::vector<uint8_t>(size_t{n} * n * n * 4), n * n, n};
    uint8_t* p = c.frame.data();
    for (const uint8_t r : v)
      for (const uint8_t g : v)
        for (const uint8_t b : v) {
          p[0] = b, p[1] = g, p[2] = r, p[3] = testing::kAlphaSentinel;
          p += 4;
        }
    return c;
  }();
  return colours;
}

// The swept colours as planes red, green, blue (a frame's rows one after another), and a result
// of them packed again as the frame is, alpha the source's, for Differences.
struct SweptPlanes {
  std::vector<uint8_t> plane[3];
  int width = 0, height = 0;

  static SweptPlanes Of(const std::vector<uint8_t>& packed) {
    SweptPlanes p;
    const Colours& c = SweptColours();
    p.width = c.width, p.height = c.height;
    for (auto& q : p.plane) q.resize(packed.size() / 4);
    for (size_t i = 0; i < packed.size() / 4; ++i)
      for (int k = 0; k < 3; ++k) p.plane[k][i] = packed[4 * i + 2 - k];
    return p;
  }
  std::vector<uint8_t> Packed() const {
    std::vector<uint8_t> out = SweptColours().frame;
    for (size_t i = 0; i < out.size() / 4; ++i)
      for (int k = 0; k < 3; ++k) out[4 * i + 2 - k] = plane[k][i];
    return out;
  }
  // Read from these planes, written to out's.
  PlanarFrameView View(SweptPlanes& out) const {
    PlanarFrameView v{};
    for (int k = 0; k < 3; ++k) {
      v.src[k] = plane[k].data();
      v.dst[k] = out.plane[k].data();
      v.srcPitch[k] = v.dstPitch[k] = width;
    }
    v.width = width, v.height = height;
    return v;
  }
  bool operator!=(const SweptPlanes& o) const {
    return plane[0] != o.plane[0] || plane[1] != o.plane[1] || plane[2] != o.plane[2];
  }
};

const SweptPlanes& SweptColourPlanes() {
  static const SweptPlanes planes = SweptPlanes::Of(SweptColours().frame);
  return planes;
}

struct PointCase {
  Model model;
  SwitchPoint point;
};

std::string CaseName(const PointCase& c) {
  return std::string(ModelName(c.model)) + "_" + c.point.name;
}
void PrintTo(const PointCase& c, std::ostream* os) { *os << CaseName(c); }

std::vector<PointCase> AllPoints() {
  std::vector<PointCase> cases;
  for (const Model m : {Model::kValue, Model::kLightness, Model::kIntensity})
    for (const SwitchPoint& p : testing::SwitchPoints(m)) cases.push_back({m, p});
  return cases;
}

Forms FormsOf(const Transform& t, Model model) {
  if (model == Model::kIntensity)
    return {static_cast<const IntensityTransform&>(t).HueCodeSource(), fast_path::kRead};
  const auto& vl = static_cast<const ValueLightnessTransform&>(t);
  return {vl.HueCodeSource(), vl.QuotientSource()};
}

// How many pixels differ, and the first, as source and both results (b,g,r,a).
std::string Differences(const std::vector<uint8_t>& source, const std::vector<uint8_t>& ref,
                        const std::vector<uint8_t>& got) {
  size_t count = 0, first = 0;
  for (size_t i = 0; i < ref.size(); i += 4)
    if (std::memcmp(&ref[i], &got[i], 4) != 0 && count++ == 0) first = i;
  auto bytes = [first](const std::vector<uint8_t>& f) {
    std::string s;
    for (int k = 0; k < 4; ++k) s += (k ? "," : "") + std::to_string(f[first + k]);
    return s;
  };
  return std::to_string(count) + " of " + std::to_string(ref.size() / 4) +
         " pixels differ; first: source b,g,r,a " + bytes(source) + ", scalar " + bytes(ref) +
         ", fast " + bytes(got);
}

std::vector<SimdLevel> LevelsOfThisCpu() {
  std::vector<SimdLevel> levels;
  for (const SimdLevel l : {SimdLevel::kSse41, SimdLevel::kAvx2, SimdLevel::kAvx512}) {
    if (CpuHas(l)) {
      levels.push_back(l);
    } else {
      std::cout << "[ SKIPPED  ] " << SimdLevelName(l) << ": not supported by this CPU\n";
    }
  }
  return levels;
}

class SwitchPoints : public ::testing::TestWithParam<PointCase> {};

TEST_P(SwitchPoints, EveryFastPathMatchesScalarOnEveryColour) {
  const Model model = GetParam().model;
  const SwitchPoint& point = GetParam().point;
  const auto scalar = MakeTransform(model, point.params, SimdLevel::kScalar);
  // Were it on the other side, the point would not test the bound it is named after.
  ASSERT_EQ(scalar->NeedsWide(), point.wide) << "the 32-bit bound moved";
  const std::vector<SimdLevel> levels = LevelsOfThisCpu();
  if (point.wide) {
    // No level may take a fast path here. The sanitizers check the wide path's arithmetic.
    for (const SimdLevel l : levels)
      EXPECT_EQ(MakeTransform(model, point.params, l)->Level(), SimdLevel::kScalar)
          << SimdLevelName(l);
    if (kSanitized) {
      std::vector<uint8_t> wide = SweptColours().frame;
      scalar->Process(SweptColours().View(wide));
    }
    return;
  }
  const Colours& colours = SweptColours();
  std::vector<uint8_t> ref = colours.frame;
  scalar->Process(colours.View(ref));
  if (levels.empty()) GTEST_SKIP() << "no fast path on this CPU";

  std::vector<uint8_t> got(ref.size());
  static const SweptPlanes kNoPlanes;
  const SweptPlanes& planes = kPlanarEntries ? SweptColourPlanes() : kNoPlanes;
  const SweptPlanes refPlanes = kPlanarEntries ? SweptPlanes::Of(ref) : SweptPlanes{};
  SweptPlanes gotPlanes = planes;
  for (const SimdLevel l : levels) {
    std::vector<Forms> swept;
    for (const Forms forms : testing::OfferedForms(model, l)) {
      std::unique_ptr<const Transform> fast;
      {
        const testing::ForcedForms forced({forms});
        fast = MakeTransform(model, point.params, l);
      }
      ASSERT_EQ(fast->Level(), l);
      // The form the instance took: the forced one where its tables allow it, else reads.
      const Forms took = FormsOf(*fast, model);
      if (std::find(swept.begin(), swept.end(), took) != swept.end()) continue;
      swept.push_back(took);
      got = colours.frame;
      fast->Process(colours.View(got));
      if (got != ref)
        ADD_FAILURE() << SimdLevelName(l) << ", hue codes " << CellSourceName(took.hueCodes)
                      << ", quotients " << CellSourceName(took.quotients) << ": "
                      << Differences(colours.frame, ref, got);
      // The same colours as three planes, read from the source planes into others. Planar
      // frames come only through the 64-bit entries (AviSynth+'s C interface, VapourSynth):
      // the 32-bit DLL's class interface hands over interleaved frames, so its build, swept
      // under wine, leaves them out.
      if (!kPlanarEntries) continue;
      fast->ProcessPlanar(planes.View(gotPlanes));
      if (gotPlanes != refPlanes)
        ADD_FAILURE() << SimdLevelName(l) << " on planes, hue codes "
                      << CellSourceName(took.hueCodes) << ", quotients "
                      << CellSourceName(took.quotients) << ": "
                      << Differences(colours.frame, ref, gotPlanes.Packed());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SwitchPoints, ::testing::ValuesIn(AllPoints()),
                         [](const auto& info) { return CaseName(info.param); });

// The single-precision quotients' proof changes where the table says it does, so that the
// points named after it still sit on either side of a change.
TEST(SwitchPointsNamed, SingleQuotientsMissWhereNamed) {
  const int32_t kFirstMiss = testing::kSingleQuotientsFirstMiss;
  const int32_t kLastMiss = testing::kSingleQuotientsLastMiss;
  bool checked = false;
  for (const SimdLevel l : LevelsOfThisCpu()) {
    const fast_path::QuotientRow single =
        fast_path::SelectValueLightnessRows(l).satQuotients[fast_path::kInSingle];
    if (!single) continue;
    for (const int32_t satFix : {kFirstMiss - 1, kFirstMiss, kLastMiss, kLastMiss + 1}) {
      const auto t =
          MakeValueLightnessForTest(Parameters{0, testing::switch_points::Units(satFix), 0, 1},
                                    Model::kValue, SimdLevel::kScalar);
      const bool matches =
          fast_path::QuotientsByArithmeticMatch(single, satFix, t->Tables().satQuotient);
      EXPECT_EQ(matches, satFix != kFirstMiss && satFix != kLastMiss)
          << SimdLevelName(l) << ", satFix " << satFix;
    }
    checked = true;
  }
  if (!checked) GTEST_SKIP() << "no level of this CPU computes quotients in single precision";
}

}  // namespace
}  // namespace tinct
