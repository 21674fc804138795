#include "core/deep/kernel_arguments.h"

#include <cmath>

namespace tinct::deep {
namespace {

double Saturated(double value, double limit, double fallback) {
  if (std::isnan(value)) return fallback;
  return value > limit ? limit : (value < -limit ? -limit : value);
}

}  // namespace

KernelArguments MakeKernelArguments(const Parameters& p, SampleFormat format) {
  const double full = FullScale(format);
  const double sat = Saturated(p.sat, kMaxFactor, 1.0);
  const double cont = Saturated(p.cont, kMaxFactor, 1.0);
  const double bright = Saturated(p.bright, kMaxBright, 0.0);
  double hue = std::isfinite(p.hue) ? std::fmod(p.hue, 360.0) : 0.0;  // fmod is exact
  if (hue < 0) hue += 360.0;
  float sixths = static_cast<float>(hue / 60.0);
  if (!(sixths < 6.0f)) sixths = 0.0f;  // a hue just below 360 can round up to a whole turn
  KernelArguments a{};
  a.full = static_cast<float>(full);
  a.twoFull = static_cast<float>(2 * full);
  a.hueSixths = sixths;
  a.sat = static_cast<float>(sat);
  a.sat255 = static_cast<float>(255 * sat);
  a.cont = static_cast<float>(cont);
  a.contThird = static_cast<float>(cont / 3);
  a.bright = static_cast<float>(bright * full / 255.0);
  return a;
}

}  // namespace tinct::deep
