// tinct --lut's command line, and the .cube text it writes from a table of colours.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "cli/errors.h"
#include "cli/lut.h"
#include "cli/options.h"

namespace tinct::cli {
namespace {

Options Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "tinct");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return ParseOptions(static_cast<int>(args.size()), argv.data());
}

TEST(LutOptions, TakesTheScriptAloneAndASize) {
  Options o = Parse({"--lut", "grade.cube", "Tinctora(hue=20)"});
  EXPECT_EQ(o.mode, Options::Mode::Lut);
  EXPECT_EQ(o.lut, "grade.cube");
  EXPECT_EQ(o.script, "Tinctora(hue=20)");
  EXPECT_EQ(o.lutSize, 52);
  o = Parse({"--lut-size=256", "-q", "--lut=g.cube", "--simd", "scalar", "Tinctivo"});
  EXPECT_EQ(o.lutSize, 256);
  EXPECT_EQ(Parse({"--lut", "g.png", "Tinctivo"}).mode, Options::Mode::Lut);
  EXPECT_EQ(Parse({"--lut", "G.CUBE", "--lut-size", "17", "Tinctivo"}).lutSize, 17);
}

struct Refusal {
  const char* what;
  std::vector<std::string> args;
  const char* message;  // what the error says, in part
};
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.what; }

const Refusal kRefusals[] = {
    {"another extension", {"--lut", "g.jpg", "Tinctora"}, "a .png (Hald CLUT) or a .cube"},
    {"no extension", {"--lut", "cube", "Tinctora"}, "is neither"},
    {"extension of a folder", {"--lut", "x.cube/grade", "Tinctora"}, "is neither"},
    {"empty name", {"--lut", "", "Tinctora"}, "needs a file name"},
    {"an input too", {"--lut", "g.cube", "in.mkv", "Tinctora"}, "'SCRIPT' alone, got 2"},
    {"no script", {"--lut", "g.cube"}, "'SCRIPT' alone, got 0"},
    {"size of a Hald", {"--lut", "g.png", "--lut-size", "33", "Tinctora"}, "always level 16"},
    {"size 1", {"--lut", "g.cube", "--lut-size", "1", "Tinctora"}, "from 2 to 256"},
    {"size 257", {"--lut", "g.cube", "--lut-size", "257", "Tinctora"}, "from 2 to 256"},
    {"size without --lut", {"--lut-size", "33", "a", "b", "Tinctora"}, "only to --lut"},
    {"threads", {"--lut", "g.cube", "-t", "2", "Tinctora"}, "--threads does not apply to --lut"},
    {"with --info", {"--lut", "g.cube", "--info", "Tinctora"}, "cannot be combined"},
};

class LutRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(LutRefusal, IsAUsageError) {
  try {
    Parse(GetParam().args);
    FAIL() << "accepted";
  } catch (const UsageError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LutRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                           std::string n;
                           for (const char* p = info.param.what; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

// A table whose every channel is a linear function of the colour: trilinear interpolation
// reproduces it exactly, so every node, whole colour or not, has a value known beforehand.
ColourTable LinearTable() {
  ColourTable t(1u << 24);
  for (uint32_t i = 0; i < t.size(); ++i) {
    const uint8_t r = static_cast<uint8_t>(i), g = static_cast<uint8_t>(i >> 8),
                  b = static_cast<uint8_t>(i >> 16);
    t[i] = {b, static_cast<uint8_t>(255 - r), g};  // channels moved about, one inverted
  }
  return t;
}

class CubeSizes : public ::testing::TestWithParam<int> {};

TEST_P(CubeSizes, NodesRedFastestWithValuesInterpolatedBetweenColours) {
  static const ColourTable table = LinearTable();
  const int n = GetParam();
  const std::string text = CubeText(table, n, "T");
  const std::string header =
      "TITLE \"T\"\n# written by tinct: the grade above on every 8-bit colour\nLUT_3D_SIZE " +
      std::to_string(n) + "\nDOMAIN_MIN 0.0 0.0 0.0\nDOMAIN_MAX 1.0 1.0 1.0\n";
  ASSERT_EQ(text.substr(0, header.size()), header);
  // Read in place, line by line: size 256 has 16,777,216 of them.
  const char* p = text.c_str() + header.size();
  for (int b = 0; b < n; ++b)
    for (int g = 0; g < n; ++g)
      for (int r = 0; r < n; ++r) {
        double v[3];
        for (double& x : v) {  // strtod, not sscanf, which measures the whole rest each time
          char* end = nullptr;
          x = std::strtod(p, &end);
          ASSERT_NE(end, p) << "node " << r << "," << g << "," << b;
          p = end;
        }
        ASSERT_EQ(*p++, '\n') << "node " << r << "," << g << "," << b;
        const double at[3] = {static_cast<double>(r) / (n - 1), static_cast<double>(g) / (n - 1),
                              static_cast<double>(b) / (n - 1)};
        const double want[3] = {at[2], 1 - at[0], at[1]};
        for (int ch = 0; ch < 3; ++ch)
          ASSERT_NEAR(v[ch], want[ch], 1e-6)
              << "node " << r << "," << g << "," << b << " channel " << ch;
      }
  EXPECT_EQ(*p, '\0') << "more after the last node";
}

// 2 and 256: the ends; 52 and 86 all nodes whole; 17, 33, 65 and 100 between colours.
INSTANTIATE_TEST_SUITE_P(Sizes, CubeSizes, ::testing::Values(2, 17, 33, 52, 65, 86, 100, 256),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "size" + std::to_string(info.param);
                         });

TEST(CubeTitle, KeepsToOneLineWithoutDoubleQuotes) {
  EXPECT_EQ(CubeTitle("Tinctora(hue=20)"), "Tinctora(hue=20)");
  EXPECT_EQ(CubeTitle("A(b=\"x\")\n.C()\r\t\x7f"), "A(b='x') .C()");
  EXPECT_EQ(CubeTitle(" \n A(hue=5,\n  sat=2) "), "A(hue=5, sat=2)");
  EXPECT_EQ(CubeTitle("caf\xc3\xa9"), "caf\xc3\xa9");  // UTF-8 kept
}

}  // namespace
}  // namespace tinct::cli
