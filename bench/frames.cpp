/*
 * Every frame here ends in FromBgr24, which builds the BGRA bytes from the BGR24 ones, so both
 * layouts hold the same colours and alpha is 255 whatever the source. The ffmpeg and file readers
 * check the byte count and throw instead of returning a partial frame.
 */
#include "frames.h"

#include <cstdio>
#include <stdexcept>

namespace tinct::bench {
namespace {

// Needs kPixels * 3 bytes in bgr24, as the loop indexes it without a check.
TestFrame FromBgr24(std::string name, std::vector<uint8_t> bgr24) {
  TestFrame f{std::move(name), std::move(bgr24), std::vector<uint8_t>(kPixels * 4)};
  for (size_t i = 0; i < kPixels; ++i) {
    for (int k = 0; k < 3; ++k) f.bgra[i * 4 + k] = f.bgr24[i * 3 + k];
    f.bgra[i * 4 + 3] = 255;
  }
  return f;
}

}  // namespace

TestFrame FfmpegTestFrame() {
  // Frame 30 of the pattern: its gradients, text and moving shapes are all on screen.
  const char* cmd =
      "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=1920x1080:rate=25 -vf "
      "'select=eq(n\\,30)' "
      "-frames:v 1 -f rawvideo -pix_fmt bgr24 -";
  FILE* p = popen(cmd, "r");
  if (!p) throw std::runtime_error("cannot start ffmpeg");
  std::vector<uint8_t> bytes(kPixels * 3);
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), p);
  const int status = pclose(p);
  // Both tests come after pclose, so the pipe is closed on either outcome.
  if (got != bytes.size() || status != 0)
    throw std::runtime_error("ffmpeg did not render the testsrc2 frame (is ffmpeg installed?)");
  return FromBgr24("testsrc2", std::move(bytes));
}

TestFrame RawBgraFrame(std::string name, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw std::runtime_error("cannot open " + path);
  std::vector<uint8_t> bgra(kPixels * 4);
  const size_t got = std::fread(bgra.data(), 1, bgra.size(), f);
  // Tries one byte past the frame: fread stops at the size asked for, so its count alone cannot
  // tell a longer file.
  const bool longer = std::fgetc(f) != EOF;
  std::fclose(f);
  if (got != bgra.size() || longer)
    throw std::runtime_error(path + " is not one 1920x1080 BGRA frame (" +
                             std::to_string(bgra.size()) +
                             " bytes): " + (longer ? "longer" : std::to_string(got) + " bytes"));
  std::vector<uint8_t> bgr24(kPixels * 3);
  for (size_t i = 0; i < kPixels; ++i)
    for (int k = 0; k < 3; ++k) bgr24[i * 3 + k] = bgra[i * 4 + k];
  return FromBgr24(std::move(name), std::move(bgr24));
}

TestFrame GradientFrame() {
  std::vector<uint8_t> bytes(kPixels * 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = &bytes[(size_t(y) * kWidth + x) * 3];
      p[0] = static_cast<uint8_t>(255 * x / (kWidth - 1));   // blue left to right
      p[1] = static_cast<uint8_t>(255 * y / (kHeight - 1));  // green top to bottom
      // x + y ends at 1919 + 1079 = 2998, the divisor, so red falls from 255 at top left to 0 at
      // bottom right.
      p[2] = static_cast<uint8_t>(255 - 255 * (x + y) / (kWidth + kHeight - 2));  // red diagonal
    }
  return FromBgr24("gradient", std::move(bytes));
}

}  // namespace tinct::bench
