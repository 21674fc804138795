// Video: frames, rate, timestamps and audio survive; threads change nothing; Ctrl-C cleans up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <thread>

#include "harness.h"

namespace tinct::clitest {
namespace {

// Video frame timestamps, one line per frame (seconds, as ffprobe prints them).
std::string FrameTimes(const std::string& path) {
  // Keeps the text before the first comma of each line that starts with a digit, so "0.040000,x"
  // becomes "0.040000". Lines such as "N/A" or a negative time are dropped, which lowers the count
  // that callers take from the newlines.
  std::string all =
      Ffprobe({"-select_streams", "v", "-show_entries", "frame=pts_time", "-of", "csv=p=0", path});
  std::string times, line;
  // The added newline flushes a last line that ffprobe left unterminated; an extra empty line is
  // skipped.
  for (char ch : all + "\n") {
    if (ch != '\n') {
      line += ch;
      continue;
    }
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
      times += line.substr(0, line.find(',')) + "\n";
    line.clear();
  }
  return times;
}

// Reads one stream property as bare text: trailing newlines and commas are stripped so that
// "25/1\n" compares equal to "25/1". If the specifier matches several streams, the newlines
// between their values stay.
std::string Probe(const std::string& path, const std::string& stream, const std::string& entry) {
  std::string s = Ffprobe(
      {"-select_streams", stream, "-show_entries", "stream=" + entry, "-of", "csv=p=0", path});
  while (!s.empty() && (s.back() == '\n' || s.back() == ',')) s.pop_back();
  return s;
}

// A digest of the audio packets as stored.
std::string AudioHash(const std::string& path) {
  // Stream copy hashes the encoded packets without decoding them, so equal digests mean the audio
  // was passed through, not encoded again to something that sounds alike.
  RunResult r = Run(FFMPEG_EXE, {"-nostdin", "-v", "error", "-i", path, "-map", "0:a", "-c", "copy",
                                 "-f", "hash", "-"});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

struct VideoCase {
  const char* input;
  std::vector<std::string> make;  // ffmpeg arguments before the output name
  const char* output;
  // Written as ffprobe prints r_frame_rate, a fraction even for whole rates: "25/1".
  const char* rate;
  int frames;
};

class VideoPreserved : public ::testing::TestWithParam<VideoCase> {};

// Makes a source with ffmpeg, runs tinct over it and compares the two files. Timestamps and audio
// are compared with the source itself; the frame count and rate also with fixed values, so a loss
// common to both files would still show.
TEST_P(VideoPreserved, FrameCountRateTimestampsAndAudio) {
  const VideoCase& c = GetParam();
  TempDir dir;
  // The parameter is const, and ffmpeg needs the output name after all its options, so it is
  // appended to a copy.
  std::vector<std::string> make = c.make;
  make.push_back(dir / c.input);
  Ffmpeg(make);
  RunResult r = Tinct({"-q", dir / c.input, dir / c.output, "Tinctora(hue=45, sat=1.3)"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string times = FrameTimes(dir / c.output);
  // FrameTimes ends each kept time with a newline, so counting newlines counts frames.
  EXPECT_EQ(std::count(times.begin(), times.end(), '\n'), c.frames);
  EXPECT_EQ(times, FrameTimes(dir / c.input));
  EXPECT_EQ(Probe(dir / c.output, "v", "r_frame_rate"), c.rate);
  const std::string audio = AudioHash(dir / c.input);
  // Two empty digests would compare equal and prove nothing.
  EXPECT_NE(audio, "");
  EXPECT_EQ(AudioHash(dir / c.output), audio);
}

// The lavfi sources have no end of their own, so -frames:v bounds the video and -t the audio. The
// two must agree: 12 frames at 25 per second last 0.48 s, and the 15th frame at 30000/1001 starts
// at about 0.467 s, inside the 0.5 s limit.
const VideoCase kVideoCases[] = {
    {"in.mkv",
     {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=30000/1001", "-f", "lavfi", "-i",
      "sine=frequency=300:sample_rate=8000", "-frames:v", "15", "-t", "0.5", "-c:v", "ffv1", "-c:a",
      "flac"},
     "out.mkv",
     "30000/1001",
     15},
    {"in.mp4",
     {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-f", "lavfi", "-i",
      "sine=frequency=300:sample_rate=16000", "-frames:v", "12", "-t", "0.48", "-c:v", "libx264",
      "-pix_fmt", "yuv420p", "-c:a", "aac"},
     "out.mp4",
     "25/1",
     12},
};

INSTANTIATE_TEST_SUITE_P(Containers, VideoPreserved, ::testing::ValuesIn(kVideoCases),
                         [](const ::testing::TestParamInfo<VideoCase>& info) {
                           // Test names may not contain the dot of a file name, hence the mapping.
                           // A further case needs its own name here, or it collides with the
                           // second one.
                           return std::string(info.param.input) == "in.mkv" ? "Ffv1FlacMkv"
                                                                            : "H264AacMp4";
                         });

// Runs one script over a video and a still with 1, 2 and 5 threads, then holds the other outputs
// to the single-threaded one, byte for byte. This covers the container as well as the pixels, so
// anything in the file that varied between runs would fail it too.
TEST(Threads, SameBytesWhateverTheThreadCount) {
  TempDir dir;
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=80x60:rate=25", "-f", "lavfi", "-i",
          "sine=sample_rate=8000", "-frames:v", "20", "-t", "0.8", "-c:v", "ffv1", "-c:a", "flac",
          dir / "in.mkv"});
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120", "-frames:v", "1", dir / "in.png"});
  const char* script = "Tinctivo(sat=1.4).Tinctora(hue=-60, bright=5)";
  for (const char* threads : {"1", "2", "5"}) {
    for (const char* out : {"mkv", "png"}) {
      // The extension picks both the input and the output, giving t1.mkv, t1.png and so on.
      RunResult r = Tinct({"-q", "-t", threads, dir / (std::string("in.") + out),
                           dir / (std::string("t") + threads + "." + out), script});
      ASSERT_EQ(r.status, 0) << r.err;
    }
  }
  const Bytes one = ReadFile(dir / "t1.mkv");
  // Without this, empty files would pass the comparisons below.
  ASSERT_FALSE(one.empty());
  EXPECT_EQ(ReadFile(dir / "t2.mkv"), one);
  EXPECT_EQ(ReadFile(dir / "t5.mkv"), one);
  // Still images are cut into row bands when there are several threads.
  const Bytes png = ReadFile(dir / "t1.png");
  ASSERT_FALSE(png.empty());
  EXPECT_EQ(ReadFile(dir / "t2.png"), png);
  EXPECT_EQ(ReadFile(dir / "t5.png"), png);
}

TEST(Sequences, WrittenAndReadByPattern) {
  TempDir dir;
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24:rate=25", "-frames:v", "4", "-c:v", "ffv1",
          dir / "in.mkv"});
  RunResult r = Tinct({"-q", dir / "in.mkv", dir / "f_%03d.png", "Tinctessa(cont=1.2)"});
  ASSERT_EQ(r.status, 0) << r.err;
  // File numbers start at 1, and the listing is compared in order and in full, so a leftover
  // temporary entry fails as well.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"f_001.png", "f_002.png", "f_003.png",
                                                     "f_004.png", "in.mkv"}));
  r = Tinct({"-q", "--raw", dir / "f_%03d.png", dir / "back.bgra", "Tinctessa()"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Four frames of 32 x 24 pixels at four bytes each, 12288 bytes, show that the whole pattern was
  // read back with no header or row padding.
  EXPECT_EQ(ReadFile(dir / "back.bgra").size(), 4u * 32 * 24 * 4);
  // A chosen frame as a still image.
  r = Tinct({"-q", "--frame", "2", dir / "in.mkv", dir / "third.png", "Tinctessa(cont=1.2)"});
  ASSERT_EQ(r.status, 0) << r.err;
  // --frame counts from 0 while the files count from 1, so frame 2 is f_003.png. Both went through
  // the same script, so their bytes must match.
  EXPECT_EQ(ReadFile(dir / "third.png"), ReadFile(dir / "f_003.png"));
}

TEST(Interrupt, CtrlCStopsAndLeavesNothing) {
  TempDir dir;
  // Starts tinct by hand to keep its pid for the signal and to send its stderr to a file inside
  // the watched folder.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    freopen("/dev/null", "r", stdin);
    freopen((dir / "err.log.tmp").c_str(), "w", stderr);
    execl(TINCT_EXE, TINCT_EXE, "--plugin", TINCT_PLUGIN_FILE, "-q",
          "lavfi:testsrc2=size=64x48:rate=25", (dir / "endless.mkv").c_str(), "Tinctora(hue=10)",
          static_cast<char*>(nullptr));
    // Reached if execl fails. _exit leaves without running the exit handlers and stdio flushes
    // inherited from the test process.
    _exit(127);
  }
  // Wait until it is writing, then interrupt.
  for (int i = 0; i < 200; ++i) {
    std::vector<std::string> e = dir.Entries();
    // The log is the first entry, so a second one means output has begun. The wait gives up after
    // about 200 x 10 ms and goes on to the signal regardless.
    if (e.size() > 1) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  // tinct has to catch the signal and exit by itself; a process killed by SIGINT would not count
  // as exited.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  const Bytes err = ReadFile(dir / "err.log.tmp");
  EXPECT_NE(std::string(err.begin(), err.end()).find("interrupted"), std::string::npos);
  // The log alone may remain: neither endless.mkv nor a temporary file.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"err.log.tmp"});
}

TEST(Listing, ListAndInfo) {
  RunResult r = Tinct({"--list"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Tinctora(clip [, hue=float] [, sat=float] [, bright=float] [, cont=float] "
                       "[, brightness=string])"),
            std::string::npos);
  EXPECT_NE(r.out.find("Tinctessa(clip [, hue=float]"), std::string::npos);
  EXPECT_NE(r.out.find("Tinctivo(clip [, hue=float]"), std::string::npos);

  TempDir dir;
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=24", "-frames:v", "6", "-c:v", "ffv1",
          dir / "in.mkv"});
  r = Tinct({"--info", "--rgb24", dir / "in.mkv", "Tinctivo(sat=2)"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Matroska states no count: it is the duration's, and said to be.
  EXPECT_NE(r.out.find("width: 64\nheight: 48\nframes: about 6 (estimated from the container's "
                       "duration)\nframe rate: 24/1"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("pixel type: RGB24"), std::string::npos) << r.out;
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"in.mkv"});

  // Without a script: the input's own properties, and no plugin is needed for them.
  r = clitest::Run(TINCT_EXE, {"--plugin", dir / "nosuch.so", "--info", dir / "in.mkv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("width: 64\nheight: 48\nframes: about 6 (estimated from the container's "
                       "duration)\nframe rate: 24/1"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("pixel type: RGB32"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("source: ffv1 "), std::string::npos) << r.out;
}

// The summary names the container written, and the container is the one named.
TEST(Summary, NamesTheContainer) {
  TempDir dir;
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-frames:v", "3", "-c:v", "ffv1",
          dir / "in.mkv"});
  // The brand is the four-character code in the file's header, so "qt" is padded with two spaces.
  // Reading it back checks the container itself, not just what the summary claims.
  const struct {
    const char* name;
    const char* describe;
    const char* brand;
  } cases[] = {{"out.mov", "(H.264 in QuickTime MOV)", "qt  "},
               {"out.mp4", "(H.264 in MP4)", "isom"}};
  for (const auto& c : cases) {
    // Runs without -q, as the summary checked below is printed on stderr.
    const RunResult r = Tinct({dir / "in.mkv", dir / c.name, "Tinctora"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The newline in the pattern requires the description to end its line.
    EXPECT_NE(r.err.find(std::string(c.name) + " " + c.describe + "\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(Ffprobe({"-show_entries", "format_tags=major_brand", "-of", "csv=p=0", dir / c.name}),
              std::string(c.brand) + "\n");
  }
}

}  // namespace
}  // namespace tinct::clitest
