// The deep RGB formats through the C interface: RGB48 and RGB64 (packed 16-bit words), RGBP10...16
// and RGBAP10...16 (planar words), RGBPS and RGBAPS (planar floats). Every frame must hold the
// bytes the deep core gives for the same source, applied here by the test; alpha untouched,
// properties carried, nothing written outside a plane's rows, at odd sizes and in every layout
// the stand-in can give (padded planes of their own, rows bottom-up).
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "tests/avs_c_host/c_host_fixture.h"

namespace tinct::avs_c_test {
namespace {

std::map<std::string, int64_t> Props(const AVS_VideoFrame* f) {
  std::map<std::string, int64_t> m;
  const char* key = nullptr;
  int64_t value = 0;
  for (int i = 0; standin_prop(f, i, &key, &value); ++i) m[key] = value;
  return m;
}

bool HasAlpha(int pixelType) { return (pixelType & 2) != 0; }

// The alpha samples of a frame's planes, as stored.
std::vector<uint8_t> AlphaOf(const Planes& p, int pixelType) {
  if (!HasAlpha(pixelType)) return {};
  if (p.count == 4) return p.plane[3];
  std::vector<uint8_t> alpha;  // RGB64: the fourth word of each pixel
  for (size_t i = 6; i + 1 < p.plane[0].size(); i += 8)
    alpha.insert(alpha.end(), p.plane[0].begin() + ptrdiff_t(i),
                 p.plane[0].begin() + ptrdiff_t(i) + 2);
  return alpha;
}

// Grades with a visible brightness (bright is in 8-bit levels at every depth); the parameters
// are what the arguments resolve to (all exact in a float).
const Call kDeepCalls[] = {
    {"Tinctora", Model::kValue, {45, 1.5, 0, 1}, {Int(45), Float(1.5f)}},
    {"Tinctora",
     Model::kLightness,
     {-120, 0.5, 20, 1.5},
     {Int(-120), Float(0.5f), Int(20), Float(1.5f), String("Lightness")}},
    {"Tinctessa",
     Model::kLightness,
     {200, 2, -35, 0.75},
     {Int(200), Int(2), Int(-35), Float(0.75f)}},
    {"Tinctivo",
     Model::kIntensity,
     {90, 1.75, 12.5, 1.25},
     {Int(90), Float(1.75f), Float(12.5f), Float(1.25f)}},
    {"Tinctivo", Model::kIntensity, {0, 0, 0, 1}, {Int(0), Int(0)}},
};

struct DeepCase {
  Format format;
  int call;
};

void PrintTo(const DeepCase& c, std::ostream* os) { *os << c.format.name << "/" << c.call; }

class CDeepFrames : public ::testing::TestWithParam<DeepCase> {};

TEST_P(CDeepFrames, MatchTheDeepCoreWithAlphaAndPropertiesKept) {
  const Format format = GetParam().format;
  const Call& call = kDeepCalls[GetParam().call];
  constexpr int kWidth = 1031, kHeight = 5, kFrames = 3;  // past two of the core's chunks, odd
  {
    Session s;
    AVS_Clip* src = s.DeepSource(format.pixelType, kWidth, kHeight, kFrames);
    AVS_Value r = s.Invoke(call, src);
    AVS_Clip* clip = ClipOf(r);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(std::memcmp(avs_get_video_info(clip), avs_get_video_info(src), sizeof(AVS_VideoInfo)),
              0);
    for (int n = 0; n < kFrames; ++n) {
      AVS_VideoFrame* out = avs_get_frame(clip, n);
      ASSERT_NE(out, nullptr) << avs_clip_get_error(clip);
      AVS_VideoFrame* in = avs_get_frame(src, n);
      const Planes source = ReadPlanes(in, format.pixelType);
      const Planes got = ReadPlanes(out, format.pixelType);
      EXPECT_TRUE(SamePlanes(
          got, DeepExpected(call.model, call.params, source, format.pixelType, kWidth, kHeight)))
          << "frame " << n;
      EXPECT_EQ(AlphaOf(got, format.pixelType), AlphaOf(source, format.pixelType));
      EXPECT_FALSE(SamePlanes(got, source)) << "frame " << n << " came out as it went in";
      EXPECT_EQ(Props(out), Props(in)) << "frame " << n;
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

std::vector<DeepCase> AllDeepCases() {
  std::vector<DeepCase> cases;
  for (const Format& f : kDeepFormats)
    for (int c = 0; c < int(std::size(kDeepCalls)); ++c) cases.push_back({f, c});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(FormatsAndCalls, CDeepFrames, ::testing::ValuesIn(AllDeepCases()),
                         [](const ::testing::TestParamInfo<DeepCase>& i) {
                           return std::string(i.param.format.name) + "_" +
                                  std::to_string(i.param.call);
                         });

// Sizes at the edges of a row and of the core's chunks, with layouts the stand-in can lay:
// every plane padded by its own amount (a multiple of 4 bytes, so samples stay aligned), the
// source's unlike the new frame's, rows bottom-up in either or both.
struct SizeCase {
  const char* name;
  int width, height;
  StandinLayout source, made;  // planes G (or packed), B, R, A
};

const SizeCase kSizes[] = {
    {"Width1", 1, 7, {{0, 0, 0, 0}, 0}, {{0, 0, 0, 0}, 0}},
    {"Width3SourceBottomUp", 3, 4, {{4, 0, 8, 0}, 1}, {{0, 0, 0, 0}, 0}},
    {"Width513PaddedPlanes", 513, 3, {{4, 36, 8, 12}, 0}, {{12, 0, 68, 4}, 0}},
    {"Width513NewFramesBottomUp", 513, 2, {{0, 0, 0, 0}, 0}, {{40, 4, 0, 96}, 1}},
    {"Height1BothBottomUp", 777, 1, {{8, 96, 160, 4}, 1}, {{192, 0, 36, 100}, 1}},
};

struct SizeFormatCase {
  SizeCase size;
  Format format;
};

void PrintTo(const SizeFormatCase& c, std::ostream* os) {
  *os << c.size.name << "/" << c.format.name;
}

class CDeepSizes : public ::testing::TestWithParam<SizeFormatCase> {};

TEST_P(CDeepSizes, GiveTheDeepCoreBytesWithinEveryPlane) {
  const SizeCase& c = GetParam().size;
  const Format format = GetParam().format;
  constexpr int kFrames = 2;
  {
    Session s;
    standin_set_layout(s.env(), kStandinSourceFrames, &c.source);
    standin_set_layout(s.env(), kStandinNewFrames, &c.made);
    AVS_Clip* src = s.DeepSource(format.pixelType, c.width, c.height, kFrames);
    for (int k : {1, 2, 3}) {  // one call of each function
      const Call& call = kDeepCalls[k];
      AVS_Value r = s.Invoke(call, src);
      AVS_Clip* clip = ClipOf(r);
      ASSERT_NE(clip, nullptr);
      for (int n = 0; n < kFrames; ++n) {
        AVS_VideoFrame* out = avs_get_frame(clip, n);
        ASSERT_NE(out, nullptr) << avs_clip_get_error(clip);
        AVS_VideoFrame* in = avs_get_frame(src, n);
        const Planes source = ReadPlanes(in, format.pixelType);
        const Planes got = ReadPlanes(out, format.pixelType);
        EXPECT_TRUE(SamePlanes(got, DeepExpected(call.model, call.params, source, format.pixelType,
                                                 c.width, c.height)))
            << call.function << " frame " << n;
        EXPECT_EQ(AlphaOf(got, format.pixelType), AlphaOf(source, format.pixelType));
        avs_release_video_frame(in);
        avs_release_video_frame(out);
      }
      avs_release_value(r);
    }
  }
  EXPECT_EQ(standin_live_frames(), 0);
  EXPECT_EQ(standin_guard_faults(), 0);  // no write outside the rows
}

std::vector<SizeFormatCase> AllSizeCases() {
  std::vector<SizeFormatCase> cases;
  for (const SizeCase& size : kSizes)
    for (const Format& f : kDeepFormats) cases.push_back({size, f});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(SizesAndFormats, CDeepSizes, ::testing::ValuesIn(AllSizeCases()),
                         [](const ::testing::TestParamInfo<SizeFormatCase>& i) {
                           return std::string(i.param.size.name) + "_" + i.param.format.name;
                         });

// The four 16-bit layouts of one picture give one result: red, green, blue (and alpha) of
// RGB48, RGB64, RGBP16 and RGBAP16 agree sample for sample, whatever the core computes. A
// plane or a channel taken for another in one layout shows here.
TEST(CDeepLayoutsAgree, SixteenBitPackedAndPlanarGiveTheSameSamples) {
  constexpr int kWidth = 517, kHeight = 3;
  const int layouts[4] = {0x50010001, 0x50010002, int(0x90010001u), int(0x90010002u)};
  Session s;
  for (const Call& call : kDeepCalls) {
    std::vector<std::vector<uint16_t>> outs;  // red, green, blue, alpha per pixel
    for (const int pixelType : layouts) {
      AVS_Value r = s.Invoke(call, s.DeepSource(pixelType, kWidth, kHeight));
      AVS_Clip* clip = ClipOf(r);
      ASSERT_NE(clip, nullptr);
      AVS_VideoFrame* out = avs_get_frame(clip, 0);
      ASSERT_NE(out, nullptr);
      const Planes p = ReadPlanes(out, pixelType);
      std::vector<uint16_t> samples(size_t(kWidth) * kHeight * 4, 0);
      for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i) {
        for (int c = 0; c < (HasAlpha(pixelType) ? 4 : 3); ++c) {
          const size_t at =
              p.count == 1 ? (i * (HasAlpha(pixelType) ? 4 : 3) + (c == 3 ? 3 : 2 - c)) * 2 : i * 2;
          const int plane = p.count == 1 ? 0 : c == 0 ? 2 : c == 1 ? 0 : c == 2 ? 1 : 3;
          std::memcpy(&samples[i * 4 + c], p.plane[plane].data() + at, 2);
        }
      }
      outs.push_back(samples);
      avs_release_video_frame(out);
      avs_release_value(r);
    }
    auto withoutAlpha = [](std::vector<uint16_t> v) {
      for (size_t i = 3; i < v.size(); i += 4) v[i] = 0;
      return v;
    };
    EXPECT_EQ(outs[1], outs[3]) << call.function << ": RGB64 and RGBAP16";
    EXPECT_EQ(outs[0], outs[2]) << call.function << ": RGB48 and RGBP16";
    EXPECT_EQ(outs[0], withoutAlpha(outs[1])) << call.function << ": RGB48 and RGB64";
  }
}

}  // namespace
}  // namespace tinct::avs_c_test
