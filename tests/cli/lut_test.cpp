// tinct --lut: the written tables, applied by other programs (ffmpeg's haldclut and lut3d, MLT's
// avfilter.lut3d) and read by an independent parser (colour-science), against tinct's own bytes
// for the same colours.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"

namespace tinct::clitest {
namespace {

constexpr int kSide = 4096;  // a level-16 Hald picture: every colour once, red fastest
constexpr const char* kGrade = "Tinctora(hue=20, sat=1.2)";

// Colours as packed RGB, in the order given.
Bytes RgbOf(const std::vector<uint32_t>& colours) {
  Bytes b(colours.size() * 3);
  for (size_t i = 0; i < colours.size(); ++i) {
    b[3 * i] = static_cast<uint8_t>(colours[i]);
    b[3 * i + 1] = static_cast<uint8_t>(colours[i] >> 8);
    b[3 * i + 2] = static_cast<uint8_t>(colours[i] >> 16);
  }
  return b;
}

std::vector<uint32_t> EveryColour() {
  std::vector<uint32_t> c(1u << 24);
  for (uint32_t i = 0; i < c.size(); ++i) c[i] = i;
  return c;
}

// 65,536 colours spread over the cube (an odd multiplier visits distinct colours), with the
// corners and greys first: the points where the models' branches meet.
std::vector<uint32_t> SomeColours() {
  std::vector<uint32_t> c;
  for (uint32_t v = 0; v < 256; ++v) c.push_back(v * 0x010101u);
  for (uint32_t corner : {0xff0000u, 0x00ff00u, 0x0000ffu, 0xffff00u, 0xff00ffu, 0x00ffffu})
    c.push_back(corner);
  for (uint32_t i = 0; c.size() < 65536; ++i) c.push_back((i * 2654435761u) >> 8);
  return c;
}

// tinct's own result for `colours` (a frame `width` wide), through its raw input and output.
Bytes TinctOn(const TempDir& dir, const std::vector<uint32_t>& colours, int width,
              const std::string& script) {
  Bytes bgr = RgbOf(colours);
  for (size_t i = 0; i < bgr.size(); i += 3) std::swap(bgr[i], bgr[i + 2]);
  WriteFile(dir / "in.bgr", bgr);
  const int height = static_cast<int>(colours.size()) / width;
  const RunResult r =
      Tinct({"-q", "--raw-in", "--size", std::to_string(width) + "x" + std::to_string(height),
             "--format", "bgr24", "--rgb24", "--raw", "-", dir / "out.bgr", script},
            dir / "in.bgr");
  EXPECT_EQ(r.status, 0) << r.err;
  Bytes out = ReadFile(dir / "out.bgr");
  for (size_t i = 0; i + 2 < out.size(); i += 3) std::swap(out[i], out[i + 2]);
  return out;
}

// ffmpeg's result for `colours` through `filter` (applied to RGB24 frames of `width`).
Bytes FfmpegOn(const TempDir& dir, const std::vector<uint32_t>& colours, int width,
               const std::vector<std::string>& filterArgs, const std::string& pixFmt = "rgb24") {
  WriteFile(dir / "in.rgb", RgbOf(colours));
  const int height = static_cast<int>(colours.size()) / width;
  std::vector<std::string> args{"-f",       "rawvideo",
                                "-pix_fmt", "rgb24",
                                "-s",       std::to_string(width) + "x" + std::to_string(height),
                                "-i",       dir / "in.rgb"};
  args.insert(args.end(), filterArgs.begin(), filterArgs.end());
  args.insert(args.end(), {"-frames:v", "1", "-f", "rawvideo", "-pix_fmt", pixFmt, dir / "ff.raw"});
  Ffmpeg(args);
  return ReadFile(dir / "ff.raw");
}

std::string Colour(const std::vector<uint32_t>& colours, size_t pixel) {
  const uint32_t c = colours[pixel];
  return "(" + std::to_string(c & 255) + ", " + std::to_string(c >> 8 & 255) + ", " +
         std::to_string(c >> 16) + ")";
}

void ExpectSame(const Bytes& got, const Bytes& want, const std::vector<uint32_t>& colours) {
  ASSERT_EQ(got.size(), want.size());
  size_t differ = 0, first = 0;
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i] && differ++ == 0) first = i;
  EXPECT_EQ(differ, 0u) << "first at colour " << Colour(colours, first / 3) << " channel "
                        << first % 3 << ": " << int(got[first]) << ", tinct " << int(want[first]);
}

struct HaldCase {
  const char* what;
  const char* script;
  bool everyColour;  // else SomeColours
};
void PrintTo(const HaldCase& c, std::ostream* os) { *os << c.what; }

const HaldCase kHaldCases[] = {
    {"HSV hue and saturation, every colour", kGrade, true},
    {"HSI then HSL chain, every colour", "Tinctivo(sat=0.5).Tinctessa(10, cont=1.1)", true},
    {"lightness brightness and contrast",
     "Tinctora(bright=-30, cont=1.4, brightness=\"lightness\")", false},
    {"HSL half turn, no saturation", "Tinctessa(hue=180, sat=0)", false},
    {"HSI saturation past the gamut", "Tinctivo(hue=-45, sat=2, bright=12)", false},
    {"three calls", "Tinctora(hue=90).Tinctivo(cont=0.7).Tinctessa(bright=40)", false},
};

class HaldClut : public ::testing::TestWithParam<HaldCase> {};

// The Hald picture holds every colour's result; ffmpeg's nearest lookup gives it back exactly.
TEST_P(HaldClut, FfmpegHaldclutGivesTinctsBytes) {
  const HaldCase& c = GetParam();
  TempDir dir("lut");
  const RunResult r = Tinct({"-q", "--lut", dir / "grade.png", c.script});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Ffprobe({"-show_entries", "stream=width,height,pix_fmt", "-of", "csv=p=0",
                     dir / "grade.png"}),
            "4096,4096,rgb24\n");
  const std::vector<uint32_t> colours = c.everyColour ? EveryColour() : SomeColours();
  const int width = c.everyColour ? kSide : 256;
  const Bytes want = TinctOn(dir, colours, width, c.script);
  const Bytes got =
      FfmpegOn(dir, colours, width,
               {"-i", dir / "grade.png", "-filter_complex", "[0:v][1:v]haldclut=interp=nearest"});
  ExpectSame(got, want, colours);
}

INSTANTIATE_TEST_SUITE_P(Cases, HaldClut, ::testing::ValuesIn(kHaldCases),
                         [](const ::testing::TestParamInfo<HaldCase>& info) {
                           return CaseName(info.param.what);
                         });

// The nodes of a cube of `size`, red fastest, each at its nearest whole colour (exactly on one
// when size - 1 divides 255).
std::vector<uint32_t> NodeColours(int size) {
  std::vector<uint32_t> c;
  const auto level = [size](int k) {
    return static_cast<uint32_t>((k * 255 + (size - 1) / 2) / (size - 1));
  };
  for (int b = 0; b < size; ++b)
    for (int g = 0; g < size; ++g)
      for (int r = 0; r < size; ++r) c.push_back(level(r) | level(g) << 8 | level(b) << 16);
  return c;
}

bool WholeNode(int k, int size) { return k * 255 % (size - 1) == 0; }

class CubeNodes : public ::testing::TestWithParam<int> {};

// Each node on a whole colour is tinct's value to 6 decimals (at most one unit of the sixth
// above it, so that a reader truncating to 8 bits keeps the level): read by ffmpeg's lut3d in
// float, and in 8 bits, where its nearest lookup gives tinct's bytes.
TEST_P(CubeNodes, FfmpegLut3dGivesTinctsValuesAtWholeColours) {
  const int size = GetParam();
  TempDir dir("lut");
  const RunResult r =
      Tinct({"-q", "--lut", dir / "grade.cube", "--lut-size", std::to_string(size), kGrade});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<uint32_t> nodes = NodeColours(size);
  const Bytes want = TinctOn(dir, nodes, size, kGrade);
  const std::string lut = "lut3d=file=" + dir / "grade.cube" + ":interp=nearest";
  const Bytes got = FfmpegOn(dir, nodes, size, {"-vf", "format=gbrpf32le," + lut}, "gbrpf32le");
  const Bytes bytes = FfmpegOn(dir, nodes, size, {"-vf", lut});
  ASSERT_EQ(got.size(), nodes.size() * 12);
  ASSERT_EQ(bytes.size(), want.size());
  const size_t plane = nodes.size();
  const auto value = [&](int channel, size_t i) {  // planes G, B, R
    const int p = channel == 0 ? 2 : channel == 1 ? 0 : 1;
    float f;
    std::memcpy(&f, got.data() + 4 * (p * plane + i), 4);
    return static_cast<double>(f);
  };
  int compared = 0;
  for (int b = 0; b < size; ++b)
    for (int g = 0; g < size; ++g)
      for (int rk = 0; rk < size; ++rk) {
        if (!WholeNode(rk, size) || !WholeNode(g, size) || !WholeNode(b, size)) continue;
        const size_t i = (static_cast<size_t>(b) * size + g) * size + rk;
        for (int ch = 0; ch < 3; ++ch) {
          const double exact = want[3 * i + ch] / 255.0;
          ASSERT_GE(value(ch, i), exact - 1.2e-7) << "node " << Colour(nodes, i) << " ch " << ch;
          ASSERT_LE(value(ch, i), exact + 1e-6 + 1.2e-7)
              << "node " << Colour(nodes, i) << " ch " << ch;
          ASSERT_EQ(bytes[3 * i + ch], want[3 * i + ch])
              << "8 bits, node " << Colour(nodes, i) << " ch " << ch;
        }
        ++compared;
      }
  EXPECT_GE(compared, 8);  // the corners at least
}

// 52 and 86: every node whole (the default, and the next); 17, 33, 65: the common sizes, whose
// corners alone are whole colours; 2: the corners only.
INSTANTIATE_TEST_SUITE_P(Sizes, CubeNodes, ::testing::Values(2, 17, 33, 52, 65, 86),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "size" + std::to_string(info.param);
                         });

struct ErrorCase {
  int size;
  const char* interp;
  int maxError;      // measured: levels of 255 on the worst channel of the worst colour
  double meanError;  // measured mean over every channel of every colour, rounded up
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.size << " " << c.interp; }

// Measured with ffmpeg 5.1 on kGrade over every colour (docs/lut.md holds the table).
const ErrorCase kErrorCases[] = {
    {17, "trilinear", 9, 0.74},   {17, "tetrahedral", 9, 0.55}, {33, "trilinear", 6, 0.46},
    {33, "tetrahedral", 5, 0.42}, {52, "trilinear", 5, 0.40},   {52, "tetrahedral", 5, 0.38},
    {65, "trilinear", 5, 0.40},   {65, "tetrahedral", 5, 0.39}, {86, "trilinear", 5, 0.34},
    {86, "tetrahedral", 5, 0.30},
};

class CubeInterpolation : public ::testing::TestWithParam<ErrorCase> {};

// Between nodes a .cube can only be interpolated: on every colour, ffmpeg's result stays within
// what was measured of tinct's.
TEST_P(CubeInterpolation, FfmpegLut3dStaysWithinTheMeasuredError) {
  const ErrorCase& c = GetParam();
  TempDir dir("lut");
  const RunResult r =
      Tinct({"-q", "--lut", dir / "grade.cube", "--lut-size", std::to_string(c.size), kGrade});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<uint32_t> colours = EveryColour();
  const Bytes want = TinctOn(dir, colours, kSide, kGrade);
  const Bytes got = FfmpegOn(dir, colours, kSide,
                             {"-vf", "lut3d=file=" + dir / "grade.cube" + ":interp=" + c.interp});
  ASSERT_EQ(got.size(), want.size());
  int worst = 0;
  size_t at = 0;
  double sum = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    const int e = std::abs(got[i] - want[i]);
    sum += e;
    if (e > worst) worst = e, at = i;
  }
  const double mean = sum / static_cast<double>(got.size());
  std::printf("size %d %s: max %d (at %s), mean %.4f\n", c.size, c.interp, worst,
              Colour(colours, at / 3).c_str(), mean);
  EXPECT_LE(worst, c.maxError) << "at colour " << Colour(colours, at / 3);
  EXPECT_LE(mean, c.meanError);
}

INSTANTIATE_TEST_SUITE_P(Cases, CubeInterpolation, ::testing::ValuesIn(kErrorCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) {
                           return "size" + std::to_string(info.param.size) + "_" +
                                  info.param.interp;
                         });

struct HaldInterpCase {
  const char* interp;
  double meanError;  // measured: every value is right or one level low (truncation)
};
void PrintTo(const HaldInterpCase& c, std::ostream* os) { *os << c.interp; }

class HaldInterpolation : public ::testing::TestWithParam<HaldInterpCase> {};

// ffmpeg's interpolating haldclut lands on a node for every 8-bit colour, yet truncates its
// float result: what docs/lut.md states of it, held on every colour.
TEST_P(HaldInterpolation, FfmpegHaldclutIsAtMostOneLevelLow) {
  const HaldInterpCase& c = GetParam();
  TempDir dir("lut");
  const RunResult r = Tinct({"-q", "--lut", dir / "grade.png", kGrade});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<uint32_t> colours = EveryColour();
  const Bytes want = TinctOn(dir, colours, kSide, kGrade);
  const Bytes got = FfmpegOn(dir, colours, kSide,
                             {"-i", dir / "grade.png", "-filter_complex",
                              std::string("[0:v][1:v]haldclut=interp=") + c.interp});
  ASSERT_EQ(got.size(), want.size());
  double sum = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    const int e = got[i] - want[i];
    ASSERT_TRUE(e == 0 || e == -1) << "colour " << Colour(colours, i / 3) << " off by " << e;
    sum -= e;
  }
  EXPECT_LE(sum / static_cast<double>(got.size()), c.meanError);
}

INSTANTIATE_TEST_SUITE_P(Cases, HaldInterpolation,
                         ::testing::Values(HaldInterpCase{"trilinear", 0.086},
                                           HaldInterpCase{"tetrahedral", 0.087}),
                         [](const ::testing::TestParamInfo<HaldInterpCase>& info) {
                           return std::string(info.param.interp);
                         });

// The editors' route: MLT's avfilter.lut3d (Shotcut, Kdenlive) applies the file as ffmpeg does.
TEST(LutInMelt, AvfilterLut3dMatchesFfmpeg) {
#ifndef MELT_EXE
  GTEST_SKIP() << "melt is not installed";
#else
  TempDir dir("lut");
  const RunResult r = Tinct({"-q", "--lut", dir / "grade.cube", "--lut-size", "33", kGrade});
  ASSERT_EQ(r.status, 0) << r.err;
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=25:duration=0.2", "-pix_fmt", "rgb24",
          "-c:v", "ffv1", dir / "clip.mkv"});
  const RunResult m = clitest::Run(
      MELT_EXE, {"-quiet", dir / "clip.mkv", "-attach", "avfilter.lut3d",
                 "av.file=" + dir / "grade.cube", "av.interp=tetrahedral", "-consumer",
                 "avformat:" + dir / "melt.nut", "vcodec=rawvideo", "pix_fmt=rgb24", "an=1"});
  ASSERT_EQ(m.status, 0) << m.err;
  const Bytes melt = DecodeRaw(dir / "melt.nut", "rgb24");
  Ffmpeg({"-i", dir / "clip.mkv", "-vf", "lut3d=file=" + dir / "grade.cube" + ":interp=tetrahedral",
          "-f", "rawvideo", "-pix_fmt", "rgb24", dir / "ff.rgb"});
  const Bytes ff = ReadFile(dir / "ff.rgb");
  ASSERT_EQ(melt.size(), 96u * 64 * 3 * 5);
  EXPECT_TRUE(melt == ff);
  EXPECT_FALSE(melt == DecodeRaw(dir / "clip.mkv", "rgb24")) << "the grade was not applied";
#endif
}

// colour-science's .cube reader sees the size, the title as given (quotes and newlines made
// safe) and, at every whole-colour node, tinct's value.
struct ReadCase {
  const char* what;
  int size;
  const char* script;
  const char* title;  // as the reader should give it
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.what; }

const ReadCase kReadCases[] = {
    {"default size", 52, kGrade, kGrade},
    {"every node whole at 86", 86, "Tinctivo(sat=0.5).Tinctessa(10, cont=1.1)",
     "Tinctivo(sat=0.5).Tinctessa(10, cont=1.1)"},
    {"quotes and a newline in the script", 33, "Tinctora(hue=5,\n  brightness=\"lightness\")",
     "Tinctora(hue=5, brightness='lightness')"},
};

class CubeReader : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CubeReader, ColourScienceReadsTinctsValues) {
#ifndef LUT_PYTHON
  GTEST_SKIP() << "no Python 3.12 or later under ~/.pyenv/versions at configure time";
#else
  const ReadCase& c = GetParam();
  const RunResult venv = clitest::Run(TINCT_SOURCE_DIR "/tests/cli/colour_science_venv.sh",
                                      {LUT_PYTHON, LUT_VENV_DIR});
  if (venv.status == 3) GTEST_SKIP() << venv.err;
  ASSERT_EQ(venv.status, 0) << venv.err;
  TempDir dir("lut");
  const RunResult r =
      Tinct({"-q", "--lut", dir / "grade.cube", "--lut-size", std::to_string(c.size), c.script});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<uint32_t> nodes = NodeColours(c.size);
  WriteFile(dir / "nodes.rgb", TinctOn(dir, nodes, c.size, c.script));
  const RunResult read =
      clitest::Run(LUT_VENV_DIR "/bin/python",
                   {TINCT_SOURCE_DIR "/tests/cli/lut_cube_read.py", dir / "grade.cube",
                    std::to_string(c.size), c.title, dir / "nodes.rgb"});
  EXPECT_EQ(read.status, 0) << read.out << read.err;
#endif
}

INSTANTIATE_TEST_SUITE_P(Cases, CubeReader, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                           return CaseName(info.param.what);
                         });

// A run that fails leaves the folder as it was: no table, no temporary, an earlier table intact.
struct FailCase {
  const char* what;
  std::vector<std::string> args;  // before the script; "@" stands for the test's folder
  const char* script;
  const char* message;  // the start of the one line on stderr, after "tinct: "
};
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.what; }

const FailCase kFailCases[] = {
    {"unknown function",
     {"--lut", "@/grade.cube"},
     "Tinctora().Blur(2)",
     "script error at column 12: unknown function \"Blur\""},
    {"syntax error", {"--lut", "@/grade.png"}, "Tinctora(hue=)", "script error at column 14"},
    {"argument of the wrong type",
     {"--lut", "@/grade.cube"},
     "Tinctivo(sat=\"x\")",
     "script error at column"},
    {"a result of another size",
     {"--plugin", RESHAPE_PLUGIN_FILE, "--lut", "@/grade.cube"},
     "Reshape(dw=-2)",
     "--lut needs a script that maps colours to colours"},
    {"a result of another pixel type",
     {"--plugin", RESHAPE_PLUGIN_FILE, "--lut", "@/grade.png"},
     "Reshape(type=true)",
     "--lut needs a script that maps colours to colours"},
    {"a missing folder", {"--lut", "@/none/grade.cube"}, "Tinctora()", "output folder"},
    {"a folder as the table", {"--lut", "@/folder.cube"}, "Tinctora()", ""},
};

class LutFailure : public ::testing::TestWithParam<FailCase> {};

TEST_P(LutFailure, LeavesNothingBehind) {
  const FailCase& c = GetParam();
  TempDir dir("lut");
  WriteFile(dir / "grade.cube", Bytes{'k', 'e', 'p', 't'});
  WriteFile(dir / "grade.png", Bytes{'k', 'e', 'p', 't'});
  ASSERT_EQ(mkdir((dir / "folder.cube").c_str(), 0755), 0);
  const auto before = Snapshot(dir.path());
  std::vector<std::string> args{"-q"};
  for (const std::string& a : c.args) args.push_back(Replace(a, "@", dir.path()));
  args.push_back(c.script);
  const RunResult r = Tinct(args);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err.rfind(std::string("tinct: ") + c.message, 0), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(Snapshot(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, LutFailure, ::testing::ValuesIn(kFailCases),
                         [](const ::testing::TestParamInfo<FailCase>& info) {
                           return CaseName(info.param.what);
                         });

// A table replaces what held its name only once it is whole.
TEST(LutOutput, ReplacesAnEarlierTable) {
  TempDir dir("lut");
  WriteFile(dir / "grade.cube", Bytes{'o', 'l', 'd'});
  const RunResult r = Tinct({"--lut", dir / "grade.cube", "--lut-size", "2", "Tinctora(sat=0)"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "tinct: 3D LUT of 2 nodes a side -> " + dir / "grade.cube" + "\n");
  const Bytes b = ReadFile(dir / "grade.cube");
  const std::string text(b.begin(), b.end());
  EXPECT_EQ(text.substr(0, 24), "TITLE \"Tinctora(sat=0)\"\n");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"grade.cube"});
}

}  // namespace
}  // namespace tinct::clitest
