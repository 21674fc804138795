// Every one of the 16,777,216 colours through each function, in each accepted layout: the bytes
// the colour core gives, alpha untouched.
#include <gtest/gtest.h>

#include <string>

#include "tests/avs_c_host/c_host_fixture.h"

namespace tinct::avs_c_test {
namespace {

constexpr int kSide = 4096;  // 4096 x 4096 = 2^24 pixels, colour i at pixel i

// Each row states its settings twice: as doubles for the colour core, and as the host values
// passed to the plugin. The two must be changed together, or the comparison is between different
// adjustments.
const Call kAllColourCalls[] = {
    {"Tinctora",
     Model::kValue,
     {-70, 1.3, 0.0625, 1.2},
     {Int(-70), Float(1.3f), Float(0.0625f), Float(1.2f)}},
    {"Tinctessa",
     Model::kLightness,
     {150, 0.7, -0.0625, 1.1},
     {Int(150), Float(0.7f), Float(-0.0625f), Float(1.1f)}},
    {"Tinctivo",
     Model::kIntensity,
     {25, 1.6, 0.03125, 0.9},
     {Int(25), Float(1.6f), Float(0.03125f), Float(0.9f)}},
};

struct ColourCase {
  int call;
  Format format;
};

class CAllColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(CAllColours, EqualTheCore) {
  const Call& call = kAllColourCalls[GetParam().call];
  const Format format = GetParam().format;
  // Float parameters as the calls pass them.
  Parameters p = call.params;
  // 1.3 narrowed to float is about 1.29999995; keeping the double could give the core slightly
  // different tables from the plugin's.
  p.sat = static_cast<float>(p.sat);
  p.bright = static_cast<float>(p.bright);
  p.cont = static_cast<float>(p.cont);
  Pixels expected = Expected(call.model, p, AllColoursPicture(0, kSide, kSide), kSide, kSide);
  // ReadFrame leaves alpha at 0 for layouts that have none, so the expected bytes need the same
  // zeros.
  if (!(format.pixelType & 2)) expected = WithoutAlpha(expected);
  Session s;
  AVS_Value r = s.Invoke(call, s.Source(format.pixelType, kSide, kSide, 1, AllColoursPicture));
  AVS_Clip* clip = ClipOf(r);
  ASSERT_NE(clip, nullptr);
  AVS_VideoFrame* out = avs_get_frame(clip, 0);
  ASSERT_NE(out, nullptr);
  const Pixels got = ReadFrame(out, format.pixelType);
  avs_release_video_frame(out);
  avs_release_value(r);
  ASSERT_EQ(got.size(), expected.size());
  // Differences are counted rather than asserted one by one, since 67,108,864 bytes are compared.
  size_t differing = 0, first = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] != expected[i] && differing++ == 0) first = i;
  }
  // Four bytes make a pixel: index 1030 is colour 257, byte 2, its red.
  EXPECT_EQ(differing, 0u) << "first at colour " << first / 4 << ", byte " << first % 4;
}

std::vector<ColourCase> AllColourCases() {
  std::vector<ColourCase> cases;
  for (int c = 0; c < 3; ++c)
    for (const Format& f : kAcceptedFormats) cases.push_back({c, f});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(FunctionsAndLayouts, CAllColours, ::testing::ValuesIn(AllColourCases()),
                         [](const ::testing::TestParamInfo<ColourCase>& i) {
                           // Test names must be unique and free of punctuation, as in
                           // Tinctora_RGB24.
                           return std::string(kAllColourCalls[i.param.call].function) + "_" +
                                  i.param.format.name;
                         });

}  // namespace
}  // namespace tinct::avs_c_test
