// Creation through the host's argument values: defaults, number forms, the keyword, the
// refusals and their messages, and the counts afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tests/avs_c_host/c_host_fixture.h"

namespace tinct::avs_c_test {
namespace {

constexpr int kWidth = 19, kHeight = 7;

// The clip from ClipOf is borrowed from r, so releasing r is enough; the source stays with the
// session. A failure gives empty pixels, which cannot equal the expected picture. Formats without
// alpha read as alpha 0 while ExpectedFirst keeps the pattern's alpha, so the callers pass layouts
// that have alpha.
Pixels FirstFrame(Session& s, const char* function, int pixelType, std::vector<AVS_Value> args) {
  AVS_Clip* src = s.Source(pixelType, kWidth, kHeight);
  AVS_Value r = s.Invoke(function, src, std::move(args));
  AVS_Clip* clip = ClipOf(r);
  if (!clip) return {};
  AVS_VideoFrame* f = avs_get_frame(clip, 0);
  Pixels p = f ? ReadFrame(f, pixelType) : Pixels{};
  avs_release_video_frame(f);
  avs_release_value(r);
  return p;
}

Pixels ExpectedFirst(Model model, const Parameters& params) {
  return Expected(model, params, PatternPicture(0, kWidth, kHeight), kWidth, kHeight);
}

TEST(CCreation, LeftOutArgumentsTakeTheirDefaults) {
  Session s;
  EXPECT_EQ(FirstFrame(s, "Tinctora", avs_c::kBgr32, {}), ExpectedFirst(Model::kValue, {}));
  EXPECT_EQ(FirstFrame(s, "Tinctessa", avs_c::kBgr32, {}), ExpectedFirst(Model::kLightness, {}));
  EXPECT_EQ(FirstFrame(s, "Tinctivo", avs_c::kBgr32, {}), ExpectedFirst(Model::kIntensity, {}));
}

// Integers, 64-bit integers, floats and doubles all count as numbers; a double counts at float
// precision, as the class interface delivers it.
TEST(CCreation, EveryNumberFormReachesTheCore) {
  Session s;
  Parameters p;
  p.hue = 30;
  // 1.1 has no exact float, so the core must see about 1.10000002 from both calls below.
  p.sat = static_cast<float>(1.1);
  p.bright = -7;
  p.cont = 1.25f;
  const Pixels expected = ExpectedFirst(Model::kValue, p);
  // Each number changes its form between the two calls: hue is an int and then a 64-bit int, sat a
  // double and then a float, while the pixels must stay the same.
  EXPECT_EQ(
      FirstFrame(s, "Tinctora", avs_c::kBgr32, {Int(30), Double(1.1), Long(-7), Float(1.25f)}),
      expected);
  EXPECT_EQ(
      FirstFrame(s, "Tinctora", avs_c::kBgr32, {Long(30), Float(1.1f), Double(-7.0), Double(1.25)}),
      expected);
}

// A double beyond a float's range is the infinity a script's float would hold, never an
// undefined conversion: infinite sat and bright take their limits, an infinite hue acts as 0.
TEST(CCreation, DoublesBeyondFloatRangeActAsInfinities) {
  Session s;
  Parameters p;
  // The largest float is about 3.4e38, so 1e300, -1e39 and 1e39 all lie outside it and must act
  // like these infinities handed to the core directly.
  p.hue = HUGE_VAL;
  p.sat = -HUGE_VAL;
  p.bright = HUGE_VAL;
  p.cont = 2;
  const Pixels expected = ExpectedFirst(Model::kValue, p);
  EXPECT_EQ(FirstFrame(s, "Tinctora", avs_c::kBgr32,
                       {Double(1e300), Double(-1e39), Double(1e39), Int(2)}),
            expected);
  Parameters defaults;
  // If the expected picture were the default one, a filter that dropped its arguments would pass
  // as well.
  EXPECT_NE(expected, ExpectedFirst(Model::kValue, defaults));
}

TEST(CCreation, BrightnessKeywordInAnyLetterCase) {
  Session s;
  Parameters p;
  p.hue = 100;
  p.sat = 0.6;
  p.bright = 0.1;
  p.cont = 0.9;
  const std::vector<AVS_Value> numbers = {Float(100), Float(0.6f), Float(0.1f), Float(0.9f)};
  Parameters pf;  // as 32-bit floats arrive
  pf.hue = 100;
  pf.sat = 0.6f;
  pf.bright = 0.1f;
  pf.cont = 0.9f;
  auto with = [&](const char* keyword) {
    std::vector<AVS_Value> a = numbers;
    a.push_back(String(keyword));
    return FirstFrame(s, "Tinctora", avs_c::kRgbap, a);
  };
  const Pixels lightness = ExpectedFirst(Model::kLightness, pf);
  const Pixels value = ExpectedFirst(Model::kValue, pf);
  // If both models gave the same pixels here, the keyword checks below could not tell which one
  // ran.
  ASSERT_NE(lightness, value);
  EXPECT_EQ(with("LiGhTnEsS"), lightness);
  EXPECT_EQ(with("lightness"), lightness);
  EXPECT_EQ(FirstFrame(s, "Tinctessa", avs_c::kRgbap, numbers), lightness);
  EXPECT_EQ(with("VALUE"), value);
  EXPECT_EQ(FirstFrame(s, "Tinctora", avs_c::kRgbap, numbers), value);
}

TEST(CCreation, TheResultReportsTheSourceVideoInfoUnchanged) {
  Session s;
  AVS_Clip* src = s.Source(avs_c::kRgbp, 33, 17, 5);
  for (const char* function : {"Tinctora", "Tinctessa", "Tinctivo"}) {
    AVS_Value r = s.Invoke(function, src, {Float(20)});
    AVS_Clip* clip = ClipOf(r);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(std::memcmp(avs_get_video_info(clip), avs_get_video_info(src), sizeof(AVS_VideoInfo)),
              0);
    EXPECT_EQ(standin_clip_count(src), 2);  // the filter holds its source
    // The release has to come before the next round: it brings the source back to 1, and the next
    // filter raises it to 2 again. A filter that kept its hold would make the next count 3.
    avs_release_value(r);
  }
}

TEST(CCreation, TheLastReleaseFreesTheFilterAndItsHoldOnTheSource) {
  Session s;
  AVS_Clip* src = s.Source(avs_c::kBgr24, 9, 9, 2);
  // Taken after the source exists, so that the filter alone accounts for any change.
  const int clips = standin_live_clips();
  const int freed = standin_free_filter_calls();
  AVS_Value r = s.Invoke("Tinctivo", src, {});
  AVS_Clip* clip = ClipOf(r);
  ASSERT_NE(clip, nullptr);
  // The returned value is the only owner, so one release ends the filter. A creator that kept its
  // own reference would leave 2 here.
  EXPECT_EQ(standin_clip_count(clip), 1);
  AVS_VideoFrame* f = avs_get_frame(clip, 1);
  ASSERT_NE(f, nullptr);
  // The frame is still held while its filter goes away, so its pixels must not depend on the clip.
  avs_release_value(r);
  EXPECT_EQ(standin_free_filter_calls(), freed + 1);
  EXPECT_EQ(standin_live_clips(), clips);
  EXPECT_EQ(standin_clip_count(src), 1);
  avs_release_video_frame(f);  // frames outlive their filter
  EXPECT_EQ(standin_live_frames(), 0);
  EXPECT_EQ(standin_guard_faults(), 0);
}

// One refused call. The message is compared whole, and the rows for Tinctessa expect a text that
// begins with Tinctora.
struct Refusal {
  const char* function;
  int pixelType;
  const char* keyword;  // null: left out
  const char* message;
};

class CRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(CRefusal, NamesTheProblemAndLeavesNothingBehind) {
  const Refusal c = GetParam();
  Session s;
  AVS_Clip* src = s.Source(c.pixelType, 16, 8);
  const int clips = standin_live_clips();
  // Four voids fill the number slots, so that a keyword, if there is one, lands in fifth place.
  std::vector<AVS_Value> args = {Void(), Void(), Void(), Void()};
  if (c.keyword) args.push_back(String(c.keyword));
  AVS_Value r = s.Invoke(c.function, src, args);
  ASSERT_EQ(r.type, 'e');
  EXPECT_STREQ(r.d.string, c.message);
  EXPECT_EQ(standin_live_clips(), clips);
  EXPECT_EQ(standin_clip_count(src), 1);
}

const char* kBadKeyword =
    "Tinctora: invalid \"brightness\" parameter (must be brightness=\"value\", or \"lightness\")";

INSTANTIATE_TEST_SUITE_P(
    Cases, CRefusal,
    ::testing::Values(
        Refusal{"Tinctora", avs_c::kYuy2, nullptr,
                "Tinctora requires RGB input, not YUY2: convert the clip with ConvertToRGB32()"},
        Refusal{"Tinctessa", avs_c::kYuy2, nullptr,
                "Tinctora requires RGB input, not YUY2: convert the clip with ConvertToRGB32()"},
        Refusal{"Tinctivo", int(0xA0000008u), nullptr,
                "Tinctivo requires RGB input, not YV12: convert the clip with ConvertToRGB32()"},
        // Deeper and float YUV keep their depth.
        Refusal{"Tinctora", int(0xA0050008u), nullptr,
                "Tinctora requires RGB input, not YUV420P10: convert the clip with "
                "ConvertToPlanarRGB()"},
        Refusal{"Tinctivo", int(0xA002030Bu), nullptr,
                "Tinctivo requires RGB input, not YUV444PS: convert the clip with "
                "ConvertToPlanarRGB()"},
        Refusal{"Tinctessa", int(0xE0010000u), nullptr,
                "Tinctora requires RGB input, not Y16: convert the clip with ConvertToPlanarRGB()"},
        Refusal{"Tinctora", int(0x8800030Bu), nullptr,
                "Tinctora requires RGB input, not YUVA444: convert the clip with ConvertToRGB32()"},
        Refusal{"Tinctivo", int(0x88050008u), nullptr,
                "Tinctivo requires RGB input, not YUVA420P10: convert the clip with "
                "ConvertToPlanarRGB()"},
        Refusal{"Tinctora", int(0x88070308u), nullptr,
                "Tinctora requires RGB input, not YUVA422P14: convert the clip with "
                "ConvertToPlanarRGB()"},
        Refusal{"Tinctivo", int(0xE0020000u), nullptr,
                "Tinctivo requires RGB input, not Y32: convert the clip with ConvertToPlanarRGB()"},
        // RGB with sample codes no format has (3 and 4), and packed RGB at a depth AviSynth+
        // packs none: not taken, and named by value.
        Refusal{"Tinctora", int(0x90030001u), nullptr,
                "Tinctora requires RGB input, not pixel type 0x90030001"},
        Refusal{"Tinctivo", int(0x90040002u), nullptr,
                "Tinctivo requires RGB input, not pixel type 0x90040002"},
        Refusal{"Tinctessa", 0x50050001, nullptr,
                "Tinctora requires RGB input, not pixel type 0x50050001"},
        Refusal{"Tinctora", 0x50020002, nullptr,
                "Tinctora requires RGB input, not pixel type 0x50020002"},
        // No format of AviSynth+'s: no conversion is offered.
        Refusal{"Tinctivo", 0, nullptr, "Tinctivo requires RGB input, not pixel type 0x00000000"},
        Refusal{"Tinctora", int(0xA0000000u), nullptr,
                "Tinctora requires RGB input, not pixel type 0xA0000000"},
        // The format is checked before the keyword.
        Refusal{"Tinctora", avs_c::kYuy2, "bright",
                "Tinctora requires RGB input, not YUY2: convert the clip with ConvertToRGB32()"},
        Refusal{"Tinctora", avs_c::kBgr32, "bright", kBadKeyword},
        Refusal{"Tinctora", avs_c::kRgbp, "", kBadKeyword},
        Refusal{"Tinctora", avs_c::kRgbap, "lightnes", kBadKeyword}),
    [](const ::testing::TestParamInfo<Refusal>& i) {
      return std::string(i.param.function) + "_" + std::to_string(i.index);
    });

TEST(CCreationWithoutClip, ReportsTheMissingClip) {
  Session s;
  const int clips = standin_live_clips();
  AVS_Value r = s.Invoke("Tinctora", nullptr, {});
  ASSERT_EQ(r.type, 'e');
  EXPECT_STREQ(r.d.string, "Tinctora: no source clip");
  // The message starts with the name of the function called, so a second one is tried. The error
  // in r owns no clip and may be overwritten without a release.
  r = s.Invoke("Tinctivo", nullptr, {});
  ASSERT_EQ(r.type, 'e');
  EXPECT_STREQ(r.d.string, "Tinctivo: no source clip");
  EXPECT_EQ(standin_live_clips(), clips);
}

}  // namespace
}  // namespace tinct::avs_c_test
