// -n N keeps N frames and the audio that plays with them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "harness.h"

namespace tinct::clitest {
namespace {

struct Span {
  double start = 1e9, end = -1e9, longest = 0;  // seconds; longest: the longest packet
  int packets = 0;
};

// Where the packets of one stream start and end, as stored.
Span PacketSpan(const std::string& path, const char* stream, double nominal) {
  std::istringstream lines(Ffprobe({"-select_streams", stream, "-show_entries",
                                    "packet=pts_time,duration_time", "-of", "csv=p=0", path}));
  Span s;
  for (std::string line; std::getline(lines, line);) {
    const size_t comma = line.find(',');
    if (line.empty() || line.substr(0, comma) == "N/A") continue;
    const double pts = std::atof(line.c_str());
    const std::string d = comma == std::string::npos ? "" : line.substr(comma + 1);
    const double duration = d.empty() || d[0] == 'N' ? nominal : std::atof(d.c_str());
    s.start = std::min(s.start, pts);
    s.end = std::max(s.end, pts + duration);
    s.longest = std::max(s.longest, duration);
    ++s.packets;
  }
  return s;
}

struct LimitCase {
  const char* what;
  const char* input;
  std::vector<std::string> make;  // ffmpeg arguments before the input's name
  const char* output;
};

class FramesLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(FramesLimit, AudioEndsWithTheVideo) {
  const LimitCase& c = GetParam();
  TempDir dir;
  std::vector<std::string> make = c.make;
  make.push_back(dir / c.input);
  Ffmpeg(make);
  const RunResult r = Tinct({"-q", "-n", "50", dir / c.input, dir / c.output, "Tinctora(hue=10)"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Span video = PacketSpan(dir / c.output, "v", 1.0 / 25);
  const Span audio = PacketSpan(dir / c.output, "a", 0);
  ASSERT_EQ(video.packets, 50);
  ASSERT_GT(audio.packets, 0);
  EXPECT_NEAR(video.end - video.start, 2.0, 0.001);
  // Stream copy keeps whole packets: the audio ends within one packet of the video's end,
  // and none of it is lost before that.
  EXPECT_NEAR(audio.end, video.end, audio.longest)
      << "audio " << audio.start << ".." << audio.end << ", video " << video.start << ".."
      << video.end;
  EXPECT_NEAR(audio.start, video.start, audio.longest);
}

const LimitCase kLimitCases[] = {
    {"H264AacMp4ToMkv",
     "in.mp4",
     {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-f", "lavfi", "-i",
      "sine=frequency=300:sample_rate=44100", "-t", "4", "-c:v", "libx264", "-pix_fmt", "yuv420p",
      "-c:a", "aac"},
     "out.mkv"},
    {"Ffv1FlacMkvToMkv",
     "in.mkv",
     {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-f", "lavfi", "-i",
      "sine=frequency=300:sample_rate=44100", "-t", "4", "-c:v", "ffv1", "-c:a", "flac"},
     "out.mkv"},
    // Audio stored well behind its video (interleaved 2 s late) is still found after the cut.
    {"LateAudioToMp4",
     "in.mkv",
     {"-f",
      "lavfi",
      "-i",
      "testsrc2=size=64x48:rate=25",
      "-f",
      "lavfi",
      "-i",
      "sine=frequency=300:sample_rate=48000",
      "-t",
      "4",
      "-c:v",
      "ffv1",
      "-c:a",
      "aac",
      "-max_interleave_delta",
      "0",
      "-muxdelay",
      "0",
      "-cluster_time_limit",
      "5000"},
     "out.mp4"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FramesLimit, ::testing::ValuesIn(kLimitCases),
                         [](const ::testing::TestParamInfo<LimitCase>& info) {
                           return std::string(info.param.what);
                         });

}  // namespace
}  // namespace tinct::clitest
