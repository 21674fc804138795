#include "cli/options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/errors.h"
#include "core/fast_path/simd_level.h"

namespace tinct::cli {
namespace {

// Takes the list by value because argv needs writable pointers into the strings. The program name
// goes in before any pointer is taken, since inserting moves the strings. The pointers hold only
// until this function returns.
Options Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "tinct");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  // The closing null follows the argc convention: it is in argv but not in the count, which comes
  // from args.
  argv.push_back(nullptr);
  return ParseOptions(static_cast<int>(args.size()), argv.data());
}

TEST(Options, ShortAndLongFormsAnywhere) {
  Options o = Parse({"in.mp4", "-t", "3", "out.mkv", "--rgb24", "Tinctora(bright=-10)", "-q"});
  EXPECT_EQ(o.mode, Options::Mode::Run);
  EXPECT_EQ(o.input, "in.mp4");
  EXPECT_EQ(o.output, "out.mkv");
  EXPECT_EQ(o.script, "Tinctora(bright=-10)");
  EXPECT_EQ(o.threads, 3);
  EXPECT_TRUE(o.rgb24);
  EXPECT_TRUE(o.quiet);

  // Both the "=" and the separate-word spelling of a value are covered here. A lone "-" counts as
  // a positional argument, and as the input it turns on rawIn without --raw-in.
  o = Parse({"--size=640x360", "--format", "bgr24", "--rate", "30000/1001", "-", "-", "Tinctivo"});
  EXPECT_TRUE(o.rawIn);
  EXPECT_EQ(o.rawWidth, 640);
  EXPECT_EQ(o.rawHeight, 360);
  EXPECT_EQ(o.rawFormat, "bgr24");
  EXPECT_EQ(o.rateNum, 30000);
  EXPECT_EQ(o.rateDen, 1001);

  EXPECT_EQ(Parse({"--list"}).mode, Options::Mode::List);
  // Without --simd the field stays empty, which keeps "not given" distinct from an explicit
  // "auto".
  EXPECT_EQ(Parse({"a", "b", "c"}).simd, "");
  for (const char* level : {"auto", "scalar", "sse4.1", "avx2", "avx512"})
    EXPECT_EQ(Parse({"--simd", level, "a", "b", "c"}).simd, level);
  // Info mode has no output, so the second positional is the script, and it may be absent.
  o = Parse({"-i", "in.png", "Tinctora"});
  EXPECT_EQ(o.mode, Options::Mode::Info);
  EXPECT_EQ(o.script, "Tinctora");
  o = Parse({"--info", "in.mkv"});
  EXPECT_EQ(o.mode, Options::Mode::Info);
  EXPECT_EQ(o.input, "in.mkv");
  EXPECT_EQ(o.script, "");

  o = Parse({"--matrix", "bt2020", "--range=tv", "a", "b", "c"});
  EXPECT_EQ(o.matrix, "bt2020");
  EXPECT_EQ(o.range, "tv");
  EXPECT_EQ(Parse({"a", "b", "c"}).matrix, "");
  EXPECT_EQ(Parse({"a", "b", "c"}).range, "");
}

TEST(Options, UsageErrors) {
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"a", "b"},
      {"a", "b", "c", "d"},
      {"--threads", "-1", "a", "b", "c"},
      {"--threads", "2x", "a", "b", "c"},
      {"--threads", "99999999999999999999", "a", "b", "c"},
      {"--size", "640", "-", "b", "c"},
      {"--size", "0x10", "-", "b", "c"},
      {"--format", "yuv420p", "--size", "2x2", "-", "b", "c"},
      {"--rate", "0", "a", "b", "c"},
      {"-", "b", "c"},
      {"--list", "extra"},
      {"--info"},
      {"--matrix", "BT709", "a", "b", "c"},
      {"--matrix", "smpte170m", "a", "b", "c"},
      {"--range", "limited", "a", "b", "c"},
      {"--frame", "1", "--frames", "2", "a", "b", "c"},
      {"--nope", "a", "b", "c"},
      {"a", "b", "c", "-t"},
      {"--simd", "sse2", "a", "b", "c"},
      {"--simd", "", "a", "b", "c"},
      // An empty name is no file, not the default plugin.
      {"--plugin", "", "a", "b", "c"},
      {"--plugin=", "--list"},
      {"a", "b", "c", "--simd"},
      // Stops inside a group of letters: the next parse must not resume in these arguments,
      // which are gone by then.
      {"-Zq", "a", "b", "c"},
      {"-qZv", "a", "b", "c"},
      {"--size", "8x8", "in.png", "b", "c"},
      {"--rate", "30", "in.mkv", "b", "c"},
      {"--format", "bgr24", "-i", "in.mkv", "c"},
  };
  for (const auto& args : bad) {
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_THROW(Parse(args), UsageError) << joined;
  }
}

// --simd reads the core's names as TINCT_SIMD does, and hands the plugin the level's own name.
TEST(Options, SimdTakesEverySpellingTheEnvironmentTakes) {
  const struct {
    const char* given;
    const char* kept;
  } cases[] = {{"auto", "auto"},     {"AUTO", "auto"},      {"scalar", "scalar"},
               {"none", "scalar"},   {"sse4.1", "sse4.1"},  {"sse41", "sse4.1"},
               {"SSE4.1", "sse4.1"}, {"sse4_1", "sse4.1"},  {"avx2", "avx2"},
               {"AVX2", "avx2"},     {"avx-512", "avx512"}, {"AVX512", "avx512"}};
  for (const auto& c : cases)
    EXPECT_EQ(Parse({"--simd", c.given, "a", "b", "c"}).simd, c.kept) << c.given;
  try {
    Parse({"--simd", "sse2", "a", "b", "c"});
    ADD_FAILURE() << "sse2 taken";
  } catch (const UsageError& e) {
    EXPECT_STREQ(e.what(),
                 "invalid value 'sse2' for --simd (expected auto, scalar, sse4.1, avx2 or avx512)");
  }
}

// The completion offers "auto" and the table's names, in its order: no level the CLI takes is
// missing from it, and it offers none the CLI refuses.
TEST(Options, CompletionOffersTheLevelNames) {
  std::string want = kSimdAutoName;
  for (const SimdLevelSpelling& s : kSimdLevelNames) want += std::string(" ") + s.name;
  const std::string cmd = std::string("bash -c 'source \"") + TINCT_SOURCE_DIR +
                          "/cli/tinct.bash-completion\"; COMP_WORDS=(tinct --simd \"\"); "
                          "COMP_CWORD=2; _tinct; echo \"${COMPREPLY[*]}\"'";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  ASSERT_EQ(pclose(p), 0);
  EXPECT_EQ(out, want + "\n");
}

struct InfoOperands {
  std::vector<std::string> args;
  const char* error = nullptr;  // null: parsed
  bool hasScript = false;
  const char* script = "";
};

void PrintTo(const InfoOperands& c, std::ostream* os) {
  for (const std::string& a : c.args) *os << "'" << a << "' ";
}

class InfoOperandsTest : public ::testing::TestWithParam<InfoOperands> {};

// --info takes INPUT and an optional 'SCRIPT': nothing between them is dropped unread, and an
// empty script is a script (refused later as a run refuses it), not the lack of one.
TEST_P(InfoOperandsTest, TakesInputAndOneScript) {
  const InfoOperands& c = GetParam();
  if (c.error) {
    try {
      Parse(c.args);
      ADD_FAILURE() << "parsed";
    } catch (const UsageError& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
    return;
  }
  const Options o = Parse(c.args);
  EXPECT_EQ(o.mode, Options::Mode::Info);
  EXPECT_EQ(o.input, "in.mkv");
  EXPECT_EQ(o.hasScript, c.hasScript);
  EXPECT_EQ(o.script, c.script);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InfoOperandsTest,
    ::testing::Values(
        InfoOperands{{"--info", "in.mkv"}, nullptr, false, ""},
        InfoOperands{{"--info", "in.mkv", "Tinctora"}, nullptr, true, "Tinctora"},
        InfoOperands{{"--info", "in.mkv", ""}, nullptr, true, ""},
        InfoOperands{{"in.mkv", "--info", "Tinctora(", "-v"}, nullptr, true, "Tinctora("},
        InfoOperands{{"--info", "in.mkv", "out.mkv", "Tinctora"},
                     "--info takes INPUT and an optional 'SCRIPT'; extra operand 'out.mkv'"},
        InfoOperands{{"--info", "in.mkv", "out.mkv", "Tinctora("},
                     "--info takes INPUT and an optional 'SCRIPT'; extra operand 'out.mkv'"},
        InfoOperands{{"--info", "in.mkv", "", "Tinctora"},
                     "--info takes INPUT and an optional 'SCRIPT'; extra operand ''"},
        InfoOperands{{"--info", "in.mkv", "a", "b", "c", "Tinctora"},
                     "--info takes INPUT and an optional 'SCRIPT'; extra operand 'a' (and 2 more)"},
        InfoOperands{{"--info"}, "--info needs INPUT (and optionally 'SCRIPT')"}),
    [](const ::testing::TestParamInfo<InfoOperands>& i) {
      return "case" + std::to_string(i.index) + (i.param.error ? "_refused" : "_parsed");
    });

}  // namespace
}  // namespace tinct::cli
