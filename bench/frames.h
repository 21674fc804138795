// 1920x1080 frames of generated content for the benchmarks, in RGB24 and RGB32.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tinct::bench {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr size_t kPixels = size_t{kWidth} * kHeight;

struct TestFrame {
  std::string name;
  std::vector<uint8_t> bgr24;  // tight rows
  std::vector<uint8_t> bgra;   // tight rows, alpha 255
  const std::vector<uint8_t>& Bytes(int step) const { return step == 3 ? bgr24 : bgra; }
};

// FFmpeg's testsrc2 pattern, rendered by the ffmpeg program; throws if it cannot run.
TestFrame FfmpegTestFrame();
// A smooth two-dimensional colour gradient.
TestFrame GradientFrame();
// A 1920x1080 BGRA file, tight rows (for programs that cannot run ffmpeg, such as the Win32
// build): RGB24 is its colour bytes, alpha set to 255 as in the other frames. Throws if the file
// is missing or not exactly one frame.
TestFrame RawBgraFrame(std::string name, const std::string& path);

}  // namespace tinct::bench
