// Per-level speed of the colour kernels on one core, as a plain program that builds for Linux and
// for Win32 (where no benchmark library is at hand), so the DLL's code can be timed under wine
// next to the Linux library's in the same run. Prints "transform format level Mpix/s" lines.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/intensity.h"
#include "core/simd.h"
#include "core/value_lightness.h"
#include "frames.h"

using namespace tinct;
using namespace tinct::bench;

namespace {

constexpr int kPasses = 15;

// Median time of kPasses adjustments, each of a fresh copy of the frame (the copy not timed).
template <class Transform>
double MedianSeconds(const Transform& t, const std::vector<uint8_t>& source, int step) {
  std::vector<uint8_t> frame(source.size());
  std::vector<double> times;
  for (int pass = 0; pass < kPasses; ++pass) {
    std::memcpy(frame.data(), source.data(), source.size());
    const auto start = std::chrono::steady_clock::now();
    t.Process(FrameView{frame.data(), kWidth * step, kWidth * step, kHeight, step});
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::nth_element(times.begin(), times.begin() + kPasses / 2, times.end());
  return times[kPasses / 2];
}

}  // namespace

int main() {
  const TestFrame frame = GradientFrame();
  const Parameters grade{20.0, 1.2, 5.0, 1.1};  // the benchmark program's typical grade
  const SimdLevel best = BestSupportedSimdLevel();
  for (int step : {4, 3}) {
    for (int level = 0; level <= static_cast<int>(best); ++level) {
      const auto simd = static_cast<SimdLevel>(level);
      const auto value = std::make_unique<ValueLightnessTransform>(grade, BrightnessMode::kValue, simd);
      const auto lightness = std::make_unique<ValueLightnessTransform>(grade, BrightnessMode::kLightness, simd);
      const auto intensity = std::make_unique<IntensityTransform>(grade, simd);
      const char* format = step == 4 ? "rgb32" : "rgb24";
      const char* name = SimdLevelName(simd);
      const double mpix = kPixels / 1e6;
      std::printf("value %s %s %.1f\n", format, name, mpix / MedianSeconds(*value, frame.Bytes(step), step));
      std::printf("lightness %s %s %.1f\n", format, name, mpix / MedianSeconds(*lightness, frame.Bytes(step), step));
      std::printf("intensity %s %s %.1f\n", format, name, mpix / MedianSeconds(*intensity, frame.Bytes(step), step));
    }
  }
  return 0;
}
