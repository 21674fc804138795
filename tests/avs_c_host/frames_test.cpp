// Frames through the C interface: every accepted layout and function against the colour core,
// packed and planar alike, alpha kept, properties carried, the MT-mode answer.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/avs_c_host/c_host_fixture.h"

namespace tinct::avs_c_test {
namespace {

// Compares whole output frames with the colour core for every pairing of accepted layout and entry
// of kCalls, then checks that layouts agree with each other, the cache-hint answers and a failed
// frame allocation. Expected pixels come from the picture function and the core, never from the
// filter. Props walks the property index until the lookup fails and gathers a map, so two frames
// compare regardless of property order. The leak checks expect counts of zero for the whole
// process, so each test must release its frames and results and let its Session end.
std::map<std::string, int64_t> Props(const AVS_VideoFrame* f) {
  std::map<std::string, int64_t> m;
  const char* key = nullptr;
  int64_t value = 0;
  for (int i = 0; standin_prop(f, i, &key, &value); ++i) m[key] = value;
  return m;
}

// Every entry states its numbers twice, as core parameters and as script values, and the two must
// agree. Arguments left out must match the defaults: the first entry gives only hue and sat, so
// its parameters spell out bright 0 and cont 1. The fractions are exact in a float, so no rounding
// comes between the two sides.
const Call kCalls[] = {
    {"Tinctora", Model::kValue, {45, 1.5, 0.0, 1.0}, {Int(45), Float(1.5f)}},
    {"Tinctora",
     Model::kLightness,
     {-120, 0.5, 0.25, 1.5},
     {Int(-120), Float(0.5f), Float(0.25f), Float(1.5f), String("Lightness")}},
    {"Tinctessa",
     Model::kLightness,
     {200, 2, -0.125, 0.75},
     {Int(200), Int(2), Float(-0.125f), Float(0.75f)}},
    {"Tinctivo",
     Model::kIntensity,
     {90, 1.75, 0.125, 1.25},
     {Int(90), Float(1.75f), Float(0.125f), Float(1.25f)}},
    {"Tinctivo", Model::kIntensity, {0, 0, 0, 1}, {Int(0), Int(0)}},
};

struct FrameCase {
  Format format;
  int call;
};

class CFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(CFrames, MatchTheCoreWithAlphaAndPropertiesKept) {
  const Format format = GetParam().format;
  const Call& call = kCalls[GetParam().call];
  constexpr int kWidth = 1100, kHeight = 5, kFrames = 3;  // wider than one planar chunk, odd
  {
    // The inner scope ends the session, and with it the source clips, before the counts below are
    // compared with zero.
    Session s;
    AVS_Clip* src = s.Source(format.pixelType, kWidth, kHeight, kFrames);
    AVS_Value r = s.Invoke(call, src);
    AVS_Clip* clip = ClipOf(r);
    ASSERT_NE(clip, nullptr);
    for (int n = 0; n < kFrames; ++n) {
      AVS_VideoFrame* out = avs_get_frame(clip, n);
      ASSERT_NE(out, nullptr) << avs_clip_get_error(clip);
      // A source draws a new frame for each request, so this is not the frame the filter read.
      AVS_VideoFrame* in = avs_get_frame(src, n);
      const Pixels source = ReadFrame(in, format.pixelType);
      Pixels expected =
          Expected(call.model, call.params, PatternPicture(n, kWidth, kHeight), kWidth, kHeight);
      if (!(format.pixelType & 2)) expected = WithoutAlpha(expected);
      EXPECT_EQ(ReadFrame(out, format.pixelType), expected) << "frame " << n;
      EXPECT_EQ(Props(out), Props(in)) << "frame " << n;
      // Equal maps could both be empty or both belong to another frame; this ties them to frame n.
      EXPECT_EQ(Props(out).at("standin_frame"), n);
      avs_release_video_frame(in);
      avs_release_video_frame(out);
    }
    avs_release_value(r);
  }
  EXPECT_EQ(standin_live_frames(), 0);
  EXPECT_EQ(standin_live_clips(), 0);
  EXPECT_EQ(standin_guard_faults(), 0);  // no write outside the rows
}

std::vector<FrameCase> AllFrameCases() {
  // Four formats times five calls give 20 cases, each holding an index into kCalls.
  std::vector<FrameCase> cases;
  for (const Format& f : kAcceptedFormats)
    for (int c = 0; c < int(std::size(kCalls)); ++c) cases.push_back({f, c});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(FormatsAndCalls, CFrames, ::testing::ValuesIn(AllFrameCases()),
                         [](const ::testing::TestParamInfo<FrameCase>& i) {
                           return std::string(i.param.format.name) + "_" +
                                  std::to_string(i.param.call);
                         });

// The same pixels in each layout come out as the same pixels.
TEST(CFramesLayouts, PackedAndPlanarGiveTheSameBytes) {
  Session s;
  constexpr int kWidth = 77, kHeight = 13;
  for (const Call& call : kCalls) {
    std::vector<Pixels> outs;
    for (const Format& format : kAcceptedFormats) {
      AVS_Value r = s.Invoke(call, s.Source(format.pixelType, kWidth, kHeight));
      AVS_Clip* clip = ClipOf(r);
      ASSERT_NE(clip, nullptr);
      AVS_VideoFrame* out = avs_get_frame(clip, 0);
      // Alpha is cleared in all layouts because those without it read as 0 and would differ from
      // the others.
      outs.push_back(WithoutAlpha(ReadFrame(out, format.pixelType)));
      avs_release_video_frame(out);
      avs_release_value(r);
    }
    for (size_t i = 1; i < outs.size(); ++i)
      EXPECT_EQ(outs[i], outs[0]) << kAcceptedFormats[i].name;
  }
}

TEST(CFramesMtMode, AnswersNiceFilterAndNothingElse) {
  Session s;
  for (const char* function : {"Tinctora", "Tinctessa", "Tinctivo"}) {
    AVS_Value r = s.Invoke(function, s.Source(avs_c::kBgr32, 4, 4), {});
    AVS_Clip* clip = ClipOf(r);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(standin_cache_hints(clip, avs_c::kCacheGetMtMode, 0), avs_c::kMtNiceFilter);
    EXPECT_EQ(standin_cache_hints(clip, avs_c::kCacheInformNumThreads, 4), 0);
    EXPECT_EQ(standin_cache_hints(clip, 1, 10), 0);
    avs_release_value(r);
  }
}

// No frame from the host: the filter reports it through fi->error, holds no frame, and the
// next request works again.
TEST(CFramesWithoutMemory, ReportTheMissingFrameAndRecover) {
  {
    Session s;
    AVS_Value r = s.Invoke("Tinctivo", s.Source(avs_c::kRgbap, 8, 8, 2), {});
    AVS_Clip* clip = ClipOf(r);
    ASSERT_NE(clip, nullptr);
    // Only frames the plugin asks for are refused; the source still draws its own, so the filter
    // already has an input frame to give back when the failure comes.
    standin_fail_new_frames(1);
    EXPECT_EQ(avs_get_frame(clip, 0), nullptr);
    ASSERT_NE(avs_clip_get_error(clip), nullptr);
    EXPECT_STREQ(avs_clip_get_error(clip), "Tinctivo: the host gave no writable frame");
    EXPECT_EQ(standin_live_frames(), 0);  // the source frame was released
    AVS_VideoFrame* f = avs_get_frame(clip, 1);
    EXPECT_NE(f, nullptr);
    avs_release_video_frame(f);
    avs_release_value(r);
  }
  EXPECT_EQ(standin_live_frames(), 0);
  EXPECT_EQ(standin_live_clips(), 0);
}

}  // namespace
}  // namespace tinct::avs_c_test
