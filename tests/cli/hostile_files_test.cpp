// Files that fight back: sequence members that cannot be read, targets a sequence cannot be
// moved onto, frame numbers FFmpeg cannot write, paths near PATH_MAX, frame sizes FFV1's
// slice grid must fit, audio a container only takes experimentally or not at all, and the
// messages and options around them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "harness.h"

namespace tinct::clitest {
namespace {

// Counts newlines, so a last line without one is not included. Comparing with 1 checks that stderr
// holds a single finished message.
int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// s/img_001.png .. s/img_005.png
void MakeSequence(const TempDir& dir) {
  // The folder must exist first, because FFmpeg's image writer does not create it.
  mkdir((dir / "s").c_str(), 0755);
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24", "-frames:v", "5", "-start_number", "1",
          dir / "s/img_%03d.png"});
}

// `message` is a part of the expected stderr text in which '@' stands for the test folder's path,
// known only once the test runs.
struct MemberCase {
  const char* what;
  const char* message;
  bool needsNonRoot = false;
};

const MemberCase kMembers[] = {
    {"empty", "frame file '@/s/img_003.png' cannot be read: it is empty"},
    {"dangling link", "frame file '@/s/img_003.png' cannot be read: No such file or directory"},
    {"folder", "frame file '@/s/img_003.png' cannot be read: it is a folder"},
    {"link to a device", "frame file '@/s/img_003.png' cannot be read: it is a character device"},
    {"locked", "frame file '@/s/img_003.png' cannot be read: Permission denied", true},
};

class UnreadableMember : public ::testing::TestWithParam<MemberCase> {};

// Spoils the third of five input files, then expects the same one-line error with one thread and
// with four. Both runs share the folder, and the check that only `s` is left proves that neither
// the output nor a temporary entry remains.
TEST_P(UnreadableMember, IsAnErrorNamingTheFile) {
  const MemberCase& c = GetParam();
  if (c.needsNonRoot && geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  TempDir dir;
  MakeSequence(dir);
  const std::string member = dir / "s/img_003.png";
  const std::string what = c.what;
  if (what == "empty") {
    truncate(member.c_str(), 0);
  } else if (what == "locked") {
    chmod(member.c_str(), 0);
  } else {
    // symlink and mkdir fail on a name that exists, so the good picture goes first. The target
    // "nothing.png" is resolved inside `s`, where there is no such file.
    unlink(member.c_str());
    const int made = what == "dangling link" ? symlink("nothing.png", member.c_str())
                     : what == "folder"      ? mkdir(member.c_str(), 0755)
                                             : symlink("/dev/null", member.c_str());
    ASSERT_EQ(made, 0);
  }
  std::string message = c.message;
  // Replaces the first '@' only and needs one to be there: replace throws when find returns npos.
  message.replace(message.find('@'), 1, dir.path());
  for (const char* threads : {"1", "4"}) {
    RunResult r = Tinct({"-q", "-t", threads, dir / "s/img_%03d.png", dir / "o.mkv", "Tinctora"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"s"});
  }
}

INSTANTIATE_TEST_SUITE_P(Each, UnreadableMember, ::testing::ValuesIn(kMembers),
                         [](const ::testing::TestParamInfo<MemberCase>& info) {
                           return CaseName(info.param.what);
                         });

// q/o_001.png .. q/o_005.png as the input; o_001.png (old bytes) and o_005.png already in
// place, and something at o_003.png that a rename cannot replace.
struct BlockedCase {
  const char* what;
  const char* message;
};

// The first name is compared in the test and selects the immutable flag; any other name gets the
// bind mount. The message stops before the destination folder, which differs from run to run.
const BlockedCase kBlocked[] = {
    {"immutable file", "cannot move 'o_003.png' into "},
    {"mount point", "cannot move 'o_003.png' into "},
};

class BlockedCommit : public ::testing::TestWithParam<BlockedCase> {};

// The output names cover each situation a commit has to undo. o_001 replaces an old file, o_002 is
// new, o_003 cannot be replaced, and o_005 is an old file beyond the obstacle. A commit that works
// in number order has already changed the first two when it fails at the third, so it must put
// o_001 back and take o_002 away.
TEST_P(BlockedCommit, NothingMovesAndWhatWasThereStays) {
  const BlockedCase& c = GetParam();
  TempDir dir;
  mkdir((dir / "q").c_str(), 0755);
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24", "-frames:v", "5", "-start_number", "1",
          dir / "q/o_%03d.png"});
  const Bytes old = {'o', 'l', 'd'};
  WriteFile(dir / "o_001.png", old);
  WriteFile(dir / "o_005.png", old);
  WriteFile(dir / "o_003.png", old);
  const std::string blocked = dir / "o_003.png";
  bool mounted = false;
  if (std::string(c.what) == "immutable file") {
    const int fd = open(blocked.c_str(), O_RDONLY);
    int flags = 0;
    // The comma expression sets the flag between the two ioctl calls, so a failure of open, of
    // reading the flags or of writing them ends in the same skip. Linux refuses to rename over an
    // immutable file, even for root.
    if (fd < 0 || ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 ||
        (flags |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags)) != 0) {
      // Saved before close, which may overwrite errno.
      const std::string why = std::strerror(errno);
      if (fd >= 0) close(fd);
      GTEST_SKIP()
          << "cannot make a file immutable here (needs root and a filesystem with the flag): "
          << why;
    }
    close(fd);
  } else {
    // The bound file lies in the test folder, so it is created before the first listing and counts
    // as part of the expected entries. Linux refuses to rename onto a mount point, which is what
    // blocks o_003.png here.
    WriteFile(dir / "q.bound", old);
    if (mount((dir / "q.bound").c_str(), blocked.c_str(), nullptr, MS_BIND, nullptr) != 0)
      GTEST_SKIP() << "cannot bind-mount here (needs root and mount rights): "
                   << std::strerror(errno);
    mounted = true;
  }
  const std::vector<std::string> before = dir.Entries();
  RunResult r = Tinct({"-q", dir / "q/o_%03d.png", dir / "o_%03d.png", "Tinctora(hue=90)"});
  const std::vector<std::string> after = dir.Entries();
  // The files are read while the obstacle is still in place, then it is removed ahead of the
  // checks. Left behind, the flag or the mount would keep the test folder from being deleted.
  const Bytes first = ReadFile(dir / "o_001.png"), last = ReadFile(dir / "o_005.png");
  if (mounted) {
    umount(blocked.c_str());
  } else {
    const int fd = open(blocked.c_str(), O_RDONLY);
    int flags = 0;
    ioctl(fd, FS_IOC_GETFLAGS, &flags);
    flags &= ~FS_IMMUTABLE_FL;
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
    close(fd);
  }
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_EQ(Lines(r.err), 1) << r.err;
  EXPECT_EQ(after, before);  // no o_002.png or o_004.png, no temporary folder
  EXPECT_EQ(first, old);     // swapped in, then back
  EXPECT_EQ(last, old);
}

INSTANTIATE_TEST_SUITE_P(Each, BlockedCommit, ::testing::ValuesIn(kBlocked),
                         [](const ::testing::TestParamInfo<BlockedCase>& info) {
                           return CaseName(info.param.what);
                         });

// A sequence replacing an older one leaves exactly the new files, with nothing hidden beside.
TEST(SequenceCommit, ReplacesAnOlderSequenceWhole) {
  TempDir dir;
  MakeSequence(dir);
  // One file of the older sequence lies in the middle of the new range, so the commit has to mix
  // replacing with adding.
  WriteFile(dir / "img_002.png", Bytes{'o', 'l', 'd'});
  RunResult r = Tinct({"-q", dir / "s/img_%03d.png", dir / "img_%03d.png", "Tinctora(hue=90)"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"img_001.png", "img_002.png", "img_003.png",
                                                     "img_004.png", "img_005.png", "s"}));
  // One frame of 32x24 at 4 bytes a pixel is 3072 bytes, so the three old bytes have given way to
  // a real picture.
  EXPECT_EQ(DecodeRaw(dir / "img_002.png", "bgra").size(), 32u * 24 * 4);
}

// Two Ctrl-C in quick succession, at moments spread over the run and its commit: whenever
// they land, the sequence is all there (the commit had finished) or not there at all (the
// run stopped, or the commit put back what it had moved), with nothing hidden left beside.
TEST(SequenceCommit, SignalsDuringTheRunOrItsCommitNeverLeavePart) {
  constexpr int kFrames = 300;
  // Each delay gets its own folder and process, so a run that was stopped cannot influence the
  // next.
  for (int delayMs : {40, 80, 120, 160, 200, 240, 280, 320}) {
    TempDir dir;
    SpawnOptions options;
    // Kept beside the test folder rather than in it, because the listing below must hold nothing
    // but the sequence.
    options.stderrPath = dir.path() + ".err";
    const pid_t pid =
        SpawnTinct({"-q", "-n", std::to_string(kFrames), "lavfi:testsrc2=size=16x16:rate=25",
                    dir / "o_%04d.png", "Tinctora"},
                   options);
    // The delay counts from the first hidden entry, which shows that the run has begun its output.
    // Counting from the fork would include a start-up time that varies between machines.
    ASSERT_TRUE(WaitForEntry(dir, "."));
    usleep(delayMs * 1000);
    kill(pid, SIGINT);
    usleep(1000);
    // The process is not reaped until WaitFor, so its id cannot have passed to another process
    // even if it has already ended.
    kill(pid, SIGINT);
    const Finished f = WaitFor(pid);
    const Bytes err = ReadFile(options.stderrPath);
    unlink(options.stderrPath.c_str());
    const std::vector<std::string> entries = dir.Entries();
    // 130 is 128 plus SIGINT (2). Status 0 demands the full sequence, while 130 allows either all
    // 300 files or none; 150 files would take the else branch and fail there.
    EXPECT_TRUE(f.status == 0 || f.status == 130) << delayMs << " ms: " << f.status;
    // A signal that lands once the commit is done still ends the process with 130.
    if (f.status == 0 || entries.size() == static_cast<size_t>(kFrames)) {
      // Fatal, because front and back below need a list that is not empty.
      ASSERT_EQ(entries.size(), static_cast<size_t>(kFrames)) << delayMs << " ms";
      EXPECT_EQ(entries.front(), "o_0001.png");
      EXPECT_EQ(entries.back(), "o_0300.png");
    } else {
      EXPECT_EQ(entries, std::vector<std::string>{})
          << delayMs << " ms: " << entries.size() << " left";
    }
  }
}

// `inputPattern` tells whether `pattern` names the input or the output. The other side is then an
// ordinary name, so just one of the two can cause the refusal.
struct WidthCase {
  const char* what;
  bool inputPattern;
  const char* pattern;
  int status;
  const char* message;
};

// 19 and 20 digits stand on either side of the limit. Both %020d and %20d are refused, so the zero
// flag makes no difference to the width that counts.
const WidthCase kWidths[] = {
    {"99 digits out", false, "p_%99d.png", 2,
     "'@/p_%99d.png' numbers frames 99 digits wide; FFmpeg's frame numbers are at most 19"},
    {"20 digits out", false, "p_%020d.png", 2, "numbers frames 20 digits wide"},
    {"20 digits in", true, "s/img_%20d.png", 2, "numbers frames 20 digits wide"},
    {"19 digits out", false, "p_%19d.png", 0, ""},
};

class FrameNumberWidth : public ::testing::TestWithParam<WidthCase> {};

// A refused width must end with status 2 and leave the folder as it was, with no output begun.
TEST_P(FrameNumberWidth, WiderThanFFmpegWritesIsRefused) {
  const WidthCase& c = GetParam();
  TempDir dir;
  MakeSequence(dir);
  RunResult r = c.inputPattern ? Tinct({"-q", dir / c.pattern, dir / "o.mkv", "Tinctora"})
                               : Tinct({"-q", dir / "s/img_%03d.png", dir / c.pattern, "Tinctora"});
  EXPECT_EQ(r.status, c.status) << r.err;
  std::string message = c.message;
  // Only the first case names the folder, so the '@' is looked for before it is replaced.
  if (message.find('@') != std::string::npos) message.replace(message.find('@'), 1, dir.path());
  // The accepted case has an empty message, which find locates at 0, so this check passes for it
  // whatever stderr holds.
  EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  if (c.status == 0) {
    EXPECT_EQ(dir.Entries().size(), 6u);  // s and one file a frame
    // The pattern was %19d without a zero flag, yet the number is expected with leading zeros up
    // to the full width.
    EXPECT_TRUE(Exists(dir / "p_0000000000000000005.png"));
  } else {
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"s"});
  }
}

INSTANTIATE_TEST_SUITE_P(Each, FrameNumberWidth, ::testing::ValuesIn(kWidths),
                         [](const ::testing::TestParamInfo<WidthCase>& info) {
                           return CaseName(info.param.what);
                         });

// Output paths up to PATH_MAX, a picture past FFmpeg's 1024-byte name buffers and a sequence
// in a deep folder are written where they were asked for, complete, with nothing beside.
TEST(LongPaths, WrittenInFullUpToPathMax) {
  TempDir dir;
  std::string deep = dir.path();
  // Each level adds 201 characters and the loop stops at 4000 or more. With a test folder path of
  // 20 characters, 20 levels give 20 + 20 * 201 = 4040. The file names below are sized by
  // subtraction, so `deep` has to stay under 4078 to leave room for a name in the 4083 case.
  while (deep.size() < 4000) {
    deep += "/" + std::string(200, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0) << std::strerror(errno);
  }
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=16x16", "-frames:v", "1", dir / "in.png"});
  // The first five levels of `deep`, so these folders already exist.
  const std::string mid = dir.path() + "/" + std::string(200, 'd') + "/" + std::string(200, 'd') +
                          "/" + std::string(200, 'd') + "/" + std::string(200, 'd') + "/" +
                          std::string(200, 'd');
  // The 5 stands for the slash and ".png", which makes the whole path 1100 characters long.
  const std::string picture = mid + "/" + std::string(1100 - mid.size() - 5, 'p') + ".png";
  RunResult r = Tinct({"-q", dir / "in.png", picture, "Tinctora"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(DecodeRaw(picture, "bgra").size(), 16u * 16 * 4);
  // Removed so that the last listing of `mid` should show just the next folder down.
  unlink(picture.c_str());
  // PATH_MAX is 4096 on Linux and counts the ending null, so 4095 is the longest path that can be
  // passed. With `deep` at 4040, that leaves a name of 50 letters and ".png".
  for (size_t length : {4083, 4090, 4095}) {
    const std::string path = deep + "/" + std::string(length - deep.size() - 5, 'n') + ".png";
    ASSERT_EQ(path.size(), length);
    RunResult w = Tinct({"-q", dir / "in.png", path, "Tinctora"});
    EXPECT_EQ(w.status, 0) << length << ": " << w.err;
    struct stat st;
    EXPECT_TRUE(stat(path.c_str(), &st) == 0 && st.st_size > 0) << length;
    unlink(path.c_str());
  }
  RunResult s =
      Tinct({"-q", "-n", "3", "lavfi:testsrc2=size=16x16", deep + "/f_%03d.png", "Tinctora"});
  EXPECT_EQ(s.status, 0) << s.err;
  // Inside a test body a plain Run would find the private member of testing::Test, hence the
  // qualified name. ls -A also lists hidden entries, so a temporary file left behind would change
  // the text.
  EXPECT_EQ(clitest::Run("/bin/ls", {"-A", deep}).out, "f_001.png\nf_002.png\nf_003.png\n");
  EXPECT_EQ(clitest::Run("/bin/ls", {"-A", mid}).out, std::string(200, 'd') + "\n");
}

class Ffv1Grid : public ::testing::TestWithParam<std::pair<int, int>> {};

// Above 352x288 the encoder wants two rows of slices, which frames two pixels high cannot
// have: they, and their two-pixel-wide counterparts, are still written losslessly.
TEST_P(Ffv1Grid, NarrowFramesPastTheSmallSizeAreLossless) {
  const auto [w, h] = GetParam();
  TempDir dir;
  // The same bytes go to tinct as raw input and to the plugin directly. Comparing the decoded file
  // with the direct result covers the raw reading, the filter and the encoding in one step.
  const Bytes src = PatternFrames(w, h, 4, 2, 3);
  WriteFile(dir / "in.bgra", src);
  const Bytes expected =
      ApplyDirect({Call{"Tinctessa", {}, {{"hue", AVSValue(40)}}}}, src, w, h, 4, 2);
  const std::string size = std::to_string(w) + "x" + std::to_string(h);
  RunResult r = Tinct(
      {"-q", "--raw-in", "--size", size, dir / "in.bgra", dir / "out.mkv", "Tinctessa(hue=40)"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(DecodeRaw(dir / "out.mkv", "bgra"), expected);
}

// 353 and 289 are one past the 352x288 limit, each paired with sides of 2 and 3, and the 1000s lie
// well beyond it. 289x2 exceeds neither limit.
INSTANTIATE_TEST_SUITE_P(Sizes, Ffv1Grid,
                         ::testing::Values(std::make_pair(353, 2), std::make_pair(1000, 2),
                                           std::make_pair(2, 289), std::make_pair(2, 1000),
                                           std::make_pair(353, 3), std::make_pair(3, 289),
                                           std::make_pair(289, 2)),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                           return std::to_string(info.param.first) + "x" +
                                  std::to_string(info.param.second);
                         });

// `codec` is the encoder name given to ffmpeg and `written` the codec name ffprobe prints. They
// can differ for the same format, as with libopus and opus.
struct AudioCase {
  const char* codec;
  const char* output;
  const char* written;  // the codec of the output's audio
};

// A row expects conversion when its codec, after libopus is read as opus, differs from `written`.
// The first seven rows are converted and the last four copied. Codec and output together form the
// test's name, so a pair may appear once.
const AudioCase kAudio[] = {
    {"flac", "o.mp4", "aac"},
    {"flac", "o.mov", "aac"},
    {"truehd", "o.mp4", "aac"},
    {"truehd", "o.mov", "aac"},
    {"libopus", "o.mov", "aac"},
    {"pcm_s16le", "o.mp4", "aac"},
    {"alac", "o.nut", "aac"},
    {"flac", "o.mkv", "flac"},
    {"aac", "o.mp4", "aac"},
    {"libopus", "o.mp4", "opus"},
    {"pcm_s16le", "o.mov", "pcm_s16le"},
};

class AudioPairs : public ::testing::TestWithParam<AudioCase> {};

// Audio a container holds only experimentally, or not at all, is converted to AAC with a
// note before anything is written; audio it holds is copied. Either way the sound is all
// there: as many samples as the input's (within an AAC frame), and not silent.
TEST_P(AudioPairs, CopiedOrConvertedToAac) {
  const AudioCase& c = GetParam();
  TempDir dir;
  // -strict -2 permits experimental encoders, which the TrueHD input needs.
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-f", "lavfi", "-i",
          "sine=frequency=440:sample_rate=48000", "-t", "0.4", "-c:v", "ffv1", "-c:a", c.codec,
          "-strict", "-2", dir / "in.mkv"});
  RunResult r = Tinct({dir / "in.mkv", dir / c.output, "Tinctora"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string name = std::string(c.codec) == "libopus" ? "opus" : c.codec;
  const bool converted = name != c.written;
  EXPECT_EQ(Ffprobe({"-select_streams", "a", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                     dir / c.output}),
            std::string(c.written) + "\n");
  // Compares presence with expectation, so a missing note fails a converted row and a stray note
  // fails a copied one.
  EXPECT_EQ(r.err.find("tinct: note: " + name +
                       " audio converted to AAC: the container cannot hold it as it is\n") !=
                std::string::npos,
            converted)
      << r.err;
  RunResult pcm = clitest::Run(FFMPEG_EXE, {"-nostdin", "-v", "error", "-i", dir / c.output, "-map",
                                            "0:a", "-ac", "1", "-ar", "48000", "-f", "s16le", "-"});
  ASSERT_EQ(pcm.status, 0) << pcm.err;
  const size_t samples = pcm.out.size() / 2;
  // 0.4 s at 48000 Hz is 19200 samples. The tolerance of 2048 equals two AAC frames of 1024, room
  // for the padding an encoder adds at the ends.
  EXPECT_NEAR(static_cast<double>(samples), 19200.0, 2048.0);
  int peak = 0;
  // Joins two little-endian bytes into a sample. Going through uint8_t stops a negative char from
  // spreading its sign over the high byte, and int16_t then restores the sample's own sign: 00 80
  // becomes -32768, whose absolute value still fits an int.
  for (size_t i = 0; i < samples; ++i)
    peak = std::max(peak, std::abs(static_cast<int>(static_cast<int16_t>(
                              static_cast<uint8_t>(pcm.out[2 * i]) |
                              static_cast<uint8_t>(pcm.out[2 * i + 1]) << 8))));
  EXPECT_GT(peak, 2000);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"in.mkv", c.output}));
}

INSTANTIATE_TEST_SUITE_P(Each, AudioPairs, ::testing::ValuesIn(kAudio),
                         [](const ::testing::TestParamInfo<AudioCase>& info) {
                           return CaseName(
                               (std::string(info.param.codec) + "_" + info.param.output).c_str());
                         });

struct MessageCase {
  const char* what;
  std::vector<std::string> args;  // "@" prefixes a name inside the test folder
  int status;
  const char* message;  // the whole first line of stderr after "tinct: "; "@" is the folder
};

const MessageCase kMessages[] = {
    {"list with a raw size",
     {"--list", "--size", "4x4"},
     2,
     "option --size does not apply to --list"},
    {"list with threads", {"-t", "2", "--list"}, 2, "option --threads does not apply to --list"},
    {"list with quiet", {"--list", "-q"}, 2, "option --quiet does not apply to --list"},
    {"list with info", {"--list", "--info"}, 2, "option --info does not apply to --list"},
    {"info with frames",
     {"--info", "-n", "3", "lavfi:testsrc2", "Tinctora"},
     2,
     "option --frames does not apply to --info"},
    {"info with raw output",
     {"--info", "-R", "lavfi:testsrc2", "Tinctora"},
     2,
     "option --raw does not apply to --info"},
    {"info with a frame",
     {"-F", "2", "--info", "lavfi:testsrc2", "Tinctora"},
     2,
     "option --frame does not apply to --info"},
    {"ambiguous option",
     {"--r", "5", "a", "b", "c"},
     2,
     "option --r is ambiguous (--rgb24, --raw, --raw-in, --rate, --range)"},
    {"ambiguous option with a value",
     {"--fr=5", "a", "b", "c"},
     2,
     "option --fr is ambiguous (--frame, --frames)"},
    {"raw frames larger than FFmpeg takes",
     {"--size", "32768x32768", "-", "@o.mkv", "Tinctora"},
     2,
     "invalid value '32768x32768' for --size (frames that large are more than FFmpeg takes)"},
    {"output folder in a link loop",
     {"lavfi:testsrc2", "@loop/o.png", "Tinctora"},
     1,
     "output folder '@loop' cannot be reached: Too many levels of symbolic links"},
    {"right-to-left override escaped",
     {"@x\xE2\x80\xAEgnp.mkv", "@o.png", "Tinctora"},
     1,
     "cannot open input '@x\\u202Egnp.mkv': No such file or directory"},
    {"zero-width and isolate characters escaped",
     {"@a\xE2\x80\x8B\xE2\x81\xA6z.png", "@o.png", "Tinctora"},
     1,
     "cannot open input '@a\\u200B\\u2066z.png': No such file or directory"},
    {"a tag character escaped",
     {"@t\xF3\xA0\x80\x81.png", "@o.png", "Tinctora"},
     1,
     "cannot open input '@t\\U000E0001.png': No such file or directory"},
};

class Messages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(Messages, SayWhatIsWrong) {
  const MessageCase& c = GetParam();
  TempDir dir;
  // A link to itself can never be resolved, which produces the "Too many levels" error for
  // "@loop/o.png".
  ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);
  std::vector<std::string> args;
  // An argument counts as a name in the folder only when '@' is its first character.
  for (const std::string& a : c.args) args.push_back(a[0] == '@' ? dir / a.substr(1) : a);
  RunResult r = Tinct(args);
  EXPECT_EQ(r.status, c.status) << r.err;
  // Here '@' includes the slash, unlike in the tables above: "@loop" becomes the folder's path
  // followed by "/loop".
  std::string line = "tinct: " + Replace(c.message, "@", dir.path() + "/");
  // Just the first line is compared, but in full, so a changed ending fails as well.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), line) << r.err;
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"loop"});
}

INSTANTIATE_TEST_SUITE_P(Each, Messages, ::testing::ValuesIn(kMessages),
                         [](const ::testing::TestParamInfo<MessageCase>& info) {
                           return CaseName(info.param.what);
                         });

// `args` must hold at least the script, which is taken from its end and put after the file names.
struct ReshapeCase {
  const char* what;
  std::vector<std::string> args;  // before the input; the script last
  const char* input;              // "in.png" or "in.mkv"
  const char* output;
  const char* message;
};

// A still is split into one band a thread: 48 rows over 3 threads make bands of 16, and dh=2 turns
// each into 18. With one thread the same script yields 50 rows instead of 48. Width is not split,
// so dw=-2 reports 62 instead of 64 even in bands. Several messages stop early because only the
// beginning is compared.
const ReshapeCase kReshapes[] = {
    {"wider video",
     {"Reshape(dw=2)"},
     "in.mkv",
     "o.mkv",
     "the script's result is 66 pixels wide instead of 64; tinct writes clips of the input's size "
     "and format"},
    {"other pixel type only",
     {"Reshape(type=true)"},
     "in.mkv",
     "o.mkv",
     "the script's result is RGB24 instead of RGB32; tinct writes clips of the input's size and "
     "format"},
    {"taller video of another type",
     {"--rgb24", "Reshape(dh=2, type=true)"},
     "in.mkv",
     "o.nut",
     "the script's result is 50 pixels high instead of 48, RGB32 instead of RGB24; tinct writes"},
    {"taller still, one band",
     {"-t", "1", "Reshape(dh=2)"},
     "in.png",
     "o.png",
     "the script's result is 50 pixels high instead of 48; tinct writes"},
    {"taller still, in bands",
     {"-t", "3", "Reshape(dh=2)"},
     "in.png",
     "o.png",
     "the script's result is bands of 18 rows instead of 16; tinct writes"},
    {"wider still, in bands",
     {"-t", "3", "Reshape(dw=-2)"},
     "in.png",
     "o.png",
     "the script's result is 62 pixels wide instead of 64; tinct writes"},
};

class ReshapedResult : public ::testing::TestWithParam<ReshapeCase> {};

// Both inputs are made for each case, so the expected listing is the same whichever one the case
// uses, and an output that was begun would show up in it.
TEST_P(ReshapedResult, NamesWhatDiffers) {
  const ReshapeCase& c = GetParam();
  TempDir dir;
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48", "-frames:v", "1", dir / "in.png"});
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-frames:v", "2", "-c:v", "ffv1",
          dir / "in.mkv"});
  std::vector<std::string> args{"-q", "--plugin", RESHAPE_PLUGIN_FILE};
  // Leaves out the last element, which is added below after the input and output names.
  args.insert(args.end(), c.args.begin(), c.args.end() - 1);
  args.insert(args.end(), {dir / c.input, dir / c.output, c.args.back()});
  RunResult r = Tinct(args);
  EXPECT_EQ(r.status, 1) << r.err;
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(r.err.rfind(std::string("tinct: ") + c.message, 0), 0u) << r.err;
  EXPECT_EQ(Lines(r.err), 1) << r.err;
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"in.mkv", "in.png"}));
}

INSTANTIATE_TEST_SUITE_P(Each, ReshapedResult, ::testing::ValuesIn(kReshapes),
                         [](const ::testing::TestParamInfo<ReshapeCase>& info) {
                           return CaseName(info.param.what);
                         });

}  // namespace
}  // namespace tinct::clitest
