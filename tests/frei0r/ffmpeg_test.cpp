// ffmpeg -vf frei0r=NAME:a|b|c... gives tinct's bytes, positional values past [0, 1] included.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "host_run.h"

namespace tinct::frei0r_test {
namespace {

// One grade written twice, as a host's parameter values and as the script tinct runs. Both must
// mean the same arguments, since the test compares the resulting bytes.
struct Grade {
  const char* filter;
  const char* values;  // ffmpeg's positional list; booleans are y / n
  const char* script;
};

// The positions are hue, sat, bright, cont, then tinctora's y / n switch. With x the host's value,
// hue = (x - 0.5) * 360, sat and cont = 1 + (x - 0.5) * 4, and bright = (x - 0.5) * 512. So a hue
// of 1.25 gives 270, and a sat of -0.1 gives -1.4.
const Grade kGrades[] = {
    {"tinctora", "0.6111111111|0.55|0.5|0.5|n", "Tinctora(hue=40, sat=1.2)"},
    {"tinctora", "0.25|0.7|0.54|0.6|y",
     "Tinctora(hue=-90, sat=1.8, bright=20.48, cont=1.4, brightness=\"lightness\")"},
    {"tinctessa", "1.25|-0.1|0.46|1.1", "Tinctessa(hue=270, sat=-1.4, bright=-20.48, cont=3.4)"},
    {"tinctivo", "-0.5|1.2|0.6|0.3", "Tinctivo(hue=-360, sat=3.8, bright=51.2, cont=0.2)"},
};

struct Size {
  unsigned width, height;
  int frames;
};

// 720p, and a width that is a multiple of 16 but not of 64 (rows ffmpeg does not pad).
const Size kSizes[] = {{1280, 720, 2}, {400, 48, 3}};

// When ffmpeg fails, the assertion in RunFfmpeg leaves only that function, so the read below still
// happens.
Bytes GradeWithFfmpeg(const TempDir& dir, const std::string& in, const Size& s,
                      const std::string& vf) {
  std::vector<std::string> args = RawInput(in, s.width, s.height);
  const std::string out = dir / "ffmpeg.bgra";
  // Asking for bgra output gives the same layout as the input and tinct's result, so the bytes
  // compare directly.
  args.insert(args.end(), {"-vf", vf, "-f", "rawvideo", "-pix_fmt", "bgra", out});
  RunFfmpeg(args);
  return ReadFile(out);
}

// GoogleTest finds these overloads by argument type and uses them to show the parameter of a
// failing test.
void PrintTo(const Grade& g, std::ostream* os) { *os << g.script; }
void PrintTo(const Size& s, std::ostream* os) { *os << s.width << "x" << s.height; }

class FfmpegFilter : public ::testing::TestWithParam<std::tuple<Grade, Size>> {};

TEST_P(FfmpegFilter, SameBytesAsTinct) {
  const auto& [g, s] = GetParam();
  TempDir dir;
  const std::string in = dir / "in.bgra";
  const Bytes src = PatternFrames(s.width, s.height, s.frames, s.width);
  WriteFile(in, src);
  const Bytes expected = TinctRaw(in, s.width, s.height, g.script);
  // If the grade changed nothing, a filter that merely copied its input would pass.
  ASSERT_NE(expected, src);
  ASSERT_EQ(expected.size(), src.size());
  EXPECT_EQ(GradeWithFfmpeg(dir, in, s, std::string("frei0r=") + g.filter + ":" + g.values),
            expected);
}

INSTANTIATE_TEST_SUITE_P(GradesAndSizes, FfmpegFilter,
                         ::testing::Combine(::testing::ValuesIn(kGrades),
                                            ::testing::ValuesIn(kSizes)),
                         [](const auto& i) {
                           // The index keeps names unique, as tinctora occurs twice with each
                           // size. The size varies fastest: tinctora0_1280x720, then
                           // tinctora1_400x48.
                           const Size& s = std::get<1>(i.param);
                           return std::string(std::get<0>(i.param).filter) +
                                  std::to_string(i.index) + "_" + std::to_string(s.width) + "x" +
                                  std::to_string(s.height);
                         });

// ffmpeg 5.1 ignores its 64-byte row padding when handing frames to frei0r; widths that are not
// a multiple of 16 go through padded and cropped back.
TEST(FfmpegOddWidth, PaddedToSixteenAndCroppedBack) {
  const Size s{333, 41, 2};
  TempDir dir;
  const std::string in = dir / "in.bgra";
  WriteFile(in, PatternFrames(s.width, s.height, s.frames, 5));
  const Bytes expected = TinctRaw(in, s.width, s.height, "Tinctivo(hue=40, sat=1.2)");
  // pad widens 333 to ceil(333 / 16) * 16 = 336 and by default keeps the picture at the top left,
  // so cropping from 0:0 recovers it. Bright and cont stay unset on both sides.
  EXPECT_EQ(
      GradeWithFfmpeg(dir, in, s,
                      "pad=ceil(iw/16)*16:ih,frei0r=tinctivo:0.6111111111|0.55,crop=333:41:0:0"),
      expected);
}

// The install target's folder is one ffmpeg loads the filters from.
TEST(Install, PutsTheFiltersWhereHostsLoadThem) {
  TempDir dir;
  const RunResult r = RunHost(CMAKE_COMMAND, {"--install", TINCT_BINARY_DIR, "--component",
                                              "frei0r", "--prefix", dir / "prefix"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string installed = dir / "prefix/lib/frei0r-1";
  const Size s{16, 8, 1};
  const std::string in = dir / "in.bgra";
  WriteFile(in, PatternFrames(s.width, s.height, s.frames, 2));
  for (const char* name : {"tinctora", "tinctessa", "tinctivo"}) {
    EXPECT_FALSE(ReadFile(installed + "/" + name + ".so").empty()) << name;
    // These are RunFfmpeg's own options, repeated because that helper has no way to pass an
    // environment setting.
    std::vector<std::string> args{"-nostdin", "-v", "error", "-y"};
    const std::vector<std::string> input = RawInput(in, s.width, s.height);
    args.insert(args.end(), input.begin(), input.end());
    args.insert(args.end(), {"-vf", std::string("frei0r=") + name + ":0.75", "-f", "rawvideo",
                             dir / "out.bgra"});
    // RunHost writes this FREI0R_PATH after the build tree's, and the later assignment wins, so
    // ffmpeg searches the installed folder. Only loading and running are checked here, not pixels.
    const RunResult run = RunHost(FFMPEG_EXE, args, {"FREI0R_PATH=" + installed});
    EXPECT_EQ(run.status, 0) << name << ": " << run.err;
  }
}

}  // namespace
}  // namespace tinct::frei0r_test
