// Every one of the 16,777,216 colours, RGB32 and RGB24 in place and RGBA from a separate source,
// on every fast path the CPU has and every form of hue codes and quotients each offers, against
// the scalar path byte for byte. One test per model computes the scalar result once per parameter
// set and holds every level and form to it (levels the CPU lacks are reported and skipped).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "all_colours.h"
#include "core/intensity.h"
#include "core/transform.h"
#include "core/value_lightness.h"
#include "cpu_levels.h"
#include "forced_forms.h"
#include "parameter_table.h"

namespace tinct {
namespace {

using fast_path::Forms;
using testing::CpuHas;
using testing::ParamCase;

constexpr size_t kPixels = size_t{1} << 24;

// Index of the first pixel whose three colour bytes differ (a is RGB32, b has step stepB).
size_t FirstDifference(const uint8_t* a, const uint8_t* b, int stepB) {
  for (size_t i = 0; i < kPixels; ++i)
    if (std::memcmp(a + i * 4, b + i * stepB, 3) != 0) return i;
  return kPixels;
}

std::string Describe(const uint8_t* ref, const uint8_t* got, size_t i) {
  auto bgr = [](const uint8_t* p) {
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
  };
  return "first at source b,g,r=" + std::to_string(i & 255) + "," + std::to_string((i >> 8) & 255) +
         "," + std::to_string(i >> 16) + ": scalar " + bgr(ref) + ", fast " + bgr(got);
}

// The parameter sets swept over every colour: the level clamps, hue wrap, negative saturation
// and the 32-bit edge at least once each. The frame-layout test runs the whole table on random
// pixels.
bool SweptOverAllColours(const std::string& name) {
#if defined(__SANITIZE_ADDRESS__)
  // Under the address sanitizer the sweep is about bounds, which the parameters do not move.
  return name == "defaults" || name == "combined";
#else
  for (const char* n :
       {"defaults", "hue_minus_1", "bright_255", "combined", "hue_minus_0_6_sat_1_203",
        "negative_sat_in_range", "negative_sat", "sat_edge_of_32_bits", "cont_edge_of_32_bits",
        "wide_negative_sat", "wide_sat", "wide_cont"})
    if (name == n) return true;
  return false;
#endif
}

Forms FormsOf(const Transform& t, Model model) {
  if (model == Model::kIntensity)
    return {static_cast<const IntensityTransform&>(t).HueCodeSource(), fast_path::kRead};
  const auto& vl = static_cast<const ValueLightnessTransform&>(t);
  return {vl.HueCodeSource(), vl.QuotientSource()};
}

// RGB32 <-> RGBA: bytes 0 and 2 of every pixel swapped.
std::vector<uint8_t> SwappedRedAndBlue(std::vector<uint8_t> frame) {
  for (size_t i = 0; i < frame.size(); i += 4) std::swap(frame[i], frame[i + 2]);
  return frame;
}

// t's RGBA result from `source` into a destination holding other bytes (alpha included), so a
// colour or alpha byte not written shows; the source must stay as it was.
void ExpectRgbaApart(const Transform& t, const std::vector<uint8_t>& source,
                     const std::vector<uint8_t>& expected, std::vector<uint8_t>& got) {
  using testing::kAllColoursSide;
  std::fill(got.begin(), got.end(), uint8_t{0x5A});
  t.Process(FrameView{got.data(), kAllColoursSide * 4, kAllColoursSide * 4, kAllColoursSide, 4,
                      ChannelOrder::kRgb, source.data(), kAllColoursSide * 4});
  if (got != expected) {
    const size_t i = FirstDifference(expected.data(), got.data(), 4);
    ADD_FAILURE() << "RGBA differs; "
                  << (i < kPixels ? "at pixel " + std::to_string(i) +
                                        ", red first: " + Describe(&expected[i * 4], &got[i * 4], i)
                                  : "in alpha");
  }
}

class AllColours : public ::testing::TestWithParam<Model> {};

TEST_P(AllColours, EveryFastPathMatchesScalarOnEveryColour) {
  const Model model = GetParam();
  std::vector<SimdLevel> levels;
  for (const SimdLevel l : {SimdLevel::kSse41, SimdLevel::kAvx2, SimdLevel::kAvx512}) {
    if (CpuHas(l)) {
      levels.push_back(l);
    } else {
      std::cout << "[ SKIPPED  ] " << SimdLevelName(l) << ": not supported by this CPU\n";
    }
  }
  if (levels.empty()) GTEST_SKIP() << "no fast path on this CPU";

  using testing::kAllColoursSide;
  const std::vector<uint8_t> source = testing::AllColoursFrame();
  std::vector<uint8_t> source24(kPixels * 3);
  for (size_t i = 0; i < kPixels; ++i) std::memcpy(&source24[i * 3], &source[i * 4], 3);
  std::vector<uint8_t> ref(source.size()), got(source.size());
  std::vector<uint8_t> ref24(source24.size()), got24(source24.size());
  const FrameView view24{got24.data(), kAllColoursSide * 3, kAllColoursSide * 3, kAllColoursSide,
                         3};
  const std::vector<uint8_t> sourceRgba = SwappedRedAndBlue(source);
  std::vector<uint8_t> refRgba(source.size()), gotRgba(source.size());

  for (const ParamCase& pc : testing::ParamCases(model)) {
    if (!SweptOverAllColours(pc.name)) continue;
    SCOPED_TRACE(pc.name);
    const auto scalar = MakeTransform(model, pc.params, SimdLevel::kScalar);
    ASSERT_EQ(scalar->Level(), SimdLevel::kScalar);
    ref = source;
    scalar->Process(testing::ViewOf(ref));
    refRgba = SwappedRedAndBlue(ref);
    const std::string name = pc.name;
    if (scalar->NeedsWide()) {
      // Outside the 32-bit range no level may take a fast path: only the wide path's RGBA.
      ExpectRgbaApart(*scalar, sourceRgba, refRgba, gotRgba);
      for (const SimdLevel l : levels)
        EXPECT_EQ(MakeTransform(model, pc.params, l)->Level(), SimdLevel::kScalar);
      continue;
    }
    if (name == "combined") ExpectRgbaApart(*scalar, sourceRgba, refRgba, gotRgba);
    for (size_t i = 0; i < kPixels; ++i) std::memcpy(&ref24[i * 3], &ref[i * 4], 3);

    for (const SimdLevel l : levels) {
      std::vector<Forms> swept;
      for (const Forms forms : testing::OfferedForms(model, l)) {
        std::unique_ptr<const Transform> fast;
        {
          const testing::ForcedForms forced({forms});
          fast = MakeTransform(model, pc.params, l);
        }
        ASSERT_EQ(fast->Level(), l);
        // The forms the instance took: the forced one where its tables allow it, else reads.
        const Forms took = FormsOf(*fast, model);
        if (name == "defaults" || name == "combined") {
          EXPECT_EQ(took, forms) << "not proven";
        }
        if (std::find(swept.begin(), swept.end(), took) != swept.end()) continue;
        swept.push_back(took);
        SCOPED_TRACE(std::string(SimdLevelName(l)) + ", hue codes " +
                     CellSourceName(took.hueCodes) + ", quotients " +
                     CellSourceName(took.quotients));

        got = source;
        fast->Process(testing::ViewOf(got));
        // Alpha is the sentinel in both, so one comparison covers colours and alpha.
        if (got != ref) {
          const size_t i = FirstDifference(ref.data(), got.data(), 4);
          ADD_FAILURE() << "RGB32 differs; "
                        << (i < kPixels ? Describe(&ref[i * 4], &got[i * 4], i) : "in alpha");
        }

        got24 = source24;
        fast->Process(view24);
        if (got24 != ref24) {
          const size_t i = FirstDifference(ref.data(), got24.data(), 3);
          ADD_FAILURE() << "RGB24 differs; " << Describe(&ref[i * 4], &got24[i * 3], i);
        }

        ExpectRgbaApart(*fast, sourceRgba, refRgba, gotRgba);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Models, AllColours,
                         ::testing::Values(Model::kValue, Model::kLightness, Model::kIntensity),
                         [](const auto& info) { return std::string(ModelName(info.param)); });

}  // namespace
}  // namespace tinct
