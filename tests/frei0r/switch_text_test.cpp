// A lightness text that is no switch value, set through each real host: said once, on one
// short line, however long the text and whatever it holds, and the run goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host_run.h"

namespace tinct::frei0r_test {
namespace {

// An escape sequence, then far more than a line's worth: as a pasted or generated value.
const std::string kText = "\x1b" + std::string(100000, 'x');

struct HostCase {
  const char* host;
  std::vector<std::string> args;
};

void PrintTo(const HostCase& c, std::ostream* os) { *os << c.host; }

std::vector<HostCase> Cases() {
  return {
      // melt loads the filter anew for each of the two instances it makes, and sets the text
      // before every frame.
      {"melt",
       {"-k", "5", "60", MELT_EXE, "-silent", "-quiet", "color:red", "out=2", "-filter",
        "frei0r.tinctora", "lightness=" + kText, "-consumer", "avformat:/dev/null", "f=nut",
        "vcodec=rawvideo", "an=1"}},
      {"gst_launch",
       {"-k", "5", "60", GST_LAUNCH_EXE, "-q", "videotestsrc", "num-buffers=3", "!",
        "video/x-raw,width=32,height=24", "!", "videoconvert", "!", "frei0r-filter-tinctora",
        "lightness=" + kText, "!", "fakesink"}},
      {"ffmpeg",
       {"-k", "5", "60", FFMPEG_EXE, "-nostdin", "-v", "error", "-f", "lavfi", "-i",
        "testsrc2=size=32x24", "-frames:v", "3", "-vf", "frei0r=tinctora:0.5|0.5|0.5|0.5|" + kText,
        "-f", "null", "-"}},
  };
}

class RefusedText : public ::testing::TestWithParam<HostCase> {};

TEST_P(RefusedText, SaidOnceOnOneShortLine) {
  const RunResult r = RunHost("timeout", GetParam().args);
  ASSERT_EQ(r.status, 0) << r.err.substr(0, 2000);
  const std::string line = "tinctora: lightness=\"\\x1B" + std::string(39, 'x') +
                           "...\" (100001 bytes) is neither yes nor no (yes/no, true/false, "
                           "on/off, y/n, or a number: 0.5 or more is yes); left as it was\n";
  size_t said = 0;
  for (size_t at = r.err.find(line); at != std::string::npos; at = r.err.find(line, at + 1)) ++said;
  EXPECT_EQ(said, 1u) << r.err.substr(0, 2000);
  EXPECT_LT(r.err.size(), 2000u) << r.err.substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(Hosts, RefusedText, ::testing::ValuesIn(Cases()),
                         [](const auto& i) { return std::string(i.param.host); });

}  // namespace
}  // namespace tinct::frei0r_test
