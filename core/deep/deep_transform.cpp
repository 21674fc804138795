#include "core/deep/deep_transform.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "core/deep/scalar_lanes.h"

namespace tinct::deep {
namespace {

// Pixels per pass through the float rows: three 2 KiB arrays, well inside L1.
constexpr int kChunk = 512;

using S = ScalarLanes;  // the clamps below follow the kernels' Max/Min

const uint8_t* Row(const void* base, ptrdiff_t pitch, int y) {
  return static_cast<const uint8_t*>(base) + pitch * y;
}
uint8_t* Row(void* base, ptrdiff_t pitch, int y) { return static_cast<uint8_t*>(base) + pitch * y; }

float LoadUint(uint16_t v, float full) { return S::Min(static_cast<float>(v), full); }

// Clamped to [0, 1]; NaN becomes 0 here, and the store puts such a pixel back as it was.
float LoadFloat(float v) { return S::Min(S::Max(v, 0.0f), 1.0f); }

uint16_t StoreUint(float v, float full) {
  return static_cast<uint16_t>(static_cast<int>(S::Min(S::Max(v, 0.0f), full) + 0.5f));
}

}  // namespace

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

void DeepTransform::Rows(float* r, float* g, float* b, int n) const {
  const int padded = (n + rows_.lanes - 1) / rows_.lanes * rows_.lanes;
  for (int i = n; i < padded; ++i) r[i] = g[i] = b[i] = 0.0f;
  switch (model_) {
    case Model::kValue:
      rows_.value(args_, r, g, b, padded);
      break;
    case Model::kLightness:
      rows_.lightness(args_, r, g, b, padded);
      break;
    case Model::kIntensity:
      rows_.intensity(args_, r, g, b, padded);
      break;
  }
}

void DeepTransform::ProcessPlanar(const PlanarFrame& fr) const noexcept {
  alignas(64) float buf[3][kChunk];
  const float full = args_.full;
  for (int y = 0; y < fr.height; ++y) {
    const uint8_t* in[3];
    uint8_t* out[3];
    for (int c = 0; c < 3; ++c) {
      in[c] = Row(fr.src[c], fr.srcPitch[c], y);
      out[c] = Row(fr.dst[c], fr.dstPitch[c], y);
    }
    for (int x0 = 0; x0 < fr.width; x0 += kChunk) {
      const int n = fr.width - x0 < kChunk ? fr.width - x0 : kChunk;
      switch (format_.sample) {
        case Sample::kUint: {
          for (int c = 0; c < 3; ++c) {
            const uint16_t* s = reinterpret_cast<const uint16_t*>(in[c]) + x0;
            for (int i = 0; i < n; ++i) buf[c][i] = LoadUint(s[i], full);
          }
          Rows(buf[0], buf[1], buf[2], n);
          for (int c = 0; c < 3; ++c) {
            uint16_t* d = reinterpret_cast<uint16_t*>(out[c]) + x0;
            for (int i = 0; i < n; ++i) d[i] = StoreUint(buf[c][i], full);
          }
          break;
        }
        case Sample::kFloat: {
          const float* s[3];
          float* d[3];
          for (int c = 0; c < 3; ++c) {
            s[c] = reinterpret_cast<const float*>(in[c]) + x0;
            d[c] = reinterpret_cast<float*>(out[c]) + x0;
            for (int i = 0; i < n; ++i) buf[c][i] = LoadFloat(s[c][i]);
          }
          Rows(buf[0], buf[1], buf[2], n);
          for (int i = 0; i < n; ++i) {
            const float r = s[0][i], g = s[1][i], b = s[2][i];
            const bool nan = std::isnan(r) || std::isnan(g) || std::isnan(b);
            for (int c = 0; c < 3; ++c)
              d[c][i] = nan ? s[c][i] : S::Min(S::Max(buf[c][i], 0.0f), 1.0f);
          }
          break;
        }
        case Sample::kHalf: {
          const uint16_t* s[3];
          uint16_t* d[3];
          for (int c = 0; c < 3; ++c) {
            s[c] = reinterpret_cast<const uint16_t*>(in[c]) + x0;
            d[c] = reinterpret_cast<uint16_t*>(out[c]) + x0;
            for (int i = 0; i < n; ++i) buf[c][i] = LoadFloat(HalfToFloat(s[c][i]));
          }
          Rows(buf[0], buf[1], buf[2], n);
          for (int i = 0; i < n; ++i) {
            // A half is NaN when its exponent is all ones and its mantissa is not zero.
            auto isNan = [](uint16_t h) { return (h & 0x7fffu) > 0x7c00u; };
            const bool nan = isNan(s[0][i]) || isNan(s[1][i]) || isNan(s[2][i]);
            for (int c = 0; c < 3; ++c)
              d[c][i] = nan ? s[c][i] : FloatToHalf(S::Min(S::Max(buf[c][i], 0.0f), 1.0f));
          }
          break;
        }
      }
    }
  }
}

void DeepTransform::ProcessPacked(const PackedFrame& fr) const noexcept {
  if (format_.sample != Sample::kUint) return;
  alignas(64) float buf[3][kChunk];
  const float full = args_.full;
  const int step = fr.step;
  for (int y = 0; y < fr.height; ++y) {
    const uint16_t* in = reinterpret_cast<const uint16_t*>(Row(fr.src, fr.srcPitch, y));
    uint16_t* out = reinterpret_cast<uint16_t*>(Row(fr.dst, fr.dstPitch, y));
    for (int x0 = 0; x0 < fr.width; x0 += kChunk) {
      const int n = fr.width - x0 < kChunk ? fr.width - x0 : kChunk;
      const uint16_t* s = in + ptrdiff_t{x0} * step;
      uint16_t* d = out + ptrdiff_t{x0} * step;
      for (int i = 0; i < n; ++i) {  // blue, green, red in memory
        buf[2][i] = LoadUint(s[i * step], full);
        buf[1][i] = LoadUint(s[i * step + 1], full);
        buf[0][i] = LoadUint(s[i * step + 2], full);
      }
      Rows(buf[0], buf[1], buf[2], n);
      for (int i = 0; i < n; ++i) {
        const uint16_t alpha = step == 4 ? s[i * 4 + 3] : 0;
        d[i * step] = StoreUint(buf[2][i], full);
        d[i * step + 1] = StoreUint(buf[1][i], full);
        d[i * step + 2] = StoreUint(buf[0][i], full);
        if (step == 4) d[i * 4 + 3] = alpha;
      }
    }
  }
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
