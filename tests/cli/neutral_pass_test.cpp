// A pass through tinct changes colours only as the script does. None of the plugin's functions
// is an exact identity (with default arguments each moves some colours by a level or three), so
// "neutral" is checked as: tinct's lossless output equals the same call applied through the
// substitute host to FFmpeg's own decoding of the input to BGRA, through the library tinct reads
// that format with: zimg (ffmpeg's zscale) for planar YUV, swscale for the rest. Any difference
// in how tinct reads the YUV (matrix, range, chroma) shows up as a byte that differs.
#include <gtest/gtest.h>

#include <cstdlib>

#include "harness.h"

namespace tinct::clitest {
namespace {

// The settings tinct converts with; FFmpeg's defaults filter and round differently.
constexpr char kZimg[] = "zscale=filter=bicubic:dither=none:chromalin=left:range=full";
constexpr char kSwscale[] =
    "scale=flags=bicubic+accurate_rnd+full_chroma_int+full_chroma_inp+bitexact";

struct NeutralCase {
  const char* what;
  int width, height;
  const char* pixFmt;
  std::vector<std::string> tags;   // ffmpeg options for the input's colour tags
  std::vector<std::string> given;  // tinct's --matrix, --range
  std::string readAs, other;  // ffmpeg filter options: how the input is read, and a wrong reading
  const char* filter = kZimg;
};

const NeutralCase kCases[] = {
    {"untagged HD 420",
     1280,
     720,
     "yuv420p",
     {},
     {},
     "matrixin=470bg:rangein=limited",
     "matrixin=709:rangein=limited"},
    {"untagged SD 444",
     320,
     240,
     "yuv444p",
     {},
     {},
     "matrixin=470bg:rangein=limited",
     "matrixin=709:rangein=limited"},
    {"tagged BT.709 HD 420",
     1280,
     720,
     "yuv420p",
     {"-colorspace", "bt709"},
     {},
     "matrixin=input:rangein=limited",
     "matrixin=470bg:rangein=limited"},
    {"tagged BT.601 HD 444",
     1280,
     720,
     "yuv444p",
     {"-colorspace", "bt470bg"},
     {},
     "matrixin=input:rangein=limited",
     "matrixin=709:rangein=limited"},
    {"tagged BT.709 full SD 444",
     320,
     240,
     "yuv444p",
     {"-colorspace", "bt709", "-color_range", "pc"},
     {},
     "matrixin=input:rangein=input",
     "matrixin=709:rangein=limited"},
    {"tagged BT.2020 SD 420",
     320,
     240,
     "yuv420p",
     {"-colorspace", "bt2020nc"},
     {},
     "matrixin=input:rangein=limited",
     "matrixin=709:rangein=limited"},
    {"untagged BT.709 given",
     1280,
     720,
     "yuv420p",
     {},
     {"--matrix", "bt709"},
     "matrixin=709:rangein=limited",
     "matrixin=470bg:rangein=limited"},
    {"tagged BT.709 given BT.601 full",
     320,
     240,
     "yuv444p",
     {"-colorspace", "bt709"},
     {"--matrix", "bt601", "--range", "pc"},
     "matrixin=470bg:rangein=full",
     "matrixin=709:rangein=limited"},
    // zimg is not given alpha: swscale reads such formats.
    {"untagged with alpha through swscale",
     320,
     240,
     "yuva420p",
     {},
     {},
     "in_color_matrix=auto",
     "in_color_matrix=bt709",
     kSwscale},
};

class NeutralPass : public ::testing::TestWithParam<NeutralCase> {};

TEST_P(NeutralPass, OutputIsTheScriptAppliedToFfmpegsDecoding) {
  const NeutralCase& c = GetParam();
  TempDir dir;
  // Random YUV bytes: every plane value, in and out of the RGB gamut.
  const std::string fmt = c.pixFmt;
  const size_t luma = static_cast<size_t>(c.width) * c.height;
  const size_t bytes = fmt == "yuv444p"    ? 3 * luma
                       : fmt == "yuva420p" ? luma * 5 / 2
                                           : luma * 3 / 2;  // yuv420p
  const Bytes yuv = PatternFrames(static_cast<int>(bytes), 1, 1, 1, 15);
  WriteFile(dir / "in.yuv", yuv);
  std::vector<std::string> make{
      "-f",     "rawvideo",    "-pix_fmt",
      c.pixFmt, "-s",          std::to_string(c.width) + "x" + std::to_string(c.height),
      "-i",     dir / "in.yuv"};
  make.insert(make.end(), c.tags.begin(), c.tags.end());
  make.insert(make.end(), {"-c:v", "ffv1", dir / "in.mkv"});
  Ffmpeg(make);

  auto ffmpegReads = [&](const std::string& how, const std::string& name) {
    // zscale gives planar RGB only when asked; the step to BGRA is then a shuffle.
    const std::string planar = c.filter == kZimg ? ",format=gbrp" : "";
    Ffmpeg({"-i", dir / "in.mkv", "-vf",
            std::string(c.filter) + ":" + how + planar + ",format=bgra", "-f", "rawvideo",
            dir / name});
    return ReadFile(dir / name);
  };
  const Bytes decoded = ffmpegReads(c.readAs, "ffmpeg.bgra");
  ASSERT_EQ(decoded.size(), luma * 4);
  ASSERT_NE(decoded, ffmpegReads(c.other, "other.bgra"))
      << "the case does not tell the readings apart";

  std::vector<std::string> args = c.given;
  args.insert(args.end(), {"-q", dir / "in.mkv", dir / "out.mkv", "Tinctora()"});
  const RunResult r = Tinct(args);
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes out = DecodeRaw(dir / "out.mkv", "bgra");
  const Bytes want = ApplyDirect({{"Tinctora", {}, {}}}, decoded, c.width, c.height, 4, 1);
  ASSERT_EQ(out.size(), want.size());
  size_t differing = 0;
  for (size_t i = 0; i < out.size(); ++i) differing += out[i] != want[i];
  EXPECT_EQ(differing, 0u) << "of " << out.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Cases, NeutralPass, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NeutralCase>& info) {
                           std::string n;
                           for (const char* p = info.param.what; *p; ++p)
                             n += std::isalnum(*p) ? *p : '_';
                           return n;
                         });

// The case users met: a green picture ffmpeg made into untagged HD YUV came back as
// (0, 216, 0) when read as BT.709; read as ffmpeg wrote it, it stays green within the
// rounding of 8-bit YUV and of Tinctora's own model.
TEST(NeutralPass, UntaggedHdGreenStaysGreen) {
  TempDir dir;
  Ffmpeg({"-f", "lavfi", "-i", "color=c=0x00FE00:size=1280x720", "-frames:v", "1", "-pix_fmt",
          "yuv420p", "-c:v", "ffv1", dir / "green.mkv"});
  const RunResult r = Tinct({"-q", dir / "green.mkv", dir / "out.png", "Tinctora()"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes rgb = DecodeRaw(dir / "out.png", "rgb24");
  ASSERT_EQ(rgb.size(), 1280u * 720 * 3);
  const size_t centre = (360u * 1280 + 640) * 3;
  EXPECT_LE(rgb[centre], 2);
  EXPECT_NEAR(rgb[centre + 1], 254, 2);
  EXPECT_LE(rgb[centre + 2], 2);
}

}  // namespace
}  // namespace tinct::clitest
