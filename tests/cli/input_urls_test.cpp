// Inputs are opened as FFmpeg opens them: a name that starts with one of FFmpeg's protocols is
// that protocol's URL (file:, async:, cache:, concat:, subfile, pipe:N), giving the frames the
// plain name gives, and a name with a colon that names no protocol is a file. Members of an
// image sequence that are no regular file (a FIFO, a socket, a device, a folder) are refused
// by name before anything is read, never waited on; a FIFO that is the input itself is read
// as the stream it is. Every run here has a time limit: a wait fails the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "bounded_run.h"
#include "harness.h"

namespace tinct::clitest {
namespace {

// tinct with the build's plugin, run in `dir`.
BoundedResult TinctIn(const TempDir& dir, const std::vector<std::string>& args,
                      const std::string& fd3 = "") {
  std::vector<std::string> all{"--plugin", TINCT_PLUGIN_FILE};
  all.insert(all.end(), args.begin(), args.end());
  BoundedOptions options;
  options.workDir = dir.path();
  options.fd3 = fd3;
  return RunBounded(TINCT_EXE, all, options);
}

// c.mkv and d.mkv (3 frames each, different pictures), a:b.mkv a copy of c.mkv, and
// s/img_001.png .. s/img_005.png.
void MakeInputs(const TempDir& dir) {
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24:rate=25", "-frames:v", "3", "-c:v", "ffv1",
          dir / "c.mkv"});
  Ffmpeg({"-f", "lavfi", "-i", "smptebars=size=32x24:rate=25", "-frames:v", "3", "-c:v", "ffv1",
          dir / "d.mkv"});
  WriteFile(dir / "a:b.mkv", ReadFile(dir / "c.mkv"));
  mkdir((dir / "s").c_str(), 0755);
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24", "-frames:v", "5", "-start_number", "1",
          dir / "s/img_%03d.png"});
}

// The frames tinct makes of `input` (run in `dir`), as BGRA; empty when the run fails.
Bytes Graded(const TempDir& dir, const std::string& input, const std::string& fd3 = "") {
  const BoundedResult r = TinctIn(dir, {"-q", input, "o.nut", "Tinctora(hue=40)"}, fd3);
  EXPECT_FALSE(r.timedOut) << input;
  EXPECT_EQ(r.status, 0) << input << ": " << r.err;
  if (r.status != 0) return {};
  const Bytes frames = DecodeRaw(dir / "o.nut", "bgra");
  unlink((dir / "o.nut").c_str());
  return frames;
}

struct UrlCase {
  const char* what;
  const char* input;  // "@" the folder's absolute path
  const char* plain;  // the plain names giving the same frames, '|' between several
  bool fd3 = false;   // c.mkv open as descriptor 3
};

const UrlCase kUrls[] = {
    {"file protocol", "file:c.mkv", "c.mkv"},
    {"file protocol with an absolute path", "file:@/c.mkv", "c.mkv"},
    {"async", "async:c.mkv", "c.mkv"},
    {"cache", "cache:c.mkv", "c.mkv"},
    {"async over the file protocol", "async:file:c.mkv", "c.mkv"},
    {"concat of one file", "concat:c.mkv", "c.mkv"},
    {"concat of two files", "concat:c.mkv|d.mkv", "c.mkv|d.mkv"},
    {"subfile of the whole file", "subfile,,start,0,end,0,,:c.mkv", "c.mkv"},
    {"pipe on descriptor 3", "pipe:3", "c.mkv", true},
    {"colon in a name that is no protocol", "a:b.mkv", "c.mkv"},
    {"colon name from the dot folder", "./a:b.mkv", "c.mkv"},
    {"colon name through the file protocol", "file:a:b.mkv", "c.mkv"},
    {"sequence through the file protocol", "file:s/img_%03d.png", "s/img_%03d.png"},
};

class InputUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(InputUrl, OpensAsFFmpegDoesWithThePlainNamesFrames) {
  const UrlCase& c = GetParam();
  TempDir dir;
  MakeInputs(dir);
  Bytes want;
  const std::string plain = c.plain;
  for (size_t start = 0; start <= plain.size();) {
    const size_t bar = std::min(plain.find('|', start), plain.size());
    const Bytes part = Graded(dir, plain.substr(start, bar - start));
    want.insert(want.end(), part.begin(), part.end());
    start = bar + 1;
  }
  ASSERT_FALSE(want.empty());
  const Bytes got = Graded(dir, Replace(c.input, "@", dir.path()), c.fd3 ? dir / "c.mkv" : "");
  EXPECT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want);
}

INSTANTIATE_TEST_SUITE_P(Spellings, InputUrl, ::testing::ValuesIn(kUrls),
                         [](const ::testing::TestParamInfo<UrlCase>& info) {
                           return CaseName(info.param.what);
                         });

// A descriptor's file is known by identity like any other (the other spellings are in
// input_identity_test).
TEST(InputUrlIdentity, PipeOnADescriptorOfTheOutputIsRefused) {
  TempDir dir;
  MakeInputs(dir);
  const auto before = Snapshot(dir.path());
  const BoundedResult r = TinctIn(dir, {"-q", "pipe:3", "c.mkv", "Tinctora"}, dir / "c.mkv");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err,
            "tinct: refusing to overwrite the input 'pipe:3' ('c.mkv' is one of its files)\n");
  EXPECT_EQ(Snapshot(dir.path()), before);
}

enum class Member { kFifo, kSocket, kFolder, kCharDevice, kBlockDevice };

struct MemberCase {
  const char* what;
  Member member;
  const char* reason;
};

const MemberCase kMembers[] = {
    {"FIFO", Member::kFifo, "it is a FIFO (a named pipe)"},
    {"socket", Member::kSocket, "it is a socket"},
    {"folder", Member::kFolder, "it is a folder"},
    {"link to a character device", Member::kCharDevice, "it is a character device"},
    {"block device", Member::kBlockDevice, "it is a block device"},
};

// Puts the member at `path`; false (with the reason in `why`) when this machine cannot.
bool MakeMember(Member m, const std::string& path, std::string* why) {
  unlink(path.c_str());
  switch (m) {
    case Member::kFifo:
      return mkfifo(path.c_str(), 0644) == 0;
    case Member::kSocket: {
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      if (fd < 0 || path.size() >= sizeof addr.sun_path) return false;
      std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
      const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
      close(fd);  // the socket's file stays
      return bound;
    }
    case Member::kFolder:
      return mkdir(path.c_str(), 0755) == 0;
    case Member::kCharDevice:
      return symlink("/dev/null", path.c_str()) == 0;
    case Member::kBlockDevice:
      // Any block device number will do: the member is refused before it is opened.
      if (mknod(path.c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0) return true;
      *why = std::string("cannot make a block device here: ") + std::strerror(errno);
      return false;
  }
  return false;
}

class SequenceMember
    : public ::testing::TestWithParam<std::tuple<MemberCase, const char* /* spelling */>> {};

TEST_P(SequenceMember, RefusedByNameBeforeAnyReading) {
  const MemberCase& c = std::get<0>(GetParam());
  const std::string spelling = std::get<1>(GetParam());
  TempDir dir;
  mkdir((dir / "s").c_str(), 0755);
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24", "-frames:v", "5", "-start_number", "1",
          dir / "s/img_%03d.png"});
  std::string why;
  if (!MakeMember(c.member, dir / "s/img_003.png", &why)) {
    if (!why.empty()) {
      GTEST_SKIP() << why;
    }
    FAIL() << "cannot make the member: " << std::strerror(errno);
  }
  const std::vector<std::string> before = dir.Entries();
  for (const char* threads : {"1", "4"}) {
    const BoundedResult r = TinctIn(dir, {"-q", "-t", threads, spelling, "o.mkv", "Tinctora"});
    ASSERT_FALSE(r.timedOut) << "tinct waited on the member";
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "tinct: input '" + spelling +
                         "': frame file 's/img_003.png' cannot be read: " + c.reason + "\n");
    EXPECT_EQ(dir.Entries(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SequenceMember,
    ::testing::Combine(::testing::ValuesIn(kMembers),
                       ::testing::Values("s/img_%03d.png", "file:s/img_%03d.png")),
    [](const ::testing::TestParamInfo<std::tuple<MemberCase, const char*>>& info) {
      return CaseName(std::get<0>(info.param).what) +
             (std::string(std::get<1>(info.param)).rfind("file:", 0) == 0 ? "_through_file"
                                                                          : "_plain");
    });

// Writes `bytes` into the FIFO at `path` once a reader has it open; gives up after `seconds`.
void FeedFifo(const std::string& path, const Bytes& bytes, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int fd = -1;
  while ((fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
    if (errno != ENXIO || std::chrono::steady_clock::now() > deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
}

TEST(FifoInput, TheInputItselfIsReadAsAStream) {
  TempDir dir;
  MakeInputs(dir);
  const Bytes want = Graded(dir, "c.mkv");
  ASSERT_FALSE(want.empty());
  ASSERT_EQ(mkfifo((dir / "f.mkv").c_str(), 0644), 0);
  // A reader that ends early must not take the test down with SIGPIPE.
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  std::thread writer(FeedFifo, dir / "f.mkv", ReadFile(dir / "c.mkv"), 30.0);
  const Bytes got = Graded(dir, "f.mkv");
  writer.join();
  sigaction(SIGPIPE, &old, nullptr);
  EXPECT_TRUE(got == want);
}

}  // namespace
}  // namespace tinct::clitest
