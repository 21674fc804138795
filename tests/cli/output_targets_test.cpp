// What an OUTPUT name leads to decides how it is written: a regular file (or nothing yet) is
// replaced by a renamed temporary, keeping its permissions and any link that leads to it; a FIFO
// or a character device is written into as it is; a descriptor's name (/proc/self/fd/N, pipe:N)
// is written as stdout is for "-"; a socket, a block device or a folder is refused; a protocol
// prefix means what it means for an input. Nodes are made with mknod and mkfifo in the test's
// own folder, never in /dev.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "bounded_run.h"
#include "harness.h"

namespace tinct::clitest {
namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kFrameBytes = 32 * 24 * 4;  // one BGRA frame of the inputs
const std::string kNut = "nut/multimedia container";
const std::string kMatroska = "\x1A\x45\xDF\xA3";
const std::string kPng = "\x89PNG";

// in.png (one frame) and in.mkv (three), 32x24, made once for the tests of this file that run
// in one process, and removed when it ends.
std::string InputPath(const std::string& name) {
  static const std::unique_ptr<TempDir> dir = [] {
    auto d = std::make_unique<TempDir>("cli-targets");
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24", "-frames:v", "1", *d / "in.png"});
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24", "-frames:v", "3", "-c:v", "ffv1",
            *d / "in.mkv"});
    return d;
  }();
  return *dir / name;
}

// "@in.png" is an input of the suite; anything else is passed as it is.
std::vector<std::string> Args(const std::vector<std::string>& args) {
  std::vector<std::string> out{"-q"};
  for (const std::string& a : args) out.push_back(a[0] == '@' ? InputPath(a.substr(1)) : a);
  return out;
}

// tinct run in `workDir` with stdout a pipe, read to its end; killed after 30 s.
struct PipedRun {
  int status = -1;
  bool timedOut = false;
  std::string out, err;
};
PipedRun RunPiped(const std::vector<std::string>& args, const std::string& workDir) {
  std::vector<std::string> all{TINCT_EXE, "--plugin", TINCT_PLUGIN_FILE};
  for (const std::string& a : Args(args)) all.push_back(a);
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string errPath = workDir + ".err";
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || err < 0 || dup2(in, 0) < 0 || dup2(fds[1], 1) < 0 || dup2(err, 2) < 0 ||
        chdir(workDir.c_str()) != 0)
      _exit(126);
    close(in);
    close(err);  // descriptors 0, 1 and 2 only
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  PipedRun r;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  for (char buf[65536];;) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      r.out.append(buf, static_cast<size_t>(n));
    }
    if (Clock::now() > deadline) {
      r.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
  }
  close(fds[0]);
  int raw = 0;
  waitpid(pid, &raw, 0);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  const Bytes err = ReadFile(errPath);
  r.err.assign(err.begin(), err.end());
  unlink(errPath.c_str());
  return r;
}

// Reads a FIFO on a thread until its writer closes it, or until `Stop` once the writer is
// known to be gone: opened without waiting, so that a FIFO replaced by a file (which no writer
// will ever open) cannot hang the test.
class FifoReader {
 public:
  explicit FifoReader(const std::string& path)
      : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)), thread_([this] { Read(); }) {}
  ~FifoReader() { Stop(); }
  bool Opened() const { return fd_ >= 0; }
  std::string Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_), fd_ = -1;
    return bytes_;
  }

 private:
  void Read() {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    bool written = false;
    for (char buf[65536]; fd_ >= 0 && Clock::now() < deadline;) {
      pollfd p{fd_, POLLIN, 0};
      poll(&p, 1, 20);
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n > 0) {
        bytes_.append(buf, static_cast<size_t>(n));
        written = true;
      } else if (n == 0 && (written || stop_)) {
        return;  // the writer closed it, or there is none
      } else if (n == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // no writer yet
      }
    }
  }
  int fd_;
  std::atomic<bool> stop_{false};
  std::string bytes_;
  std::thread thread_;
};

enum class Node { kCharDevice, kFifo };

// A node of `kind` at `path`; false with `why` when the system does not let the test make it.
bool MakeNode(Node kind, const std::string& path, std::string* why) {
  const int r = kind == Node::kFifo ? mkfifo(path.c_str(), 0644)
                                    : mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3));
  if (r != 0) *why = std::string("cannot make the node here: ") + std::strerror(errno);
  return r == 0;
}

struct StreamCase {
  const char* what;
  Node node;
  const char* name;
  std::vector<std::string> args;  // INPUT and SCRIPT around the node's name ("" in between)
  int status;
  std::string expect = "";  // FIFO: what the reader gets ("3072": its size), else in stderr
};

const StreamCase kStreams[] = {
    // As the same device as /dev/null: the usual way to time a run and keep nothing.
    {"device, raw frames", Node::kCharDevice, "nulldev", {"-R", "@in.png", "", "Tinctora"}, 0},
    {"device without an extension, NUT as for -",
     Node::kCharDevice,
     "nulldev",
     {"@in.mkv", "", "Tinctora"},
     0},
    {"device named mkv", Node::kCharDevice, "null.mkv", {"@in.mkv", "", "Tinctora"}, 0},
    {"device named mp4, which cannot be streamed",
     Node::kCharDevice,
     "null.mp4",
     {"@in.mkv", "", "Tinctora"},
     2,
     "'null.mp4' is not a regular file, and .mp4 cannot be written as a stream"},
    {"FIFO, raw frames", Node::kFifo, "ofifo", {"-R", "@in.png", "", "Tinctora"}, 0, "3072"},
    {"FIFO without an extension, NUT as for -",
     Node::kFifo,
     "ofifo",
     {"@in.mkv", "", "Tinctora"},
     0,
     kNut},
    {"FIFO named mkv", Node::kFifo, "o.mkv", {"@in.mkv", "", "Tinctora"}, 0, kMatroska},
    {"FIFO named png", Node::kFifo, "o.png", {"@in.png", "", "Tinctora"}, 0, kPng},
    {"FIFO named mov", Node::kFifo, "o.mov", {"@in.mkv", "", "Tinctora"}, 2, ""},
};

class StreamOutput : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamOutput, IsWrittenIntoAndStaysWhatItWas) {
  const StreamCase& c = GetParam();
  TempDir dir;
  const std::string node = dir / c.name;
  std::string why;
  if (!MakeNode(c.node, node, &why)) GTEST_SKIP() << why;
  struct stat before;
  ASSERT_EQ(lstat(node.c_str(), &before), 0);
  std::vector<std::string> args = c.args;
  for (std::string& a : args)
    if (a.empty()) a = c.name;
  BoundedOptions options;
  options.workDir = dir.path();
  options.seconds = 30;
  std::unique_ptr<FifoReader> reader;
  if (c.node == Node::kFifo) {
    reader = std::make_unique<FifoReader>(node);
    ASSERT_TRUE(reader->Opened());
  }
  std::vector<std::string> all{"--plugin", TINCT_PLUGIN_FILE};
  for (const std::string& a : Args(args)) all.push_back(a);
  const BoundedResult r = RunBounded(TINCT_EXE, all, options);
  const std::string read = reader ? reader->Stop() : "";
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, c.status) << r.err;
  if (c.status != 0) {
    EXPECT_NE(r.err.find(c.expect), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  } else if (c.node == Node::kFifo) {
    if (c.expect == "3072") {
      EXPECT_EQ(read.size(), kFrameBytes);
    } else {
      EXPECT_EQ(read.substr(0, c.expect.size()), c.expect) << read.size() << " bytes";
    }
  }
  struct stat after;
  ASSERT_EQ(lstat(node.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);  // still the FIFO or device, not a regular file
  EXPECT_EQ(after.st_rdev, before.st_rdev);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{c.name});  // no temporary left beside it
}

INSTANTIATE_TEST_SUITE_P(Nodes, StreamOutput, ::testing::ValuesIn(kStreams),
                         [](const ::testing::TestParamInfo<StreamCase>& info) {
                           return CaseName(info.param.what);
                         });

// What is neither a file nor a stream is refused with its name, and stays as it was.
enum class Refused { kSocket, kBlockDevice, kFolder, kFifoInSequence, kLinkInSequence };
struct RefusedCase {
  const char* what;
  Refused kind;
  const char* output;
  const char* message;
};

const RefusedCase kRefused[] = {
    {"socket", Refused::kSocket, "sock", "output 'sock' is a socket"},
    {"block device", Refused::kBlockDevice, "blockdev", "output 'blockdev' is a block device"},
    {"folder", Refused::kFolder, "out.nut", "output 'out.nut' is a folder"},
    // A sequence replaces each of its files whole; a FIFO or a link among them is not a file.
    {"FIFO among a sequence's files", Refused::kFifoInSequence, "q_%03d.png",
     "q_002.png': it is not a regular file"},
    {"link among a sequence's files", Refused::kLinkInSequence, "q_%03d.png",
     "q_002.png': it is a link"},
};

class RefusedOutput : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedOutput, WithItsNameAndNothingChanges) {
  const RefusedCase& c = GetParam();
  TempDir dir;
  std::string why;
  switch (c.kind) {
    case Refused::kSocket: {
      const int s = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      const std::string path = dir / c.output;
      ASSERT_LT(path.size(), sizeof a.sun_path);
      std::strcpy(a.sun_path, path.c_str());
      ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
      close(s);
      break;
    }
    case Refused::kBlockDevice:
      // Never opened: the node only has to be there.
      if (mknod((dir / c.output).c_str(), S_IFBLK | 0600, makedev(7, 200)) != 0)
        GTEST_SKIP() << "cannot make a block device node here: " << std::strerror(errno);
      break;
    case Refused::kFolder:
      ASSERT_EQ(mkdir((dir / c.output).c_str(), 0755), 0);
      break;
    case Refused::kFifoInSequence:
      ASSERT_EQ(mkfifo((dir / "q_002.png").c_str(), 0644), 0);
      break;
    case Refused::kLinkInSequence:
      WriteFile(dir / "kept.png", Bytes{'o', 'l', 'd'});
      ASSERT_EQ(symlink("kept.png", (dir / "q_002.png").c_str()), 0);
      break;
  }
  // Entries, not contents: opening a FIFO or a socket to read it would not return.
  const std::vector<std::string> before = dir.Entries();
  struct stat st;
  const std::string looked =
      c.kind == Refused::kFifoInSequence || c.kind == Refused::kLinkInSequence ? dir / "q_002.png"
                                                                               : dir / c.output;
  ASSERT_EQ(lstat(looked.c_str(), &st), 0);
  BoundedOptions options;
  options.workDir = dir.path();
  const BoundedResult r = RunBounded(
      TINCT_EXE, {"--plugin", TINCT_PLUGIN_FILE, "-q", InputPath("in.mkv"), c.output, "Tinctora"},
      options);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  struct stat after;
  ASSERT_EQ(lstat(looked.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, st.st_mode);
  EXPECT_EQ(after.st_ino, st.st_ino);
  EXPECT_EQ(dir.Entries(), before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RefusedOutput, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                           return CaseName(info.param.what);
                         });

// Names of this process's descriptors are written as "-" writes stdout; here stdout is a pipe.
struct DescriptorCase {
  const char* what;
  std::vector<std::string> args;
  int status;
  std::string expect;  // stdout's first bytes ("3072": its size) or, on failure, stderr's text
  const char* link = nullptr;  // made in the folder first, pointing at /proc/self/fd/1
};

const DescriptorCase kDescriptors[] = {
    {"proc self fd 1", {"-R", "@in.png", "/proc/self/fd/1", "Tinctora"}, 0, "3072"},
    {"proc self fd 1 without an extension, NUT as for -",
     {"@in.mkv", "/proc/self/fd/1", "Tinctora"},
     0,
     kNut},
    {"a link to proc self fd 1, as dev stdout is",
     {"-R", "@in.png", "stdout", "Tinctora"},
     0,
     "3072",
     "stdout"},
    {"pipe 1 as -", {"@in.mkv", "pipe:1", "Tinctora"}, 0, kNut},
    {"pipe with no number, stdout as in FFmpeg", {"@in.mkv", "pipe:", "Tinctora"}, 0, kNut},
    {"pipe 1 nut", {"@in.mkv", "pipe:1.nut", "Tinctora"}, 0, kNut},
    {"pipe 1 mkv, Matroska by its extension", {"@in.mkv", "pipe:1.mkv", "Tinctora"}, 0, kMatroska},
    {"pipe 1 mp4, which cannot be streamed",
     {"@in.mkv", "pipe:1.mp4", "Tinctora"},
     2,
     ".mp4 cannot be written as a stream"},
    {"a descriptor that is not open",
     {"-R", "@in.png", "/proc/self/fd/9", "Tinctora"},
     1,
     "cannot write '/proc/self/fd/9': descriptor 9 is not open"},
    {"stdin, open for reading only",
     {"-R", "@in.png", "/proc/self/fd/0", "Tinctora"},
     1,
     "descriptor 0 is open for reading only"},
};

class DescriptorOutput : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(DescriptorOutput, IsWrittenAsStdoutIs) {
  const DescriptorCase& c = GetParam();
  TempDir dir;
  if (c.link) {
    ASSERT_EQ(symlink("/proc/self/fd/1", (dir / c.link).c_str()), 0);
  }
  const auto before = Snapshot(dir.path());
  const PipedRun r = RunPiped(c.args, dir.path());
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, c.status) << r.err;
  if (c.status != 0) {
    EXPECT_NE(r.err.find(c.expect), std::string::npos) << r.err;
  } else if (c.expect == "3072") {
    EXPECT_EQ(r.out.size(), kFrameBytes) << r.err;
  } else {
    EXPECT_EQ(r.out.substr(0, c.expect.size()), c.expect) << r.out.size() << " bytes; " << r.err;
  }
  EXPECT_EQ(Snapshot(dir.path()), before);  // no file of the name, the link kept
}

INSTANTIATE_TEST_SUITE_P(Names, DescriptorOutput, ::testing::ValuesIn(kDescriptors),
                         [](const ::testing::TestParamInfo<DescriptorCase>& info) {
                           return CaseName(info.param.what);
                         });

// A protocol prefix is read as for an input: file:NAME is the file NAME, and a protocol that
// would take the output elsewhere is refused with a remedy that works.
struct ProtocolCase {
  const char* what;
  std::vector<std::string> args;
  int status;
  std::vector<std::string> files;  // what the folder holds afterwards
  const char* message = "";
};

const ProtocolCase kProtocols[] = {
    {"file prefix", {"@in.mkv", "file:o.mkv", "Tinctora"}, 0, {"o.mkv"}},
    {"file prefix twice", {"@in.mkv", "file:file:o.mkv", "Tinctora"}, 0, {"file:o.mkv"}},
    {"file prefix on a sequence",
     {"@in.mkv", "file:q_%03d.png", "Tinctora"},
     0,
     {"q_001.png", "q_002.png", "q_003.png"}},
    {"the remedy for a protocol's name", {"@in.mkv", "./md5:x.nut", "Tinctora"}, 0, {"md5:x.nut"}},
    {"a prefix FFmpeg has no protocol for", {"@in.mkv", "a:b.nut", "Tinctora"}, 0, {"a:b.nut"}},
    {"md5 protocol",
     {"@in.mkv", "md5:x.nut", "Tinctora"},
     2,
     {},
     "output 'md5:x.nut' would go through FFmpeg's md5: protocol, which tinct does not write to; "
     "write a file (./md5:x.nut is a file of that name) or - and pipe it into ffmpeg"},
    {"tee protocol", {"@in.mkv", "tee:a.mkv|b.mkv", "Tinctora"}, 2, {}, "FFmpeg's tee: protocol"},
    {"file prefix alone", {"@in.mkv", "file:", "Tinctora"}, 2, {}, "output 'file:' names no file"},
};

class ProtocolOutput : public ::testing::TestWithParam<ProtocolCase> {};

TEST_P(ProtocolOutput, MeansWhatItMeansForAnInput) {
  const ProtocolCase& c = GetParam();
  TempDir dir;
  BoundedOptions options;
  options.workDir = dir.path();
  std::vector<std::string> all{"--plugin", TINCT_PLUGIN_FILE};
  for (const std::string& a : Args(c.args)) all.push_back(a);
  const BoundedResult r = RunBounded(TINCT_EXE, all, options);
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_EQ(dir.Entries(), c.files);
  EXPECT_TRUE(r.out.empty());
}

INSTANTIATE_TEST_SUITE_P(Names, ProtocolOutput, ::testing::ValuesIn(kProtocols),
                         [](const ::testing::TestParamInfo<ProtocolCase>& info) {
                           return CaseName(info.param.what);
                         });

// A file written again keeps who may read it.
struct ModeCase {
  const char* what;
  const char* output;    // in the folder
  const char* replaced;  // the file of it that exists before the run
  mode_t mode;
};

const ModeCase kModes[] = {
    {"private file", "o.mkv", "o.mkv", 0600},
    {"group readable", "o.mkv", "o.mkv", 0640},
    {"group writable", "o.png", "o.png", 0664},
    {"readable by others only", "o.nut", "o.nut", 0604},
    {"private file of a sequence", "q_%03d.png", "q_002.png", 0600},
};

class ReplacedMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ReplacedMode, IsKept) {
  const ModeCase& c = GetParam();
  TempDir dir;
  WriteFile(dir / c.replaced, Bytes{'o', 'l', 'd'});
  ASSERT_EQ(chmod((dir / c.replaced).c_str(), c.mode), 0);
  const RunResult r = Tinct(Args({"@in.mkv", dir / c.output, "Tinctora"}));
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat st;
  ASSERT_EQ(stat((dir / c.replaced).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, c.mode);
  EXPECT_GT(st.st_size, 3);  // written
}

INSTANTIATE_TEST_SUITE_P(Modes, ReplacedMode, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<ModeCase>& info) {
                           return CaseName(info.param.what);
                         });

TEST(ReplacedOwner, IsKeptWhereTheSystemAllows) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
  TempDir dir;
  WriteFile(dir / "o.mkv", Bytes{'o', 'l', 'd'});
  ASSERT_EQ(chown((dir / "o.mkv").c_str(), 4321, 4322), 0);
  const RunResult r = Tinct(Args({"@in.mkv", dir / "o.mkv", "Tinctora"}));
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat st;
  ASSERT_EQ(stat((dir / "o.mkv").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
}

// An output that is a link writes the file it leads to and keeps the link.
struct LinkCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> links;  // name, target ("@": absolute)
  const char* written;  // the file that gets the picture; null: refused
  const char* message = "";
};

const LinkCase kLinks[] = {
    {"link beside its file", {{"link.png", "real.png"}}, "real.png"},
    {"link into another folder", {{"link.png", "sub/real.png"}}, "sub/real.png"},
    {"absolute link", {{"link.png", "@sub/real.png"}}, "sub/real.png"},
    {"chain of links", {{"link.png", "sub/mid.png"}, {"sub/mid.png", "real.png"}}, "sub/real.png"},
    {"link to nothing in a folder that exists", {{"link.png", "sub/new.png"}}, "sub/new.png"},
    {"link to nothing in a missing folder",
     {{"link.png", "gone/new.png"}},
     nullptr,
     "output 'link.png' (a link to 'gone/new.png') cannot be written: folder 'gone' does not "
     "exist"},
    {"loop of links",
     {{"link.png", "loop.png"}, {"loop.png", "link.png"}},
     nullptr,
     "output 'link.png' is a loop of links"},
};

class LinkedOutput : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkedOutput, WritesWhatTheLinkLeadsTo) {
  const LinkCase& c = GetParam();
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
  WriteFile(dir / "real.png", Bytes{'o', 'l', 'd'});
  WriteFile(dir / "sub/real.png", Bytes{'o', 'l', 'd'});
  for (const auto& [name, target] : c.links)
    ASSERT_EQ(
        symlink((target[0] == '@' ? dir / target.substr(1) : target).c_str(), (dir / name).c_str()),
        0);
  auto expected = Snapshot(dir.path());
  BoundedOptions options;
  options.workDir = dir.path();
  const BoundedResult r = RunBounded(
      TINCT_EXE, {"--plugin", TINCT_PLUGIN_FILE, "-q", InputPath("in.png"), "link.png", "Tinctora"},
      options);
  if (!c.written) {
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(Snapshot(dir.path()), expected);
    return;
  }
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes picture = ReadFile(dir / c.written);
  EXPECT_EQ(std::string(picture.begin(), picture.begin() + std::min<size_t>(4, picture.size())),
            kPng);
  expected["/" + std::string(c.written)] = picture;  // the links and every other file as they were
  EXPECT_EQ(Snapshot(dir.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(Links, LinkedOutput, ::testing::ValuesIn(kLinks),
                         [](const ::testing::TestParamInfo<LinkCase>& info) {
                           return CaseName(info.param.what);
                         });

// A shorter run into a sequence keeps an earlier run's later files, and says so.
struct SequenceCase {
  const char* what;
  int before;  // frames of an earlier run into the same pattern; 0: none
  int frames;  // -n of this run
  bool note;
};

const SequenceCase kSequences[] = {
    {"shorter than the earlier run", 3, 2, true},
    {"as long as the earlier run", 3, 3, false},
    {"no earlier run", 0, 2, false},
};

class SequenceLeftovers : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(SequenceLeftovers, AreKeptWithANote) {
  const SequenceCase& c = GetParam();
  TempDir dir;
  const std::string pattern = dir / "q_%03d.png";
  if (c.before > 0) {
    const RunResult first = Tinct(Args({"@in.mkv", pattern, "Tinctora"}));
    ASSERT_EQ(first.status, 0) << first.err;
  }
  // Without -q, which silences notes; stderr is no terminal, so there is no progress line.
  const RunResult r =
      Tinct({InputPath("in.mkv"), "-n", std::to_string(c.frames), pattern, "Tinctora(hue=90)"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string note = "tinct: note: '" + dir.path() + "/q_00" + std::to_string(c.frames + 1) +
                           ".png' and any later files are an earlier run's, kept as they were; " +
                           "this run wrote '" + dir.path() + "/q_001.png' to '" + dir.path() +
                           "/q_00" + std::to_string(c.frames) + ".png'\n";
  EXPECT_EQ(r.err.find(note) != std::string::npos, c.note) << r.err;
  EXPECT_EQ(r.err.find("note:") != std::string::npos, c.note) << r.err;
  EXPECT_EQ(dir.Entries().size(), static_cast<size_t>(std::max(c.before, c.frames)));
}

INSTANTIATE_TEST_SUITE_P(Runs, SequenceLeftovers, ::testing::ValuesIn(kSequences),
                         [](const ::testing::TestParamInfo<SequenceCase>& info) {
                           return CaseName(info.param.what);
                         });

}  // namespace
}  // namespace tinct::clitest
