// YUV sources are read with the matrix and range they declare, or the user gives; undeclared
// ones as FFmpeg reads them (BT.601, limited range, at any size); YUV outputs are tagged with
// what they were written with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ostream>

#include "harness.h"

namespace tinct::clitest {
namespace {

// Checks colour by sending one flat YUV colour through the tool and comparing the result with
// values worked out here from the matrix equations. Each case encodes the colour with or without
// tags, runs the tool once to raw BGRA to see how the source was read, and once to .mp4 to see how
// the output is tagged. The remaining tests look at what --info reports as declared or assumed,
// and at the refusal of matrix and range options for RGB input.
constexpr int kY = 100, kU = 110, kV = 180;

struct Rgb {
  double r, g, b;
};

Rgb Expected(bool bt709, bool fullRange) {
  const double kr = bt709 ? 0.2126 : 0.299, kb = bt709 ? 0.0722 : 0.114, kg = 1 - kr - kb;
  const double y = fullRange ? kY / 255.0 : (kY - 16) / 219.0;
  const double pb = (kU - 128) / (fullRange ? 255.0 : 224.0),
               pr = (kV - 128) / (fullRange ? 255.0 : 224.0);
  // g is solved from r and b, so it must stay last in this declaration.
  const double r = y + 2 * (1 - kr) * pr, b = y + 2 * (1 - kb) * pb, g = (y - kr * r - kb * b) / kg;
  return {r * 255, g * 255, b * 255};
}

struct ColourCase {
  const char* what;
  int width, height;
  std::vector<std::string> tags;   // ffmpeg options for the encoded input
  std::vector<std::string> given;  // tinct's --matrix, --range
  // These select the expected matrix and range, after any option in given has overridden the tags.
  bool bt709, fullRange;
  // Both smpte170m and bt470bg name BT.601 here: a declared bt470bg is carried through, while an
  // assumed or given BT.601 is written as smpte170m.
  const char* outputTag;  // color_space of an .mp4 written from it
};

const ColourCase kCases[] = {
    {"undeclared HD is BT.601", 1280, 16, {}, {}, false, false, "smpte170m"},
    {"undeclared SD is BT.601", 320, 16, {}, {}, false, false, "smpte170m"},
    {"declared BT.601 at HD", 1280, 16, {"-colorspace", "bt470bg"}, {}, false, false, "bt470bg"},
    {"declared BT.709 at SD", 320, 16, {"-colorspace", "bt709"}, {}, true, false, "bt709"},
    {"declared full range",
     320,
     16,
     {"-colorspace", "bt470bg", "-color_range", "pc"},
     {},
     false,
     true,
     "bt470bg"},
    {"undeclared given BT.709", 320, 16, {}, {"--matrix", "bt709"}, true, false, "bt709"},
    {"declared BT.709 given BT.601 full",
     1280,
     16,
     {"-colorspace", "bt709"},
     {"--matrix", "bt601", "--range", "pc"},
     false,
     true,
     "smpte170m"},
};

class Colour : public ::testing::TestWithParam<ColourCase> {};

TEST_P(Colour, MatrixAndRangeAsDeclared) {
  const ColourCase& c = GetParam();
  TempDir dir;
  Bytes yuv;
  // In yuv444p all three planes are full size, so the file is exactly one frame: 1280x16 gives 3 *
  // 20480 = 61440 bytes.
  for (int plane : {kY, kU, kV})
    yuv.insert(yuv.end(), static_cast<size_t>(c.width) * c.height, static_cast<uint8_t>(plane));
  WriteFile(dir / "in.yuv", yuv);
  std::vector<std::string> make{
      "-f",      "rawvideo",     "-pix_fmt",
      "yuv444p", "-s",           std::to_string(c.width) + "x" + std::to_string(c.height),
      "-i",      dir / "in.yuv", "-c:v",
      "ffv1"};
  // ffmpeg applies options to the next file named, so the tags must come after the input and
  // before in.mkv to describe the encoded stream.
  make.insert(make.end(), c.tags.begin(), c.tags.end());
  make.push_back(dir / "in.mkv");
  Ffmpeg(make);

  std::vector<std::string> args{"-q", "--raw", dir / "in.mkv", dir / "out.bgra", "Tinctora()"};
  args.insert(args.begin(), c.given.begin(), c.given.end());
  RunResult r = Tinct(args);
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes out = ReadFile(dir / "out.bgra");
  // Four bytes a pixel for a single frame; the checks below then read the first pixel as B, G, R,
  // A.
  ASSERT_EQ(out.size(), static_cast<size_t>(c.width) * c.height * 4);
  const Rgb want = Expected(c.bt709, c.fullRange), other = Expected(!c.bt709, c.fullRange);
  // In limited range green is about 62.6 with BT.601 and 73.9 with BT.709. The gap must stay well
  // above the tolerance of 3 below, or a wrong matrix could pass; recheck it when changing kY, kU
  // or kV.
  ASSERT_GT(std::fabs(want.g - other.g), 8.0);  // the two matrices are told apart
  // Tinctora with default arguments moves a channel by at most 2 levels.
  EXPECT_NEAR(out[2], want.r, 3.0);
  EXPECT_NEAR(out[1], want.g, 3.0);
  EXPECT_NEAR(out[0], want.b, 3.0);
  EXPECT_EQ(out[3], 255);

  args = {"-q", dir / "in.mkv", dir / "out.mp4", "Tinctora()"};
  args.insert(args.begin(), c.given.begin(), c.given.end());
  r = Tinct(args);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string tag = Ffprobe({"-select_streams", "v", "-show_entries",
                             "stream=color_space,color_range", "-of", "csv=p=0", dir / "out.mp4"});
  // ffprobe prints fields in its own order, range first. The range is "tv" in every case, even for
  // full range sources, because the .mp4 is written in limited range.
  EXPECT_EQ(tag, "tv," + std::string(c.outputTag) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, Colour, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ColourCase>& info) {
                           std::string n;
                           // gtest takes only letters, digits and underscores in these names, and
                           // they must be unique: "declared BT.709 at SD" becomes
                           // "declared_BT_709_at_SD".
                           for (const char* p = info.param.what; *p; ++p)
                             n += std::isalnum(*p) ? *p : '_';
                           return n;
                         });

struct TagCase {
  const char* what;
  std::vector<std::string> make;  // ffmpeg options for the input, after the test source
  const char* output;
  const char* tags;  // color_range, color_space, color_transfer, color_primaries, chroma_location
};

void PrintTo(const TagCase& c, std::ostream* os) { *os << c.what; }

const std::vector<std::string> kBt709 = {"-pix_fmt",         "yuv420p", "-colorspace", "bt709",
                                         "-color_primaries", "bt709",   "-color_trc",  "bt709"};

const TagCase kTagCases[] = {
    {"BT.709 into MP4", kBt709, "out.mp4", "tv,bt709,bt709,bt709,center"},
    {"BT.709 into MOV", kBt709, "out.mov", "tv,bt709,bt709,bt709,center"},
    {"BT.2020 PQ 10-bit into MP4",
     {"-pix_fmt", "yuv420p10le", "-colorspace", "bt2020nc", "-color_primaries", "bt2020",
      "-color_trc", "smpte2084"},
     "out.mp4",
     "tv,bt2020nc,smpte2084,bt2020,center"},
    // The source's chroma siting is not carried: the output's chroma is made anew from RGB.
    {"H.264 with top-left chroma into MP4",
     {"-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc",
      "bt709", "-c:v", "libx264", "-chroma_sample_location", "topleft"},
     "out.mp4",
     "tv,bt709,bt709,bt709,center"},
    {"sRGB RGB into MP4",
     {"-pix_fmt", "gbrp", "-color_primaries", "bt709", "-color_trc", "iec61966-2-1"},
     "out.mp4",
     "tv,smpte170m,iec61966-2-1,bt709,center"},
    {"untagged YUV into MP4 gets no made-up tags",
     {"-pix_fmt", "yuv420p"},
     "out.mp4",
     "tv,smpte170m,unknown,unknown,center"},
    {"BT.709 into Matroska, RGB", kBt709, "out.mkv", "pc,gbr,bt709,bt709,unspecified"},
    // Viewers read an untagged PNG as sRGB, as a player shows the video; a gAMA chunk for
    // BT.709's transfer would make them show it otherwise.
    {"BT.709 into PNG stays untagged", kBt709, "out.png", "pc,unknown,unknown,unknown,unspecified"},
};

class ColourTags : public ::testing::TestWithParam<TagCase> {};

// Only the matrix and range change on the way through RGB: the output says the source's
// primaries and transfer where it holds colour tags, and where its chroma sits.
TEST_P(ColourTags, PrimariesAndTransferCarried) {
  const TagCase& c = GetParam();
  TempDir dir;
  std::vector<std::string> make{"-f",        "lavfi", "-i", "testsrc2=size=64x48:rate=25",
                                "-frames:v", "2"};
  make.insert(make.end(), c.make.begin(), c.make.end());
  const bool h264 = std::find(c.make.begin(), c.make.end(), "libx264") != c.make.end();
  if (!h264) make.insert(make.end(), {"-c:v", "ffv1"});
  make.push_back(dir / (h264 ? "in.mp4" : "in.mkv"));
  Ffmpeg(make);
  const RunResult r =
      Tinct({"-q", dir / (h264 ? "in.mp4" : "in.mkv"), dir / c.output, "Tinctora(hue=20)"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      Ffprobe({"-select_streams", "v", "-show_entries",
               "stream=color_range,color_space,color_transfer,color_primaries,chroma_location",
               "-of", "csv=p=0", dir / c.output}),
      std::string(c.tags) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, ColourTags, ::testing::ValuesIn(kTagCases),
                         [](const ::testing::TestParamInfo<TagCase>& info) {
                           std::string n;
                           for (const char* p = info.param.what; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

// --info says which of matrix and range the input declared and which were assumed; without a
// script it describes the input alone.
TEST(ColourInfo, SaysWhatWasAssumed) {
  TempDir dir;
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48", "-frames:v", "1", "-pix_fmt", "yuv420p",
          "-c:v", "ffv1", dir / "untagged.mkv"});
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48", "-frames:v", "1", "-pix_fmt", "yuv420p",
          "-colorspace", "bt709", "-c:v", "ffv1", dir / "matrix.mkv"});
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48", "-frames:v", "1", "-pix_fmt", "yuv420p",
          "-colorspace", "bt709", "-color_range", "tv", "-c:v", "ffv1", dir / "both.mkv"});
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48", "-frames:v", "1", dir / "rgb.png"});
  struct {
    std::vector<std::string> args;
    const char* line;
    const char* converter;  // planar YUV through zimg, the rest through swscale
  } cases[] = {
      {{dir / "untagged.mkv"},
       "source: ffv1 yuv420p, BT.601 (assumed), limited range (assumed)\n",
       "zimg"},
      {{dir / "untagged.mkv", "Tinctora"},
       "source: ffv1 yuv420p, BT.601 (assumed), limited range (assumed)\n",
       "zimg"},
      {{dir / "matrix.mkv"}, "source: ffv1 yuv420p, BT.709, limited range (assumed)\n", "zimg"},
      {{dir / "both.mkv"}, "source: ffv1 yuv420p, BT.709, limited range\n", "zimg"},
      {{"--matrix", "bt2020", "--range", "pc", dir / "untagged.mkv"},
       "source: ffv1 yuv420p, BT.2020, full range\n",
       "zimg"},
      {{"--range", "tv", dir / "matrix.mkv"},
       "source: ffv1 yuv420p, BT.709, limited range\n",
       "zimg"},
      {{dir / "rgb.png"}, "source: png rgb24, RGB, full range\n", "swscale"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"--info"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = Tinct(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("width: 64\nheight: 48\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.line), std::string::npos) << c.args.back() << ":\n" << r.out;
    EXPECT_NE(r.out.find("converter: " + std::string(c.converter) + "\n"), std::string::npos)
        << c.args.back() << ":\n"
        << r.out;
  }
}

TEST(ColourInfo, MatrixOrRangeOfRgbInputIsAUsageError) {
  TempDir dir;
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48", "-frames:v", "1", dir / "rgb.png"});
  // Either option alone must be enough for the refusal.
  for (const char* option : {"--matrix=bt709", "--range=pc"}) {
    const RunResult r = Tinct({option, dir / "rgb.png", dir / "out.png", "Tinctora"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(
        r.err.find("--matrix and --range describe YUV input; '" + dir / "rgb.png" + "' is rgb24"),
        std::string::npos)
        << r.err;
    EXPECT_FALSE(Exists(dir / "out.png"));
  }
}

}  // namespace
}  // namespace tinct::clitest
