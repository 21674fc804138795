// Frames laid out as the C interface allows: every plane with a pitch of its own (the green one
// narrower or wider than blue and red, the source's unlike the new frame's), and rows bottom-up
// (negative pitches) in the source, in the new frame, or both. The bytes must be the colour
// core's, with nothing read or written outside a plane's rows (the sanitizer build catches a read
// past a plane's block).
#include <gtest/gtest.h>

#include <string>

#include "tests/avs_c_host/c_host_fixture.h"

namespace tinct::avs_c_test {
namespace {

struct LayoutCase {
  const char* name;
  StandinLayout source, made;  // planes G (or packed), B, R, A
};

const LayoutCase kLayouts[] = {
    {"GreenNarrower", {{0, 96, 160, 32}, 0}, {{0, 160, 96, 64}, 0}},
    {"GreenWider", {{192, 0, 32, 96}, 0}, {{160, 32, 0, 0}, 0}},
    {"SourceBottomUp", {{0, 0, 0, 0}, 1}, {{0, 0, 0, 0}, 0}},
    {"NewFramesBottomUp", {{0, 0, 0, 0}, 0}, {{0, 0, 0, 0}, 1}},
    {"BothBottomUpOwnPitches", {{0, 96, 160, 32}, 1}, {{192, 0, 32, 96}, 1}},
};

const Call kLayoutCalls[] = {
    {"Tinctora", Model::kValue, {45, 1.5, 0.0, 1.0}, {Int(45), Float(1.5f)}},
    {"Tinctivo",
     Model::kIntensity,
     {90, 1.75, 0.125, 1.25},
     {Int(90), Float(1.75f), Float(0.125f), Float(1.25f)}},
};

struct Case {
  LayoutCase layout;
  Format format;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.layout.name << "/" << c.format.name; }

class CLayouts : public ::testing::TestWithParam<Case> {};

TEST_P(CLayouts, GiveTheCoreBytesWithinEveryPlane) {
  const Case c = GetParam();
  constexpr int kWidth = 1100, kHeight = 5, kFrames = 2;  // wider than one planar chunk
  const int frames = standin_live_frames(), faults = standin_guard_faults();
  {
    Session s;
    standin_set_layout(s.env(), kStandinSourceFrames, &c.layout.source);
    standin_set_layout(s.env(), kStandinNewFrames, &c.layout.made);
    AVS_Clip* src = s.Source(c.format.pixelType, kWidth, kHeight, kFrames);
    for (const Call& call : kLayoutCalls) {
      AVS_Value r = s.Invoke(call, src);
      AVS_Clip* clip = ClipOf(r);
      ASSERT_NE(clip, nullptr);
      for (int n = 0; n < kFrames; ++n) {
        AVS_VideoFrame* out = avs_get_frame(clip, n);
        ASSERT_NE(out, nullptr) << avs_clip_get_error(clip);
        // The source as laid out reads back as the picture: the fixture itself walks each
        // plane's own pitch.
        AVS_VideoFrame* in = avs_get_frame(src, n);
        Pixels picture = PatternPicture(n, kWidth, kHeight);
        if (!(c.format.pixelType & 2)) picture = WithoutAlpha(picture);
        ASSERT_EQ(ReadFrame(in, c.format.pixelType), picture);
        EXPECT_EQ(ReadFrame(out, c.format.pixelType),
                  Expected(call.model, call.params, picture, kWidth, kHeight))
            << call.function << " frame " << n;
        avs_release_video_frame(in);
        avs_release_video_frame(out);
      }
      avs_release_value(r);
    }
  }
  EXPECT_EQ(standin_live_frames(), frames);
  EXPECT_EQ(standin_guard_faults(), faults);  // no write outside the rows
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const LayoutCase& l : kLayouts)
    for (const Format& f : kAcceptedFormats) cases.push_back({l, f});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(LayoutsAndFormats, CLayouts, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return std::string(i.param.layout.name) + "_" + i.param.format.name;
                         });

}  // namespace
}  // namespace tinct::avs_c_test
