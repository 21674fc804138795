// Resources the system refuses: a thread that cannot be started, a stack too small for a long
// chain, memory running out while a long chain is built. Either the run succeeds with the right
// frames, or it ends with one line, a non-zero exit and nothing left beside the output.
#include <gtest/gtest.h>

#include <cstdlib>

#include "harness.h"

namespace tinct::clitest {
namespace {

// tinct with pthread_create refused after `allowed` threads.
RunResult WithThreads(int allowed, const std::vector<std::string>& args) {
  std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  std::vector<std::string> all{
      "LD_PRELOAD=" + std::string(REFUSE_THREADS),
      "TINCT_TEST_THREADS=" + std::to_string(allowed),
      "ASAN_OPTIONS=" + asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0",
      TINCT_EXE,
      "--plugin",
      TINCT_PLUGIN_FILE};
  all.insert(all.end(), args.begin(), args.end());
  return Run("/usr/bin/env", all);
}

// tinct under `limits` (ulimit options), through the shell.
RunResult Limited(const std::string& limits, const std::vector<std::string>& args) {
  std::vector<std::string> all{"-c", limits + " && exec \"$0\" \"$@\"", TINCT_EXE, "--plugin",
                               TINCT_PLUGIN_FILE};
  all.insert(all.end(), args.begin(), args.end());
  return Run("/bin/sh", all);
}

// Short calls: the stack limit bounds the command line too.
std::string Chain(int calls, const std::string& call) {
  std::string s;
  for (int i = 0; i < calls; ++i) s += (i ? "." : "") + call;
  return s;
}

struct ThreadCase {
  const char* what;
  const char* threads;  // -t
  const char* output;   // o.nut: video, o.bmp: one picture in bands
  int allowed;          // threads the system grants
  bool succeeds;        // else "cannot start a thread"
};

// Raw frames in, .nut or .bmp out: FFmpeg starts no threads of its own, so every one counted is
// tinct's.
const ThreadCase kThreads[] = {
    {"no reader", "1", "o.nut", 0, false},
    {"reader but no worker", "1", "o.nut", 1, false},
    {"reader and one of four workers", "4", "o.nut", 2, true},
    {"reader and three of four workers", "4", "o.nut", 4, true},
    {"no band worker", "1", "o.bmp", 0, false},
    {"one of four band workers", "4", "o.bmp", 1, true},
};

class RefusedThreads : public ::testing::TestWithParam<ThreadCase> {};

TEST_P(RefusedThreads, FewerWorkersOrOneLineError) {
  const ThreadCase& c = GetParam();
  TempDir dir;
  const int w = 64, h = 48, frames = 6;
  const Bytes pattern = PatternFrames(w, h, 4, frames, 3);
  WriteFile(dir / "in.raw", pattern);
  const std::vector<std::string> before = dir.Entries();
  const RunResult r =
      WithThreads(c.allowed, {"-q", "-t", c.threads, "--raw-in", "--size", "64x48", dir / "in.raw",
                              dir / c.output, "Tinctora(hue=40, sat=1.3)"});
  if (!c.succeeds) {
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "tinct: cannot start a thread: Resource temporarily unavailable\n");
    EXPECT_EQ(dir.Entries(), before);
    EXPECT_EQ(ReadFile(dir / "in.raw"), pattern);
    return;
  }
  ASSERT_EQ(r.status, 0) << r.err;
  const bool still = std::string(c.output) == "o.bmp";
  const Bytes expected =
      ApplyDirect({{"Tinctora", {AVSValue(40), AVSValue(1.3)}, {}}},
                  still ? Bytes(pattern.begin(), pattern.begin() + w * h * 4) : pattern, w, h, 4,
                  still ? 1 : frames);
  const Bytes out = DecodeRaw(dir / c.output, "bgra");
  ASSERT_EQ(out.size(), expected.size());
  // The picture format keeps no alpha: compare colour bytes.
  for (size_t i = 0; i < out.size(); ++i) {
    if (i % 4 != 3) {
      ASSERT_EQ(out[i], expected[i]) << "byte " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedThreads, ::testing::ValuesIn(kThreads),
                         [](const ::testing::TestParamInfo<ThreadCase>& info) {
                           std::string n;
                           for (const char* p = info.param.what; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

// Each call asks the one before it for its frame from inside its own GetFrame: the serving
// threads' stacks follow the chain, not the stack limit, and the chain is released call by call.
TEST(ChainLimits, SmallStack) {
  TempDir dir;
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24", "-frames:v", "1", dir / "in.png"});
  const std::string chain = Chain(1000, "Tinctora(1)");
  const RunResult small =
      Limited("ulimit -s 64", {"-q", "-t", "2", dir / "in.png", dir / "small.png", chain});
  ASSERT_EQ(small.status, 0) << small.err;
  const RunResult usual = Tinct({"-q", "-t", "2", dir / "in.png", dir / "usual.png", chain});
  ASSERT_EQ(usual.status, 0) << usual.err;
  EXPECT_EQ(DecodeRaw(dir / "small.png", "bgra"), DecodeRaw(dir / "usual.png", "bgra"));
}

// Memory runs out part way through building the chain (each instance holds its tables), on a
// stack that cannot hold a recursive release of what was built.
TEST(ChainLimits, MemoryRunsOutWhileBuilt) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
  TempDir dir;
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24", "-frames:v", "1", dir / "in.png"});
  const std::vector<std::string> before = dir.Entries();
  const RunResult r = Limited("ulimit -s 64 && ulimit -v 1200000",
                              {"-q", dir / "in.png", dir / "out.png", Chain(4000, "Tinctora")});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find(": Tinctora: not enough memory for a filter instance\n"), std::string::npos)
      << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(dir.Entries(), before);
}

}  // namespace
}  // namespace tinct::clitest

namespace tinct::clitest {
namespace {

struct MemoryCase {
  const char* limitKb;
  const char* threads;
  const char* output;
};

// Large frames under an address-space limit: whichever allocation is refused first (the
// source's, a frame's, the encoder's), the run ends with one line saying memory ran out.
const MemoryCase kMemory[] = {
    {"600000", "1", "o.mkv"}, {"600000", "4", "o.mkv"},  {"600000", "1", "o.png"},
    {"600000", "4", "o.png"}, {"1200000", "1", "o.mkv"}, {"1200000", "4", "o.mkv"},
};

class MemoryLimit : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(MemoryLimit, OneLineSaysMemoryNothingLeft) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
  const MemoryCase& c = GetParam();
  TempDir dir;
  const RunResult r =
      Limited(std::string("ulimit -v ") + c.limitKb,
              {"-q", "-t", c.threads, "lavfi:color=size=6000x6000:rate=25:duration=1",
               dir / c.output, "Tinctora"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.err.rfind("tinct: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("memory"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("corrupt"), std::string::npos) << r.err;
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoryLimit, ::testing::ValuesIn(kMemory),
                         [](const ::testing::TestParamInfo<MemoryCase>& info) {
                           std::string n = std::string(info.param.limitKb) + "kB_" +
                                           info.param.threads + "_threads_" + info.param.output;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

}  // namespace
}  // namespace tinct::clitest
