// Each filter's frames are the colour core's, for the arguments its values map to.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/transform.h"
#include "loaded_filter.h"

namespace tinct::frei0r_test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Arguments as a script passes them: 32-bit floats.
Parameters Args(double hue, double sat, double bright, double cont) {
  Parameters p;
  p.hue = static_cast<float>(hue);
  p.sat = static_cast<float>(sat);
  p.bright = static_cast<float>(bright);
  p.cont = static_cast<float>(cont);
  return p;
}

struct Case {
  const char* filter;
  std::vector<double> values;
  Parameters args;
  bool lightness;
};

const Case kCases[] = {
    {"tinctora", {}, Parameters{}, false},
    {"tinctora", {220.0 / 360, 0.55}, Args(40, 1.2, 0, 1), false},
    {"tinctora", {0.25, 0.7, 0.54, 0.6, 1.0}, Args(-90, 1.8, 20.48, 1.4), true},
    {"tinctessa", {1.25, -0.1, -0.05, 1.1}, Args(270, -1.4, -281.6, 3.4), true},
    {"tinctivo", {-0.5, 1.2, 0.6, 0.3}, Args(-360, 3.8, 51.2, 0.2), false},
    // NaN acts as the default, infinities as the nearest limit.
    {"tinctivo", {kNaN, kInf, -kInf, kNaN}, Args(kNaN, kInf, -kInf, kNaN), false},
};

// RGBA <-> BGRA: the filter's frames are RGBA, the core's BGRA.
Bytes SwapRedAndBlue(Bytes frame) {
  for (size_t i = 0; i + 3 < frame.size(); i += 4) std::swap(frame[i], frame[i + 2]);
  return frame;
}

// The core's result for the colours the filter sees in its RGBA frame.
Bytes CoreResult(const Case& c, const Bytes& rgba, unsigned width, unsigned height) {
  Bytes frame = SwapRedAndBlue(rgba);
  const FrameView view{frame.data(), static_cast<ptrdiff_t>(width) * 4, static_cast<int>(width) * 4,
                       static_cast<int>(height), 4};
  const bool lightness = c.lightness || std::string(c.filter) == "tinctessa";
  const Model model = std::string(c.filter) == "tinctivo" ? Model::kIntensity
                      : lightness                         ? Model::kLightness
                                                          : Model::kValue;
  MakeTransform(model, c.args)->Process(view);
  return SwapRedAndBlue(frame);
}

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.filter << " with " << c.values.size() << " values";
}

class Output : public ::testing::TestWithParam<Case> {};

TEST_P(Output, EqualsTheCoreForEverySizeAndInPlace) {
  const Case& c = GetParam();
  LoadedFilter f(FilterPath(c.filter));
  ASSERT_NE(f.construct, nullptr);
  // One pixel, a width and height no host would pick, and more pixels than one processing run.
  for (auto [w, h] : {std::pair{1u, 1u}, {7u, 3u}, {64u, 65u}}) {
    const Bytes src = PatternFrames(w, h, 1, w + h);
    const Bytes expected = CoreResult(c, src, w, h);
    if (!c.values.empty()) {
      ASSERT_NE(expected, src) << w << "x" << h;  // the arguments really change the picture
    }
    EXPECT_EQ(f.Apply(src, w, h, c.values), expected) << w << "x" << h;

    f0r_instance_t inst = f.construct(w, h);
    for (size_t i = 0; i < c.values.size(); ++i) f.Set(inst, static_cast<int>(i), c.values[i]);
    std::vector<uint32_t> buffer(src.size() / 4);
    std::memcpy(buffer.data(), src.data(), src.size());
    f.update2(inst, 1.0, buffer.data(), nullptr, nullptr, buffer.data());
    f.destruct(inst);
    Bytes inPlace(src.size());
    std::memcpy(inPlace.data(), buffer.data(), src.size());
    EXPECT_EQ(inPlace, expected) << "in place, " << w << "x" << h;
    for (size_t i = 3; i < src.size(); i += 4) ASSERT_EQ(inPlace[i], src[i]) << "alpha at " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Output, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return std::string(i.param.filter) + std::to_string(i.index);
                         });

}  // namespace
}  // namespace tinct::frei0r_test
