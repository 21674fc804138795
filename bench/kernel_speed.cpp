// Per-level speed of the colour kernels on one core, as a plain program that builds for Linux and
// for Win32 (where no benchmark library is at hand), so the DLL's code can be timed under wine
// next to the Linux library's in the same run. Prints "transform frame format level Mpix/s" lines.
//
//   kernel_speed [--frame NAME=RAW_BGRA_1920x1080]... [--passes N]
//
// The gradient frame is always built in; other frames come as raw files, since the Win32 build
// cannot run ffmpeg (bench/kernel_rounds.sh renders testsrc2 for both builds).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/transform.h"
#include "frames.h"

using namespace tinct;
using namespace tinct::bench;

namespace {

// Median time of `passes` adjustments, each of a fresh copy of the frame (the copy not timed).
double MedianSeconds(const Transform& t, const std::vector<uint8_t>& source, int step, int passes) {
  std::vector<uint8_t> frame(source.size());
  std::vector<double> times;
  for (int pass = 0; pass < passes; ++pass) {
    std::memcpy(frame.data(), source.data(), source.size());
    const auto start = std::chrono::steady_clock::now();
    t.Process(FrameView{frame.data(), kWidth * step, kWidth * step, kHeight, step});
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::nth_element(times.begin(), times.begin() + passes / 2, times.end());
  return times[passes / 2];
}

int Usage() {
  std::fprintf(stderr, "usage: kernel_speed [--frame NAME=RAW_BGRA_1920x1080]... [--passes N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int passes = 15;
  std::vector<TestFrame> frames;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (i + 1 == argc || (arg != "--frame" && arg != "--passes")) return Usage();
      const std::string value = argv[++i];
      if (arg == "--passes") {
        passes = std::atoi(value.c_str());
        if (passes < 1) return Usage();
        continue;
      }
      const size_t eq = value.find('=');
      if (eq == 0 || eq == std::string::npos || eq + 1 == value.size()) return Usage();
      frames.push_back(RawBgraFrame(value.substr(0, eq), value.substr(eq + 1)));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kernel_speed: %s\n", e.what());
    return 1;
  }
  frames.push_back(GradientFrame());

  const Parameters grade{20.0, 1.2, 5.0, 1.1};  // the benchmark program's typical grade
  const SimdLevel best = BestSupportedSimdLevel();
  const double mpix = kPixels / 1e6;
  for (int level = 0; level <= static_cast<int>(best); ++level) {
    const auto simd = static_cast<SimdLevel>(level);
    const char* name = SimdLevelName(simd);
    const Model models[] = {Model::kValue, Model::kLightness, Model::kIntensity};
    std::unique_ptr<const Transform> transforms[3];
    for (int m = 0; m < 3; ++m) transforms[m] = MakeTransform(models[m], grade, simd);
    for (const TestFrame& frame : frames)
      for (int step : {4, 3}) {
        const char* format = step == 4 ? "rgb32" : "rgb24";
        const std::vector<uint8_t>& bytes = frame.Bytes(step);
        const char* f = frame.name.c_str();
        for (int m = 0; m < 3; ++m)
          std::printf("%s %s %s %s %.1f\n", ModelName(models[m]), f, format, name,
                      mpix / MedianSeconds(*transforms[m], bytes, step, passes));
      }
  }
  return 0;
}
