// What the deep-format tests share: the formats, planar buffers of raw sample bits, 8-bit
// colours lifted to a depth, random deep samples (out-of-range and non-finite ones included),
// and an IEEE half decoded and rounded in double, apart from the core's conversions.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/deep/deep_transform.h"

namespace tinct::deep_testing {

using deep::Sample;
using deep::SampleFormat;

struct FormatCase {
  const char* name;
  SampleFormat format;
};

// The depths measured: integers at both ends and between, half and single floats.
inline const FormatCase kFormats[] = {
    {"u9", {Sample::kUint, 9}},      {"u10", {Sample::kUint, 10}}, {"u12", {Sample::kUint, 12}},
    {"u14", {Sample::kUint, 14}},    {"u16", {Sample::kUint, 16}}, {"half", {Sample::kHalf, 16}},
    {"float", {Sample::kFloat, 32}},
};

inline const char* FormatName(SampleFormat f) {
  for (const FormatCase& c : kFormats)
    if (c.format.sample == f.sample && c.format.bits == f.bits) return c.name;
  return f.sample == Sample::kUint ? "uint" : "?";
}

inline uint32_t FloatBits(float v) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}
inline float BitsFloat(uint32_t b) {
  float v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

// An IEEE half's value in double, from its fields.
inline double DecodeHalf(uint16_t h) {
  const int exp = (h >> 10) & 31, mant = h & 0x3ff;
  const double sign = h & 0x8000 ? -1.0 : 1.0;
  if (exp == 31)
    return mant ? std::numeric_limits<double>::quiet_NaN()
                : sign * std::numeric_limits<double>::infinity();
  if (exp == 0) return sign * std::ldexp(mant, -24);
  return sign * std::ldexp(1024 + mant, exp - 25);
}

// Every half decoded, once.
inline const std::vector<double>& HalfValues() {
  static const std::vector<double> table = [] {
    std::vector<double> t(65536);
    for (uint32_t h = 0; h < 65536; ++h) t[h] = DecodeHalf(static_cast<uint16_t>(h));
    return t;
  }();
  return table;
}

// The half nearest to v (not NaN), ties to the even one; at or past 65520 (halfway from the
// largest half, 65504, to 2^16) infinity.
inline uint16_t NearestHalf(double v) {
  const uint16_t sign = std::signbit(v) ? 0x8000 : 0;
  const double a = std::fabs(v);
  if (a >= 65520.0) return sign | 0x7c00;
  // Positive halves are ordered as their bits: the last one not above a.
  const std::vector<double>& values = HalfValues();
  const uint16_t lo = static_cast<uint16_t>(
      std::upper_bound(values.begin(), values.begin() + 0x7c00, a) - values.begin() - 1);
  const double below = values[lo];
  const double above = lo == 0x7bff ? 65536.0 : values[lo + 1];
  const double toBelow = a - below, toAbove = above - a;  // exact: both fit in a double
  uint16_t h = lo;
  if (toAbove < toBelow || (toAbove == toBelow && (lo & 1))) h = static_cast<uint16_t>(lo + 1);
  return sign | h;
}

// Planes of one format, each row `width` samples and then `pad` bytes, the rows in memory top
// to bottom; samples are read and written as raw bits (a float's bits, a 16-bit word).
class Planes {
 public:
  Planes(SampleFormat f, int width, int height, int pad = 0)
      : format_(f),
        width_(width),
        height_(height),
        pitch_(static_cast<ptrdiff_t>(width) * deep::BytesPerSample(f) + pad) {
    for (auto& p : plane_) p.assign(static_cast<size_t>(pitch_) * height, 0);
  }

  SampleFormat Format() const { return format_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  ptrdiff_t Pitch() const { return pitch_; }
  size_t Pixels() const { return static_cast<size_t>(width_) * height_; }

  uint32_t Get(int c, size_t i) const { return GetAt(c, Offset(i)); }
  void Set(int c, size_t i, uint32_t bits) { SetAt(c, Offset(i), bits); }
  // Every byte, padding included.
  std::vector<uint8_t>& Bytes(int c) { return plane_[c]; }
  const std::vector<uint8_t>& Bytes(int c) const { return plane_[c]; }

  // Through `t`, in place, or from `src` (the same shape) into these planes.
  void Apply(const deep::DeepTransform& t) {
    deep::PlanarFrame f{};
    for (int c = 0; c < 3; ++c) {
      f.src[c] = plane_[c].data();
      f.dst[c] = plane_[c].data();
      f.srcPitch[c] = f.dstPitch[c] = pitch_;
    }
    f.width = width_;
    f.height = height_;
    t.ProcessPlanar(f);
  }
  void ApplyFrom(const deep::DeepTransform& t, const Planes& src) {
    deep::PlanarFrame f{};
    for (int c = 0; c < 3; ++c) {
      f.src[c] = src.plane_[c].data();
      f.dst[c] = plane_[c].data();
      f.srcPitch[c] = src.pitch_;
      f.dstPitch[c] = pitch_;
    }
    f.width = width_;
    f.height = height_;
    t.ProcessPlanar(f);
  }

  bool SameBytes(const Planes& o) const {
    return plane_[0] == o.plane_[0] && plane_[1] == o.plane_[1] && plane_[2] == o.plane_[2];
  }
  // The first pixel whose samples differ from o's, or Pixels().
  size_t FirstDifference(const Planes& o) const {
    for (size_t i = 0; i < Pixels(); ++i)
      for (int c = 0; c < 3; ++c)
        if (Get(c, i) != o.Get(c, i)) return i;
    return Pixels();
  }

 private:
  size_t Offset(size_t i) const {
    const size_t bytes = static_cast<size_t>(deep::BytesPerSample(format_));
    if (pitch_ == static_cast<ptrdiff_t>(bytes) * width_) return i * bytes;  // no padding
    return static_cast<size_t>(pitch_) * (i / width_) + (i % width_) * bytes;
  }
  uint32_t GetAt(int c, size_t off) const {
    if (format_.sample == Sample::kFloat) {
      uint32_t b;
      std::memcpy(&b, &plane_[c][off], 4);
      return b;
    }
    uint16_t w;
    std::memcpy(&w, &plane_[c][off], 2);
    return w;
  }
  void SetAt(int c, size_t off, uint32_t bits) {
    if (format_.sample == Sample::kFloat) {
      std::memcpy(&plane_[c][off], &bits, 4);
    } else {
      const uint16_t w = static_cast<uint16_t>(bits);
      std::memcpy(&plane_[c][off], &w, 2);
    }
  }

  SampleFormat format_;
  int width_, height_;
  ptrdiff_t pitch_;
  std::vector<uint8_t> plane_[3];
};

// How the exactness test lifts an 8-bit level: x * 257 at 16 bits (exact), x shifted up
// (x * 2^(bits - 8)) at the other integer depths, x / 255 in float, the nearest half in half.
inline uint32_t LiftShifted(SampleFormat f, int x) {
  switch (f.sample) {
    case Sample::kUint:
      return f.bits == 16 ? static_cast<uint32_t>(x * 257)
                          : static_cast<uint32_t>(x) << (f.bits - 8);
    case Sample::kHalf:
      return NearestHalf(x / 255.0);
    case Sample::kFloat:
      break;
  }
  return FloatBits(x / 255.0f);
}

// The sample nearest x / 255 of full scale: the lift the accuracy measurements use, so that
// the lift itself adds no error (at 16 bits and in float it is LiftShifted).
inline uint32_t LiftNearest(SampleFormat f, int x) {
  if (f.sample != Sample::kUint) return LiftShifted(f, x);
  const long full = (1L << f.bits) - 1;
  return static_cast<uint32_t>((x * full * 2 + 255) / 510);  // round(x full / 255)
}

// A sample's value on its format's scale (NaN as NaN, inf as inf).
inline double SampleValue(SampleFormat f, uint32_t bits) {
  switch (f.sample) {
    case Sample::kUint:
      return bits;
    case Sample::kHalf:
      return HalfValues()[bits & 0xffff];
    case Sample::kFloat:
      break;
  }
  return BitsFloat(bits);
}

// Every sample of plane c as its value (SampleValue), in pixel order.
inline void PlaneValues(const Planes& p, int c, std::vector<double>& out) {
  const SampleFormat f = p.Format();
  out.resize(p.Pixels());
  for (int y = 0; y < p.Height(); ++y) {
    const uint8_t* row = p.Bytes(c).data() + p.Pitch() * y;
    double* o = out.data() + static_cast<size_t>(p.Width()) * y;
    if (f.sample == Sample::kFloat) {
      for (int x = 0; x < p.Width(); ++x) {
        float v;
        std::memcpy(&v, row + 4 * x, 4);
        o[x] = v;
      }
    } else {
      const std::vector<double>& halves = HalfValues();
      for (int x = 0; x < p.Width(); ++x) {
        uint16_t w;
        std::memcpy(&w, row + 2 * x, 2);
        o[x] = f.sample == Sample::kHalf ? halves[w] : w;
      }
    }
  }
}

// Random samples. kInRange: uniform over the format's own range (every word up to full scale,
// floats uniform in [0, 1], halves uniform over the halves in [0, 1]). kAny adds what a frame
// may hold beyond it: words above full scale; negatives, superwhites, infinities, NaNs with
// payloads, -0 and subnormals in float; any of the 65536 halves.
enum class Spread { kInRange, kAny };

class RandomSamples {
 public:
  explicit RandomSamples(uint64_t seed) : rng_(seed) {}

  uint32_t Next(SampleFormat f, Spread spread) {
    const uint32_t full = f.sample == Sample::kUint ? (1u << f.bits) - 1 : 0;
    const bool wild = spread == Spread::kAny && Below(4) == 0;  // a quarter out of the way
    switch (f.sample) {
      case Sample::kUint:
        // (16-bit words hold nothing above full scale at 16 bits)
        return wild && full < 65535 ? full + 1 + Below(65535 - full) : Below(full + 1);
      case Sample::kHalf:
        return wild ? Below(65536) : Below(0x3c01);  // 0x3c00 is 1.0
      case Sample::kFloat:
        break;
    }
    if (!wild) return FloatBits(std::uniform_real_distribution<float>(0.0f, 1.0f)(rng_));
    switch (Below(8)) {
      case 0:
        return static_cast<uint32_t>(rng_());  // any bits
      case 1:
        return FloatBits(-std::ldexp(Unit(), static_cast<int>(Below(40)) - 20));  // negative
      case 2:
        return FloatBits(1.0f + std::ldexp(Unit(), static_cast<int>(Below(130)) - 2));  // super
      case 3:
        return Below(2) ? 0x7f800000u : 0xff800000u;  // +-inf
      case 4:  // NaN, either sign, quiet or signalling, with a payload
        return (Below(2) << 31) | 0x7f800000u | (1 + Below(0x7fffff));
      case 5:
        return 0x80000000u;  // -0
      case 6:
        return (Below(2) << 31) | (1 + Below(0x7fffff));  // subnormal
      default:
        return FloatBits(Below(2) ? 1.0f : 0.0f);
    }
  }

  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }
  float Unit() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng_); }

 private:
  std::mt19937_64 rng_;
};

// Planes of n pixels (rows of `width`) filled with random samples.
inline Planes RandomPlanes(SampleFormat f, size_t n, Spread spread, uint64_t seed,
                           int width = 1024) {
  const int w = static_cast<int>(std::min<size_t>(n, width));
  Planes p(f, w, static_cast<int>((n + w - 1) / w));
  RandomSamples rs(seed);
  for (size_t i = 0; i < p.Pixels(); ++i)
    for (int c = 0; c < 3; ++c) p.Set(c, i, rs.Next(f, spread));
  return p;
}

// The 8-bit colours first..first+count-1 (colour i: red i >> 16, green (i >> 8) & 255, blue
// i & 255), lifted by `lift`, in rows of 4096.
template <class Lift>
Planes LiftedColours(SampleFormat f, uint32_t first, uint32_t count, Lift lift) {
  const int w = static_cast<int>(std::min<uint32_t>(count, 4096));
  Planes p(f, w, static_cast<int>((count + w - 1) / w));
  uint32_t table[256];
  for (int x = 0; x < 256; ++x) table[x] = lift(f, x);
  for (uint32_t k = 0; k < p.Pixels(); ++k) {
    const uint32_t i = (first + std::min(k, count - 1)) & 0xffffff;
    p.Set(0, k, table[i >> 16]);
    p.Set(1, k, table[(i >> 8) & 255]);
    p.Set(2, k, table[i & 255]);
  }
  return p;
}

}  // namespace tinct::deep_testing
