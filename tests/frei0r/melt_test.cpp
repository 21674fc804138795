// melt (MLT, as in Kdenlive and Shotcut) with values by name gives tinct's bytes: one thread,
// sliced threads on one instance (threads=0), and a keyframed value frame by frame.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "host_run.h"

namespace tinct::frei0r_test {
namespace {

constexpr unsigned kW = 400, kH = 48;
constexpr int kFrames = 10;
constexpr size_t kFrameBytes = static_cast<size_t>(kW) * kH * 4;

struct Grade {
  const char* filter;
  const char* values;  // NAME=value, by name
  const char* script;
};

// The first four use the former names, as project files written before them do.
const Grade kGrades[] = {
    {"tinctora", "hue=0.6111111111 sat=0.55", "Tinctora(hue=40, sat=1.2)"},
    {"tinctora", "hue=0.25 sat=0.7 bright=0.54 cont=0.6 lightness=1",
     "Tinctora(hue=-90, sat=1.8, bright=20.48, cont=1.4, brightness=\"lightness\")"},
    {"tinctessa", "hue=1.25 sat=-0.1 bright=0.46 cont=1.1",
     "Tinctessa(hue=270, sat=-1.4, bright=-20.48, cont=3.4)"},
    {"tinctivo", "hue=-0.5 sat=1.2 bright=0.6 cont=0.3",
     "Tinctivo(hue=-360, sat=3.8, bright=51.2, cont=0.2)"},
    {"tinctora", "hue=0.25 saturation=0.7 brightness=0.54 contrast=0.6 lightness=true",
     "Tinctora(hue=-90, sat=1.8, bright=20.48, cont=1.4, brightness=\"lightness\")"},
    // A value under the new name wins over the former name; yes switches as true does.
    {"tinctora", "saturation=0.55 sat=0.7 bright=0.54 hue=0.6111111111 lightness=yes",
     "Tinctora(hue=40, sat=1.2, bright=20.48, brightness=\"lightness\")"},
    {"tinctessa", "saturation=0.55 contrast=0.45", "Tinctessa(sat=1.2, cont=0.8)"},
};

// "" renders on one thread; threads=0 has MLT cut each frame into slices updated at once on
// one instance.
const std::string kThreading[] = {"", "threads=0"};

struct Clip {
  TempDir dir;
  std::string raw = dir / "in.bgra";
  // Lossless BGRA in Matroska: MLT takes a NUT file's length from its duration, a frame short.
  std::string mkv = dir / "in.mkv";
  Bytes frames = PatternFrames(kW, kH, kFrames, 21);

  Clip() {
    WriteFile(raw, frames);
    std::vector<std::string> args = RawInput(raw, kW, kH);
    args.insert(args.end(), {"-c:v", "ffv1", mkv});
    RunFfmpeg(args);
  }

  Bytes Melt(const std::string& filter, const std::string& values,
             const std::string& threading) const {
    const std::string out = dir / "melt.bgra";
    std::vector<std::string> args{"-silent", "-quiet", mkv, "-filter", "frei0r." + filter};
    for (const std::string& w : SplitWords(values + " " + threading)) args.push_back(w);
    args.insert(args.end(), {"-consumer", "avformat:" + out, "f=rawvideo", "vcodec=rawvideo",
                             "pix_fmt=bgra", "an=1"});
    // On a loaded machine melt now and then exits 0 having written nothing, or hangs with every
    // thread idle and its consumer thread gone (each seen a few times in some hundred renders on
    // two busy cores, with this filter and with the one before it: melt's own race). Such a
    // render is tried again, a hang cut short by timeout(1); any bytes written are compared in
    // full.
    std::vector<std::string> timed{"-k", "5", "60", MELT_EXE};
    timed.insert(timed.end(), args.begin(), args.end());
    for (int attempt = 1;; ++attempt) {
      const RunResult r = RunHost("timeout", timed);
      Bytes bytes = ReadFile(out);
      const bool hiccup = r.status == 124 || (r.status == 0 && bytes.empty());
      if (!hiccup || attempt == 3) {
        EXPECT_EQ(r.status, 0) << r.err;
        return bytes;
      }
    }
  }
};

void PrintTo(const Grade& g, std::ostream* os) { *os << g.script; }

class Melt : public ::testing::TestWithParam<std::tuple<Grade, std::string>> {};

TEST_P(Melt, SameBytesAsTinct) {
  const auto& [g, threading] = GetParam();
  const Clip clip;
  const Bytes expected = TinctRaw(clip.raw, kW, kH, g.script);
  ASSERT_NE(expected, clip.frames);
  EXPECT_EQ(clip.Melt(g.filter, g.values, threading), expected);
}

INSTANTIATE_TEST_SUITE_P(GradesAndThreads, Melt,
                         ::testing::Combine(::testing::ValuesIn(kGrades),
                                            ::testing::ValuesIn(kThreading)),
                         [](const auto& i) {
                           return std::string(std::get<0>(i.param).filter) +
                                  std::to_string(i.index) +
                                  (std::get<1>(i.param).empty() ? "_one_thread" : "_sliced");
                         });

class MeltKeyframes : public ::testing::TestWithParam<std::string> {};

// hue from x = 0.5 at frame 0 to 0.75 at frame 9: 10 more degrees each frame.
TEST_P(MeltKeyframes, EachFrameAsTinctAtThatFramesValue) {
  const Clip clip;
  Bytes expected;
  for (int n = 0; n < kFrames; ++n) {
    const std::string one = clip.dir / ("frame" + std::to_string(n) + ".bgra");
    WriteFile(one, Bytes(clip.frames.begin() + n * kFrameBytes,
                         clip.frames.begin() + (n + 1) * kFrameBytes));
    const Bytes graded =
        TinctRaw(one, kW, kH, "Tinctora(hue=" + std::to_string(10 * n) + ", sat=1.2)");
    expected.insert(expected.end(), graded.begin(), graded.end());
  }
  const Bytes got = clip.Melt("tinctora", "hue=0=0.5;9=0.75 sat=0.55", GetParam());
  ASSERT_EQ(got.size(), expected.size());
  for (int n = 0; n < kFrames; ++n) {
    EXPECT_TRUE(std::equal(got.begin() + n * kFrameBytes, got.begin() + (n + 1) * kFrameBytes,
                           expected.begin() + n * kFrameBytes))
        << "frame " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, MeltKeyframes, ::testing::ValuesIn(kThreading),
                         [](const auto& i) {
                           return std::string(i.param.empty() ? "one_thread" : "sliced");
                         });

}  // namespace
}  // namespace tinct::frei0r_test
