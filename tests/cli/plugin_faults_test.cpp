// A plugin that misbehaves (no frame, a frame of the wrong size or layout, an exception, a script
// error from GetFrame, a clip at no rate or with no frames) ends the run with one line naming the
// call, a non-zero exit, the input untouched and nothing left beside the output. A plugin that
// shortens the clip gets asked for its frames and no others.
#include <gtest/gtest.h>

#include "harness.h"

namespace tinct::clitest {
namespace {

RunResult Misbehaving(std::vector<std::string> args) {
  args.insert(args.begin(), {"--plugin", MISBEHAVING_PLUGIN});
  return Run(TINCT_EXE, args);
}

// 32x24 RGB, 25 fps: five frames of video, or one picture.
void MakeInputs(const TempDir& dir) {
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24:rate=25", "-frames:v", "5", "-c:v", "ffv1",
          dir / "in.mkv"});
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24", "-frames:v", "1", dir / "in.png"});
}

struct FaultCase {
  const char* what;
  const char* input;   // in.mkv or in.png
  const char* output;  // empty: --info
  const char* script;
  const char* message;  // the whole of stderr after "tinct: ", up to its end
};

const FaultCase kFaults[] = {
    {"null frame", "in.mkv", "o.mkv", "NullFrame",
     "NullFrame at column 1 returned no picture for frame 0"},
    {"null frame for a picture", "in.png", "o.png", "NullFrame",
     "NullFrame at column 1 returned no picture for row band 0 of the picture"},
    {"null frame mid-chain", "in.mkv", "o.mkv", "Pass.Pass.NullFrame.Pass",
     "NullFrame at column 11 returned no picture for frame 0"},
    {"narrow frame", "in.mkv", "o.nut", "NarrowFrame",
     "NarrowFrame at column 1 returned frame 0 with 24 rows of 124 bytes, where its 32x24 clip has "
     "24 rows of 128 bytes"},
    {"short frame", "in.mkv", "o.mkv", "Pass.ShortFrame",
     "ShortFrame at column 6 returned frame 0 with 23 rows of 128 bytes, where its 32x24 clip has "
     "24 rows of 128 bytes"},
    {"frame of another layout", "in.png", "o.png", "OtherLayout",
     "OtherLayout at column 1 returned row band 0 of the picture with 24 rows of 96 bytes, where "
     "its 32x24 clip has 24 "
     "rows of 128 bytes"},
    {"exception", "in.mkv", "o.mkv", "Throws", "Throws at column 1 failed on frame 0: boom"},
    {"exception that is no std::exception", "in.png", "o.png", "Pass.ThrowsInt",
     "ThrowsInt at column 6 failed on row band 0 of the picture with an exception that is not a "
     "std::exception"},
    {"script error from GetFrame", "in.mkv", "o.mkv", "Raises",
     "Raises at column 1 failed on frame 0: Raises: cannot make frame 0"},
    {"exception while created", "in.mkv", "o.mkv", "Pass.ThrowOnCreate",
     "script error at column 6: ThrowOnCreate failed: no instance today"},
    {"another pixel type", "in.mkv", "o.mkv", "Yuv",
     "the script's result is another pixel type instead of RGB32; tinct writes clips of the "
     "input's size and format"},
    {"no frame rate", "in.mkv", "o.mkv", "NoRate",
     "the script's result has no valid frame rate (7/0)"},
    {"no frame rate, info", "in.mkv", "", "NoRate",
     "the script's result has no valid frame rate (7/0)"},
    {"another frame rate", "in.mkv", "o.mkv", "DoubleRate",
     "the script's result runs at 50/1 fps, not the input's 25/1; tinct writes clips at the "
     "input's rate"},
    {"no frames", "in.mkv", "o.mkv", "NoFrames", "the script's result has no frames"},
    {"no frames for a picture", "in.png", "o.png", "NoFrames", "the script's result has no frames"},
};

class PluginFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(PluginFaults, OneLineNamingTheCallNothingLeft) {
  const FaultCase& c = GetParam();
  TempDir dir;
  MakeInputs(dir);
  const std::vector<std::string> before = dir.Entries();
  const Bytes input = ReadFile(dir / c.input);
  // One thread: the first frame asked for is frame 0 (or band 0).
  const std::string output = c.output;
  const RunResult r = output.empty()
                          ? Misbehaving({"--info", dir / c.input, c.script})
                          : Misbehaving({"-q", "-t", "1", dir / c.input, dir / output, c.script});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, std::string("tinct: ") + c.message + "\n");
  EXPECT_EQ(dir.Entries(), before);
  EXPECT_EQ(ReadFile(dir / c.input), input);
}

INSTANTIATE_TEST_SUITE_P(Cases, PluginFaults, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           std::string n;
                           for (const char* p = info.param.what; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

// Trim fails when asked for a frame past its end, so the run succeeding shows none was.
TEST(PluginFaults, ShortenedClipServesItsFramesOnly) {
  TempDir dir;
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24:rate=25", "-frames:v", "30", "-c:v", "ffv1",
          "-pix_fmt", "bgr0", dir / "in.mkv"});
  for (const char* threads : {"1", "4"}) {
    const RunResult r =
        Misbehaving({"-q", "-t", threads, dir / "in.mkv", dir / "o.nut", "Trim(frames=10)"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes in = DecodeRaw(dir / "in.mkv", "bgra");
    const Bytes out = DecodeRaw(dir / "o.nut", "bgra");
    const size_t frame = 32 * 24 * 4;
    ASSERT_EQ(out.size(), 10 * frame) << threads << " threads";
    EXPECT_TRUE(std::equal(out.begin(), out.end(), in.begin())) << threads << " threads";
  }
  const RunResult info = Misbehaving({"--info", dir / "in.mkv", "Trim(frames=10)"});
  ASSERT_EQ(info.status, 0) << info.err;
  // At most: the input's 30 are the container's estimate.
  EXPECT_NE(info.out.find("frames: at most 10 (the script's result; the input has about 30, "
                          "estimated from the container's duration)\n"),
            std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("frame rate: 25/1 (25.000 fps)\n"), std::string::npos) << info.out;
  // --frames below the clip's length still counts.
  const RunResult fewer =
      Misbehaving({"-q", "--frames", "3", dir / "in.mkv", dir / "o3.nut", "Trim(frames=10)"});
  ASSERT_EQ(fewer.status, 0) << fewer.err;
  EXPECT_EQ(DecodeRaw(dir / "o3.nut", "bgra").size(), 3u * 32 * 24 * 4);
}

}  // namespace
}  // namespace tinct::clitest
