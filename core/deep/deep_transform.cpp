#include "core/deep/deep_transform.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace tinct::deep {

float HalfToFloat(uint16_t h) {
  const uint32_t sign = uint32_t{h & 0x8000u} << 16;
  const uint32_t exp = (h >> 10) & 31, mant = h & 0x3ffu;
  uint32_t bits;
  if (exp == 0) {
    const float v = std::ldexp(static_cast<float>(mant), -24);  // exact: subnormal or zero
    return sign ? -v : v;
  }
  if (exp == 31)
    bits = sign | 0x7f800000u | (mant << 13);
  else
    bits = sign | ((exp + 112) << 23) | (mant << 13);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

uint16_t FloatToHalf(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
  const float a = std::fabs(v);
  if (std::isnan(v)) return static_cast<uint16_t>(sign | 0x7e00u);
  if (a >= 65520.0f) return static_cast<uint16_t>(sign | 0x7c00u);  // rounds to infinity
  if (a < 6.103515625e-05f) {           // below the smallest normal half: multiples of 2^-24
    const float x = std::ldexp(a, 24);  // exact
    const float q = std::floor(x), rest = x - q;
    uint32_t n = static_cast<uint32_t>(q);
    if (rest > 0.5f || (rest == 0.5f && (n & 1))) ++n;
    return static_cast<uint16_t>(sign | n);  // 1024 is the smallest normal, as it should be
  }
  std::memcpy(&bits, &a, sizeof bits);
  const uint32_t mant = bits & 0x7fffffu;
  uint32_t h = ((((bits >> 23) & 0xffu) - 112) << 10) | (mant >> 13);
  const uint32_t rest = mant & 0x1fffu;
  if (rest > 0x1000u || (rest == 0x1000u && (h & 1))) ++h;  // a carry moves into the exponent
  return static_cast<uint16_t>(sign | h);
}

DeepTransform::DeepTransform(Model model, const Parameters& params, SampleFormat format,
                             SimdLevel level)
    : model_(model),
      format_(format),
      level_(level),
      args_(MakeKernelArguments(params, format)),
      rows_(SelectDeepRows(level)) {}

void DeepTransform::ProcessPlanar(const PlanarFrame& fr) const noexcept {
  rows_.planar(args_, model_, format_.sample, fr);
}

void DeepTransform::ProcessPacked(const PackedFrame& fr) const noexcept {
  if (format_.sample != Sample::kUint) return;
  rows_.packed(args_, model_, fr);
}

namespace {

SimdLevel LevelFor(std::optional<SimdLevel> level) {
  std::optional<SimdLevel> asked = RequestedSimdLevel(level);
  const SimdLevel best = BestSupportedSimdLevel();
  if (!asked) return best;
  return static_cast<int>(*asked) > static_cast<int>(best) ? best : *asked;
}

}  // namespace

std::unique_ptr<const DeepTransform> MakeDeepTransform(Model model, const Parameters& params,
                                                       SampleFormat format,
                                                       std::optional<SimdLevel> level) {
  if (!IsDeepFormat(format)) throw std::invalid_argument("not a deep sample format");
  return std::make_unique<DeepTransform>(model, params, format, LevelFor(level));
}

std::unique_ptr<const DeepTransform> MakeDeepTransform(Model model, const Parameters& params,
                                                       SampleFormat format,
                                                       std::optional<SimdLevel> level,
                                                       const std::nothrow_t&) noexcept {
  try {
    if (!IsDeepFormat(format)) return nullptr;
    return std::unique_ptr<const DeepTransform>(
        new (std::nothrow) DeepTransform(model, params, format, LevelFor(level)));
  } catch (...) {  // TINCT_SIMD naming no level
    return nullptr;
  }
}

}  // namespace tinct::deep
