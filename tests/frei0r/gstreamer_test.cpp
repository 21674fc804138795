// gst-launch-1.0 ... ! frei0r-filter-NAME ... ! gives tinct's bytes. GStreamer takes only values
// within [0, 1].
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tinct::frei0r_test
