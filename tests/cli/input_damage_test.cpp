// Damage to the input is named by the frame it is in, however many frame threads decode it; and
// an interrupt while the input is still being opened or probed is reported as an interrupt.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "harness.h"

namespace tinct::clitest {
namespace {

const Bytes kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::vector<size_t> PngStarts(const Bytes& b) {
  std::vector<size_t> at;
  for (auto it = b.begin();
       (it = std::search(it, b.end(), kPngSignature.begin(), kPngSignature.end())) != b.end(); ++it)
    at.push_back(static_cast<size_t>(it - b.begin()));
  return at;
}

// 30 PNG frames in Matroska: frame decoders run in parallel, up to one per thread.
Bytes PngVideo(const TempDir& dir) {
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-frames:v", "30", "-c:v", "png",
          dir / "whole.mkv"});
  Bytes b = ReadFile(dir / "whole.mkv");
  unlink((dir / "whole.mkv").c_str());
  return b;
}

TEST(InputDamage, NamedByItsFrameWithAnyThreadCount) {
  TempDir dir;
  const Bytes whole = PngVideo(dir);
  const std::vector<size_t> starts = PngStarts(whole);
  ASSERT_EQ(starts.size(), 30u);
  Bytes damaged = whole;
  damaged[starts[20] + 40] ^= 0xFF;  // inside frame 20's first chunk: its CRC no longer matches
  WriteFile(dir / "damaged.mkv", damaged);
  // Cut inside frame 17: frames 0 to 16 are whole.
  WriteFile(dir / "cut.mkv",
            Bytes(whole.begin(), whole.begin() + static_cast<long>((starts[17] + starts[18]) / 2)));
  const struct {
    const char* input;
    const char* message;
  } inputs[] = {
      {"damaged.mkv", "damaged.mkv' is corrupt or truncated at frame 20: CRC mismatch in chunk\n"},
      {"cut.mkv", "cut.mkv' is corrupt or truncated at frame 17: File ended prematurely\n"}};
  for (const auto& in : inputs) {
    for (const char* threads : {"1", "2", "4", "8"}) {
      const RunResult r = Tinct({"-q", "-t", threads, dir / in.input, dir / "o.mkv", "Tinctora"});
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(r.err, "tinct: input '" + dir.path() + "/" + in.message) << threads << " threads";
      EXPECT_FALSE(Exists(dir / "o.mkv"));
    }
  }
}

// The input is a FIFO whose writer delivers the first bytes of a file and then stalls: tinct
// is blocked opening or probing it when the signal comes.
TEST(InputDamage, InterruptWhileOpeningIsAnInterrupt) {
  TempDir dir;
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-frames:v", "5", "-c:v", "ffv1",
          dir / "video.mkv"});
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-frames:v", "25", "-c:v",
          "libx264", dir / "video.ts"});
  const Bytes mkv = ReadFile(dir / "video.mkv"), ts = ReadFile(dir / "video.ts");
  unlink((dir / "video.mkv").c_str());
  unlink((dir / "video.ts").c_str());
  const struct {
    const Bytes& file;
    size_t bytes;
  } cases[] = {
      {mkv, 64},     // not enough to tell the format: opening
      {mkv, 20000},  // the header and part of the first frame
      {ts, 3000},    // part of the first frame, which probing the stream decodes
  };
  for (const auto& c : cases) {
    const Bytes& video = c.file;
    const size_t bytes = c.bytes;
    const std::string fifo = dir / "in.mkv";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread writer([&] {
      int fd = open(fifo.c_str(), O_WRONLY);
      if (fd < 0) return;
      EXPECT_EQ(write(fd, video.data(), bytes), static_cast<ssize_t>(bytes));
      std::unique_lock<std::mutex> lock(m);
      cv.wait_for(lock, std::chrono::seconds(8), [&] { return done; });  // a stall, not forever
      close(fd);
    });
    SpawnOptions options;
    options.stderrPath = dir.path() + ".err";
    const pid_t pid = SpawnTinct({"-q", fifo, dir / "o.mkv", "Tinctora"}, options);
    ASSERT_TRUE(WaitForEntry(dir, ".o.mkv.tinct-"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // reading, most likely blocked
    kill(pid, SIGINT);
    const Finished f = WaitFor(pid);
    {
      std::lock_guard<std::mutex> lock(m);
      done = true;
    }
    cv.notify_all();
    writer.join();
    const Bytes err = ReadFile(options.stderrPath);
    unlink(options.stderrPath.c_str());
    unlink(fifo.c_str());
    EXPECT_EQ(f.status, 130) << bytes << " bytes";
    EXPECT_EQ(std::string(err.begin(), err.end()), "tinct: interrupted\n") << bytes << " bytes";
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{}) << bytes << " bytes";
  }
}

}  // namespace
}  // namespace tinct::clitest
