// Signals, the file-size limit and a full filesystem end a run with the documented status,
// one line on stderr and nothing left beside the output: no temporary file or folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "harness.h"

namespace tinct::clitest {
namespace {

std::string Text(const std::string& path) {
  const Bytes b = ReadFile(path);
  unlink(path.c_str());
  return std::string(b.begin(), b.end());
}

struct SignalCase {
  const char* what;
  const char* output;
  std::vector<int> signals;   // sent in turn
  int gapMs;                  // between them
  std::vector<int> statuses;  // any of these
  bool fault = false;         // a sanitizer reports it at length
};

// The status a fault ends with: the default action's, or AddressSanitizer's own exit after
// its report when tinct is built with it (its handler is the one a fault is passed on to).
#ifdef __SANITIZE_ADDRESS__
constexpr int FaultStatus(int) { return 1; }
#else
constexpr int FaultStatus(int sig) { return 128 + sig; }
#endif

const SignalCase kSignals[] = {
    {"SIGINT", "e.mkv", {SIGINT}, 0, {130}},
    {"SIGTERM", "e.mkv", {SIGTERM}, 0, {143}},
    {"SIGHUP", "e.mkv", {SIGHUP}, 0, {129}},
    {"SIGTERM during a sequence", "e_%04d.png", {SIGTERM}, 0, {143}},
    // The second signal removes the temporary folder and its pictures at once.
    {"second Ctrl-C during a sequence", "e_%04d.png", {SIGINT, SIGINT}, 2, {130}},
    {"SIGINT then SIGTERM during a sequence", "e_%04d.png", {SIGINT, SIGTERM}, 0, {130, 143}},
    {"second signal during video", "e.mkv", {SIGHUP, SIGTERM}, 0, {129, 143}},
    // Every other signal whose default action ends the process.
    {"SIGQUIT", "e.mkv", {SIGQUIT}, 0, {131}},
    {"SIGUSR1", "e.mkv", {SIGUSR1}, 0, {138}},
    {"SIGUSR2 during a sequence", "e_%04d.png", {SIGUSR2}, 0, {140}},
    {"SIGALRM", "e.mkv", {SIGALRM}, 0, {142}},
    {"SIGXCPU", "e.mkv", {SIGXCPU}, 0, {152}},
    {"SIGVTALRM", "e.mkv", {SIGVTALRM}, 0, {154}},
    {"SIGPROF", "e.mkv", {SIGPROF}, 0, {155}},
    {"SIGPWR", "e.mkv", {SIGPWR}, 0, {158}},
    {"a realtime signal", "e.mkv", {SIGRTMIN + 3}, 0, {128 + SIGRTMIN + 3}},
    {"SIGQUIT twice during a sequence", "e_%04d.png", {SIGQUIT, SIGQUIT}, 2, {131}},
    // Faults die as they would, after the temporary output is removed.
    {"SIGSEGV", "e.mkv", {SIGSEGV}, 0, {FaultStatus(SIGSEGV)}, true},
    {"SIGABRT during a sequence", "e_%04d.png", {SIGABRT}, 0, {134}},
    {"SIGBUS", "e.mkv", {SIGBUS}, 0, {FaultStatus(SIGBUS)}, true},
};

class Signals : public ::testing::TestWithParam<SignalCase> {};

TEST_P(Signals, ExitStatusAndNothingLeft) {
  const SignalCase& c = GetParam();
  TempDir dir;
  SpawnOptions options;
  options.stderrPath = dir.path() + ".err";
  const pid_t pid = SpawnTinct(
      {"-q", "lavfi:testsrc2=size=320x240:rate=25", dir / c.output, "Tinctora(hue=10)"}, options);
  ASSERT_TRUE(WaitForEntry(dir, "."));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // frames are being written
  for (size_t i = 0; i < c.signals.size(); ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(c.gapMs));
    kill(pid, c.signals[i]);
  }
  const Finished f = WaitFor(pid);
  const std::string err = Text(options.stderrPath);
  EXPECT_NE(std::find(c.statuses.begin(), c.statuses.end(), f.status), c.statuses.end())
      << f.status << " " << err;
  if (!c.fault) {
    EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Each, Signals, ::testing::ValuesIn(kSignals),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                           std::string n;
                           for (const char* p = info.param.what; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

// Raw frames on a pipe that delivers two frames and then nothing: the reader is blocked in
// read() when the signal comes, on whichever thread it lands.
TEST(Signals, StalledStdinStillEndsAtOnce) {
  TempDir dir;
  const std::string fifo = dir.path() + ".fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::thread writer([&] {
    int fd = open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    const Bytes frames = PatternFrames(8, 8, 4, 2, 5);
    EXPECT_EQ(write(fd, frames.data(), frames.size()), static_cast<ssize_t>(frames.size()));
    std::unique_lock<std::mutex> lock(m);
    cv.wait_for(lock, std::chrono::seconds(8), [&] { return done; });  // a stall, not forever
    close(fd);
  });
  SpawnOptions options;
  options.stdinPath = fifo;
  options.stderrPath = dir.path() + ".err";
  const pid_t pid =
      SpawnTinct({"-q", "-t", "4", "--size", "8x8", "-", dir / "o.mkv", "Tinctora"}, options);
  ASSERT_TRUE(WaitForEntry(dir, ".o.mkv.tinct-"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(pid, SIGTERM);
  const Finished f = WaitFor(pid);
  {
    std::lock_guard<std::mutex> lock(m);
    done = true;
  }
  cv.notify_all();
  writer.join();
  unlink(fifo.c_str());
  const std::string err = Text(options.stderrPath);
  EXPECT_EQ(f.status, 143) << err;
  EXPECT_LT(f.seconds, 3.0);
  EXPECT_EQ(err, "tinct: interrupted\n");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

struct LimitCase {
  const char* what;
  const char* output;
  long long fileSizeLimit;
};

const LimitCase kLimits[] = {
    {"video past the file size limit", "o.mkv", 200000},
    {"picture past the file size limit", "o.png", 20000},
    {"sequence past the file size limit", "o_%03d.png", 20000},
};

class FileSizeLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(FileSizeLimit, WriteFailsWithOneLineAndNothingLeft) {
  const LimitCase& c = GetParam();
  TempDir dir;
  SpawnOptions options;
  options.stderrPath = dir.path() + ".err";
  options.fileSizeLimit = c.fileSizeLimit;
  const Finished f = WaitFor(SpawnTinct(
      {"-q", "lavfi:testsrc2=size=640x480:duration=2", dir / c.output, "Tinctora"}, options));
  const std::string err = Text(options.stderrPath);
  EXPECT_EQ(f.status, 1) << err;
  EXPECT_NE(err.find("File too large"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Each, FileSizeLimit, ::testing::ValuesIn(kLimits),
                         [](const ::testing::TestParamInfo<LimitCase>& info) {
                           return std::string(info.param.output[2] == '%' ? "Sequence"
                                                                          : info.param.output + 2);
                         });

// A small tmpfs, where this machine lets the tests mount one.
TEST(FullDisk, WriteFailsWithOneLineAndNothingLeft) {
  TempDir dir;
  const std::string mnt = dir / "mnt";
  mkdir(mnt.c_str(), 0755);
  if (mount("tinct-test", mnt.c_str(), "tmpfs", 0, "size=32k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (needs root and mount rights): "
                 << std::strerror(errno);
  for (const char* out : {"o.mkv", "o.png", "o_%03d.png"}) {
    RunResult r =
        Tinct({"-q", "lavfi:testsrc2=size=640x480:duration=2", mnt + "/" + out, "Tinctora"});
    EXPECT_EQ(r.status, 1) << out << ": " << r.err;
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << out << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(clitest::Run("/bin/ls", {"-A", mnt}).out, "") << out;
  }
  umount(mnt.c_str());
}

}  // namespace
}  // namespace tinct::clitest
