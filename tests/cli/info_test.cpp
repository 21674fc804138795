// --info tells what it knows as it knows it: a frame count it counted is given bare, the
// container's stated count and an estimate from a duration say so, and a grey input is called
// grey.
#include <gtest/gtest.h>

#include <memory>

#include "harness.h"

namespace tinct::clitest {
namespace {

struct InfoCase {
  const char* what;
  std::vector<std::string> args;   // "@" prefixes a name inside the inputs' folder
  std::vector<std::string> lines;  // each must appear in the output, whole
};

// The inputs, made once for every case.
class Info : public ::testing::TestWithParam<InfoCase> {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    const TempDir& d = *dir_;
    // 100 frames of video (4 s) beside 6 s of audio: the file lasts 6 s.
    for (const char* name : {"long_audio.mkv", "long_audio.mp4"}) {
      const bool mkv = std::string(name).find(".mkv") != std::string::npos;
      Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24:rate=25:duration=4", "-f", "lavfi", "-i",
              "sine=duration=6", "-pix_fmt", "yuv420p", "-c:v", mkv ? "ffv1" : "libx264", "-c:a",
              mkv ? "flac" : "aac", d / name});
    }
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24", "-frames:v", "5", d / "seq_%03d.png"});
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24", "-frames:v", "1", d / "rgb.png"});
    const struct {
      const char* name;
      const char* format;
    } greys[] = {{"grey.png", "gray"}, {"grey16.png", "gray16be"}, {"grey_alpha.png", "ya8"}};
    for (const auto& g : greys)
      Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24", "-frames:v", "1", "-pix_fmt", g.format,
              d / g.name});
    WriteFile(d / "frames.raw", PatternFrames(32, 24, 4, 7, 1));
    Bytes partial = PatternFrames(32, 24, 4, 8, 1);
    partial.resize(partial.size() - 100);  // 7 frames and most of an eighth
    WriteFile(d / "partial.raw", partial);
  }
  static void TearDownTestSuite() { dir_.reset(); }
  static std::unique_ptr<TempDir> dir_;
};
std::unique_ptr<TempDir> Info::dir_;

void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.what; }

TEST_P(Info, TellsWhatItKnowsAsItKnowsIt) {
  const InfoCase& c = GetParam();
  std::vector<std::string> args{"--info"};
  for (const std::string& a : c.args) args.push_back(a[0] == '@' ? *dir_ / a.substr(1) : a);
  const RunResult r = Tinct(args);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const std::string& line : c.lines)
    EXPECT_NE(("\n" + r.out).find("\n" + line + "\n"), std::string::npos) << line << "\n" << r.out;
}

const InfoCase kCases[] = {
    // Matroska states no count: the file's 6 s at 25 fps, not the video's 100 frames.
    {"matroska estimate",
     {"@long_audio.mkv"},
     {"frames: about 150 (estimated from the container's duration)"}},
    {"matroska estimate after a script",
     {"@long_audio.mkv", "Tinctora"},
     {"frames: about 150 (estimated from the container's duration)"}},
    {"mp4 states its count", {"@long_audio.mp4"}, {"frames: 100 (as the container states)"}},
    // A raw file holds its size over the frame size: counted when that is a whole number.
    {"raw frames from a file", {"--raw-in", "--size", "32x24", "@frames.raw"}, {"frames: 7"}},
    {"raw frames from a file after a script",
     {"--raw-in", "--size", "32x24", "@frames.raw", "Tinctora"},
     {"frames: 7"}},
    {"raw frames from a file that ends inside a frame",
     {"--raw-in", "--size", "32x24", "@partial.raw"},
     {"frames: about 8 (estimated from the video stream's duration)"}},
    {"sequence counted", {"@seq_%03d.png"}, {"frames: 5"}},
    {"sequence counted after a script", {"@seq_%03d.png", "Tinctivo"}, {"frames: 5"}},
    {"picture", {"@rgb.png"}, {"frames: 1", "source: png rgb24, RGB, full range"}},
    {"endless source", {"lavfi:testsrc2=size=32x24"}, {"frames: unknown until read"}},
    {"grey", {"@grey.png"}, {"source: png gray, grey, full range", "pixel type: RGB32"}},
    {"grey16", {"@grey16.png"}, {"source: png gray16be, grey, full range"}},
    {"grey with alpha", {"@grey_alpha.png", "Tinctessa"}, {"source: png ya8, grey, full range"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Info, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<InfoCase>& info) {
                           std::string n;
                           for (const char* p = info.param.what; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

}  // namespace
}  // namespace tinct::clitest
