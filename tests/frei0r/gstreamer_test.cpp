// gst-launch-1.0 ... ! frei0r-filter-NAME ... ! gives tinct's bytes. GStreamer takes only values
// within [0, 1]. The README's pipeline keeps the sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "host_run.h"

namespace tinct::frei0r_test {
namespace {

constexpr unsigned kW = 400, kH = 48;

struct Grade {
  const char* filter;
  const char* properties;
  const char* script;
};

const Grade kGrades[] = {
    {"tinctivo", "hue=0.6111111111 sat=0.4 bright=0.52 cont=0.6",
     "Tinctivo(hue=40, sat=0.6, bright=10.24, cont=1.4)"},
    {"tinctora", "hue=0.25 sat=0.7 lightness=true",
     "Tinctora(hue=-90, sat=1.8, brightness=\"lightness\")"},
    // The words, as every host spells them.
    {"tinctessa", "saturation=0.55 brightness=0.46 contrast=0.45",
     "Tinctessa(sat=1.2, bright=-20.48, cont=0.8)"},
};

void PrintTo(const Grade& g, std::ostream* os) { *os << g.script; }

class GStreamer : public ::testing::TestWithParam<Grade> {};

TEST_P(GStreamer, SameBytesAsTinct) {
  const Grade& g = GetParam();
  TempDir dir;
  const std::string in = dir / "in.bgra", out = dir / "gst.bgra";
  const Bytes src = PatternFrames(kW, kH, 4, 13);
  WriteFile(in, src);
  const Bytes expected = TinctRaw(in, kW, kH, g.script);
  ASSERT_NE(expected, src);

  std::vector<std::string> args{"-q", "filesrc", "location=" + in, "!", "rawvideoparse",
                                "width=" + std::to_string(kW), "height=" + std::to_string(kH),
                                "format=bgra", "framerate=25/1", "!",
                                // the filter takes RGBA: GStreamer reorders the bytes around it
                                "videoconvert", "!", std::string("frei0r-filter-") + g.filter};
  for (const std::string& p : SplitWords(g.properties)) args.push_back(p);
  args.insert(args.end(), {"!", "videoconvert", "!", "video/x-raw,format=BGRA", "!", "filesink",
                           "location=" + out});
  const RunResult r = RunHost(GST_LAUNCH_EXE, args);
  ASSERT_EQ(r.status, 0) << r.err;
  // GObject warns on every run of a filter whose parameters make no valid set of properties.
  EXPECT_EQ(r.err.find("GLib-GObject-WARNING"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(out), expected);
}

INSTANTIATE_TEST_SUITE_P(Grades, GStreamer, ::testing::ValuesIn(kGrades),
                         [](const auto& i) { return std::string(i.param.filter); });

// The README's gst-launch-1.0 command, its continued lines joined, split into words.
std::vector<std::string> ReadmePipeline() {
  std::ifstream readme(std::string(TINCT_SOURCE_DIR) + "/README.md");
  std::string line, command;
  while (std::getline(readme, line)) {
    if (command.empty() && line.rfind("gst-launch-1.0 ", 0) != 0) continue;
    const bool continued = !line.empty() && line.back() == '\\';
    command += " " + (continued ? line.substr(0, line.size() - 1) : line);
    if (!continued) break;
  }
  return SplitWords(command);
}

// A clip whose audio and video GStreamer's base and good plugins decode (Motion JPEG and
// FLAC), through the README's command with its file names replaced: the sound is all there.
TEST(GStreamerReadme, ThePipelineKeepsTheAudio) {
  TempDir dir;
  const std::string in = dir / "holiday.mkv", out = dir / "graded.avi";
  RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=48000", "-t", "0.4", "-c:v", "mjpeg", "-c:a", "flac",
             in});
  std::vector<std::string> words = ReadmePipeline();
  ASSERT_FALSE(words.empty()) << "no gst-launch-1.0 command in README.md";
  ASSERT_EQ(words[0], "gst-launch-1.0");
  std::vector<std::string> args{"-k", "5", "60", GST_LAUNCH_EXE, "-q"};
  for (size_t i = 1; i < words.size(); ++i)
    args.push_back(words[i] == "location=holiday.mp4"  ? "location=" + in
                   : words[i] == "location=graded.avi" ? "location=" + out
                                                       : words[i]);
  const RunResult r = RunHost("timeout", args);
  ASSERT_EQ(r.status, 0) << r.err;
  RunFfmpeg({"-i", out, "-map", "0:a", "-ac", "1", "-ar", "48000", "-f", "s16le", dir / "a.raw"});
  RunFfmpeg({"-i", out, "-map", "0:v", "-f", "rawvideo", "-pix_fmt", "gray", dir / "v.raw"});
  const Bytes audio = ReadFile(dir / "a.raw"), video = ReadFile(dir / "v.raw");
  EXPECT_EQ(audio.size(), 19200u * 2);  // 0.4 s at 48 kHz, 16-bit
  int peak = 0;
  for (size_t i = 0; i + 1 < audio.size(); i += 2)
    peak = std::max(peak,
                    std::abs(static_cast<int>(static_cast<int16_t>(audio[i] | audio[i + 1] << 8))));
  EXPECT_GT(peak, 2000);
  EXPECT_EQ(video.size(), 10u * 64 * 48);  // every frame
}

}  // namespace
}  // namespace tinct::frei0r_test
