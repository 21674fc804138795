// Raw frames from a file are read by the serving threads themselves, each at its own offset:
// the output must be what the same frames give read in order through the demuxer (stdin), in
// frame order, with their timing, for tight and padded rows and any thread count.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/errors.h"
#include "cli/media_input.h"
#include "harness.h"

namespace tinct::clitest {
namespace {

struct RawCase {
  const char* name;
  int width, height, frames, kept;  // kept: the frames written
  const char* format;               // of the file
  std::vector<std::string> options;
};

size_t FrameBytes(const RawCase& c) {
  return static_cast<size_t>(c.width) * c.height * (std::string(c.format) == "bgra" ? 4 : 3);
}

// Every frame different, so that frames out of order or misplaced rows change the output.
Bytes FramesOf(const RawCase& c) {
  Bytes b(FrameBytes(c) * c.frames);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
  return b;
}

class RawReads : public ::testing::TestWithParam<RawCase> {};

TEST_P(RawReads, SameOutputAsReadInOrder) {
  const RawCase& c = GetParam();
  TempDir dir;
  WriteFile(dir / "in.raw", FramesOf(c));
  const auto run = [&](const std::string& input, const std::string& stdinPath,
                       const std::string& output) {
    std::vector<std::string> args = {
        "-q",       "--raw-in", "--size", std::to_string(c.width) + "x" + std::to_string(c.height),
        "--format", c.format};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {input, dir / output, "Tinctora(hue=40, sat=1.3)"});
    const RunResult r = Tinct(args, stdinPath);
    EXPECT_EQ(r.status, 0) << r.err;
  };
  run(dir / "in.raw", "", "file.nut");
  run("-", dir / "in.raw", "pipe.nut");
  const Bytes fromFile = ReadFile(dir / "file.nut"), fromPipe = ReadFile(dir / "pipe.nut");
  // The frames are there, and only those kept (-n); NUT adds a little of its own per frame.
  const bool rgb24 = std::find(c.options.begin(), c.options.end(), "--rgb24") != c.options.end();
  const size_t written = static_cast<size_t>(c.width) * c.height * (rgb24 ? 3 : 4);
  ASSERT_GE(fromPipe.size(), written * c.kept);
  ASSERT_LT(fromPipe.size(), written * (c.kept + 1));
  EXPECT_TRUE(fromFile == fromPipe) << fromFile.size() << " bytes against " << fromPipe.size();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RawReads,
    ::testing::Values(RawCase{"tight_rows_8_threads", 64, 16, 23, 23, "bgra", {"-t", "8"}},
                      RawCase{"tight_rows_1_thread", 64, 16, 23, 23, "bgra", {"-t", "1"}},
                      RawCase{"padded_rows_3_threads", 17, 9, 19, 19, "bgra", {"-t", "3"}},
                      RawCase{"rgb24_padded_rows", 21, 5, 19, 19, "bgr24", {"--rgb24", "-t", "8"}},
                      RawCase{"frames_limit", 64, 16, 23, 7, "bgra", {"-n", "7", "-t", "4"}},
                      RawCase{"rgb24_file_into_rgb32", 21, 5, 11, 11, "bgr24", {"-t", "4"}}),
    [](const ::testing::TestParamInfo<RawCase>& i) { return std::string(i.param.name); });

// Frame n lands in rows of the frame's own pitch, padding untouched; a file cut short after it
// was opened fails at the frame cut, as the demuxer's reads do; a file of part frames is left
// to the demuxer, whose error names the part frame.
TEST(RawFrameFile, ReadsFrameNIntoPitchedRowsAndNamesACutFrame) {
  TempDir dir;
  constexpr int kW = 5, kH = 2, kRow = kW * 4, kFrame = kRow * kH, kPitch = 64;
  Bytes file(kFrame * 3);
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i);
  WriteFile(dir / "in.raw", file);
  cli::InputSource src;
  src.path = dir / "in.raw";
  src.raw = true;
  src.rawWidth = kW;
  src.rawHeight = kH;
  cli::MediaInput in(src, 1);
  ASSERT_EQ(in.RawFrameBytes(), kFrame);
  Bytes got(kPitch * kH, 0xee);
  in.ReadRawFrame(1, got.data(), kPitch);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kPitch; ++x)
      EXPECT_EQ(got[y * kPitch + x], x < kRow ? file[kFrame + y * kRow + x] : 0xee)
          << "row " << y << ", byte " << x;
  ASSERT_EQ(truncate((dir / "in.raw").c_str(), kFrame * 2 + kFrame / 2), 0);
  try {
    in.ReadRawFrame(2, got.data(), kPitch);
    ADD_FAILURE() << "a cut frame was read";
  } catch (const cli::RuntimeError& e) {
    EXPECT_NE(std::string(e.what()).find("' is corrupt or truncated at frame 2"), std::string::npos)
        << e.what();
  }
  cli::MediaInput part(src, 1);
  EXPECT_EQ(part.RawFrameBytes(), 0);
}

}  // namespace
}  // namespace tinct::clitest
