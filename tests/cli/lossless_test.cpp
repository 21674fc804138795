// Lossless outputs carry exactly what the plugin makes of the input frames.
#include <gtest/gtest.h>

#include "harness.h"

namespace tinct::clitest {
namespace {

// Feeds generated raw frames to tinct, reads its output back as raw pixels and compares that byte
// for byte with ApplyDirect, which gives the expected result for the same call. The tests vary the
// container, the pixel format, chained calls, the --simd level and the use of stdin and stdout.
// Raw input carries no header, so the "48x32" passed to --size has to agree with these constants.
constexpr int kW = 48, kH = 32, kFrames = 3;

// The same settings twice: `script` is the text tinct parses, `call` the values handed to
// ApplyDirect. Change both together, or the comparison fails.
struct Case {
  const char* script;
  Call call;
};

// Named and positional arguments, whole numbers, fractions and a string, so that parsing is
// covered along with the picture.
const Case kCases[] = {
    {"Tinctora(hue=20, sat=1.2)",
     {"Tinctora", {}, {{"hue", AVSValue(20)}, {"sat", AVSValue(1.2f)}}}},
    {"Tinctora(35.5, 0.7, -12, 1.3, \"Lightness\")",
     {"Tinctora",
      {AVSValue(35.5f), AVSValue(0.7f), AVSValue(-12), AVSValue(1.3f), AVSValue("Lightness")},
      {}}},
    {"Tinctessa(hue=-40, bright=15, cont=0.8)",
     {"Tinctessa",
      {},
      {{"hue", AVSValue(-40)}, {"bright", AVSValue(15)}, {"cont", AVSValue(0.8f)}}}},
    {"Tinctivo(hue=200, sat=1.6, bright=-5)",
     {"Tinctivo", {}, {{"hue", AVSValue(200)}, {"sat", AVSValue(1.6f)}, {"bright", AVSValue(-5)}}}},
};

class Lossless : public ::testing::TestWithParam<Case> {};

TEST_P(Lossless, RawFfv1AndPngMatchThePluginAppliedDirectly) {
  TempDir dir;
  const Bytes src = PatternFrames(kW, kH, 4, kFrames, 7);
  WriteFile(dir / "in.bgra", src);
  const Bytes expected = ApplyDirect({GetParam().call}, src, kW, kH, 4, kFrames);
  // Without this, a tinct that merely copied its input could pass.
  ASSERT_NE(expected, src);  // the settings really change the picture

  const std::vector<std::string> rawIn{"--raw-in", "--size", "48x32", "--format", "bgra", "-q"};
  // Options come first, then input, output and script. A failed run is recorded but does not stop
  // the test, so the other formats are still tried.
  auto run = [&](std::vector<std::string> extra, const std::string& out) {
    std::vector<std::string> args = rawIn;
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {dir / "in.bgra", out, GetParam().script});
    RunResult r = Tinct(args);
    EXPECT_EQ(r.status, 0) << r.err;
  };
  // Headerless output, so the file itself is compared, with no decoder in between.
  run({"--raw"}, dir / "out.bgra");
  EXPECT_EQ(ReadFile(dir / "out.bgra"), expected);

  run({}, dir / "out.mkv");
  EXPECT_EQ(DecodeRaw(dir / "out.mkv", "bgra"), expected);

  run({}, dir / "out.png");
  // A single PNG holds one picture: the first 48 x 32 x 4 = 6144 bytes of the three frames.
  const Bytes firstFrame(expected.begin(), expected.begin() + kW * kH * 4);
  EXPECT_EQ(DecodeRaw(dir / "out.png", "bgra"), firstFrame);
}

INSTANTIATE_TEST_SUITE_P(EachFunction, Lossless, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // The index keeps the names unique, as Tinctora occurs twice: Tinctora0
                           // and Tinctora1.
                           return info.param.call.name + std::to_string(info.index);
                         });

TEST(Lossless, Rgb24FramesOnRequest) {
  TempDir dir;
  const Bytes src = PatternFrames(kW, kH, 3, kFrames, 11);
  WriteFile(dir / "in.bgr", src);
  const Call call{"Tinctora", {}, {{"sat", AVSValue(1.5f)}, {"brightness", AVSValue("lightness")}}};
  const Bytes expected = ApplyDirect({call}, src, kW, kH, 3, kFrames);
  const std::string script = "Tinctora(sat=1.5, brightness=\"lightness\")";
  for (const char* out : {"out.bgr", "out.mkv"}) {
    std::vector<std::string> args{"--raw-in", "--size",  "48x32", "--format",
                                  "bgr24",    "--rgb24", "-q"};
    // The .bgr file is written headerless; the .mkv goes through the container and is decoded
    // below.
    if (std::string(out) == "out.bgr") args.push_back("--raw");
    args.insert(args.end(), {dir / "in.bgr", dir / out, script});
    RunResult r = Tinct(args);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  EXPECT_EQ(ReadFile(dir / "out.bgr"), expected);
  EXPECT_EQ(DecodeRaw(dir / "out.mkv", "bgr24"), expected);
}

TEST(Lossless, ChainEqualsItsCallsInTurn) {
  TempDir dir;
  const Bytes src = PatternFrames(kW, kH, 4, kFrames, 3);
  WriteFile(dir / "in.bgra", src);
  // No --format here: the frames are read in the default layout of 4 bytes per pixel.
  const std::vector<std::string> raw{"--raw-in", "--size", "48x32", "--raw", "-q"};
  auto run = [&](const std::string& in, const std::string& out, const std::string& script) {
    std::vector<std::string> args = raw;
    args.insert(args.end(), {in, out, script});
    RunResult r = Tinct(args);
    // ASSERT only leaves the lambda, not the test, so the later steps still run after a failure.
    ASSERT_EQ(r.status, 0) << r.err;
  };
  run(dir / "in.bgra", dir / "chain.bgra",
      "Tinctivo(sat=0.5).Tinctessa(bright=10, cont=1.1).Tinctora(hue=-30)");
  // Each step's output file is the next one's input, in the order the chain names its calls.
  run(dir / "in.bgra", dir / "1.bgra", "Tinctivo(sat=0.5)");
  run(dir / "1.bgra", dir / "2.bgra", "Tinctessa(bright=10, cont=1.1)");
  run(dir / "2.bgra", dir / "3.bgra", "Tinctora(hue=-30)");
  const Bytes chained = ReadFile(dir / "chain.bgra");
  EXPECT_EQ(chained, ReadFile(dir / "3.bgra"));
  // The steps and the chain could share the same mistake, so the chain is also checked against the
  // plugin without tinct.
  const Bytes direct =
      ApplyDirect({{"Tinctivo", {}, {{"sat", AVSValue(0.5f)}}},
                   {"Tinctessa", {}, {{"bright", AVSValue(10)}, {"cont", AVSValue(1.1f)}}},
                   {"Tinctora", {}, {{"hue", AVSValue(-30)}}}},
                  src, kW, kH, 4, kFrames);
  EXPECT_EQ(chained, direct);
}

// The plugin's vector paths against its scalar one, through --simd: widths with vector tails,
// both pixel formats, each function. "auto" and no option both mean the best level the CPU
// has, unless TINCT_SIMD is set for the whole run (no option then inherits it).
TEST(Lossless, SimdScalarGivesTheSameBytes) {
  TempDir dir;
  // 67 pixels are 268 bytes at 4 per pixel and 201 at 3. Neither is a multiple of 32, so 12 or 9
  // bytes remain after the last full 32-byte vector.
  constexpr int kWide = 67, kTall = 9;
  for (int step : {4, 3}) {
    const Bytes src = PatternFrames(kWide, kTall, step, 2, 21);
    WriteFile(dir / "in.raw", src);
    for (const Case& c : kCases) {
      auto run = [&](std::vector<std::string> simd) {
        std::vector<std::string> args{"--raw-in", "--size", "67x9", "--raw", "-q"};
        if (step == 3) args.insert(args.end(), {"--format", "bgr24", "--rgb24"});
        args.insert(args.end(), simd.begin(), simd.end());
        args.insert(args.end(), {dir / "in.raw", dir / "out.raw", c.script});
        RunResult r = Tinct(args);
        // Has to be EXPECT: ASSERT returns without a value, which a lambda returning bytes does
        // not allow.
        EXPECT_EQ(r.status, 0) << r.err;
        return ReadFile(dir / "out.raw");
      };
      // The scalar result is first tied to ApplyDirect and then serves as the reference for the
      // other levels.
      const Bytes scalar = run({"--simd", "scalar"});
      EXPECT_EQ(scalar, ApplyDirect({c.call}, src, kWide, kTall, step, 2))
          << c.script << ", step " << step;
      EXPECT_EQ(run({"--simd", "auto"}), scalar) << c.script << ", step " << step;
      EXPECT_EQ(run({}), scalar) << c.script << ", step " << step;
    }
  }
}

TEST(Lossless, StdoutIsNutThatFfmpegReads) {
  TempDir dir;
  const Bytes src = PatternFrames(kW, kH, 4, kFrames, 5);
  WriteFile(dir / "in.bgra", src);
  // The last two arguments are the files for stdin, here none, and stdout.
  RunResult r =
      Tinct({"--raw-in", "--size", "48x32", "-q", dir / "in.bgra", "-", "Tinctivo(hue=90)"}, "",
            dir / "out.nut");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(DecodeRaw(dir / "out.nut", "bgra"),
            ApplyDirect({{"Tinctivo", {}, {{"hue", AVSValue(90)}}}}, src, kW, kH, 4, kFrames));
  // Raw frames come in on stdin too.
  r = Tinct({"--size", "48x32", "--raw", "-q", "-", dir / "out.bgra", "Tinctivo(hue=90)"},
            dir / "in.bgra");
  ASSERT_EQ(r.status, 0) << r.err;
  // out.nut already matched the direct result, so equality with it proves the frames read from
  // stdin as well.
  EXPECT_EQ(DecodeRaw(dir / "out.nut", "bgra"), ReadFile(dir / "out.bgra"));
}

}  // namespace
}  // namespace tinct::clitest
