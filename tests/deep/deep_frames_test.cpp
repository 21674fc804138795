// Deep frames: in place and from a separate source, top-down and bottom-up, widths at the
// chunk and lane edges, each plane with its own padding that is never written; packed RGB48 and
// RGB64 with alpha untouched; integer samples above full scale clamped; float and half inputs
// out of range clamped, outputs never signed or NaN, and a NaN pixel passed through whole. A
// pixel's result must not depend on where it sits in a frame: each is held to the same pixel
// transformed alone on the scalar level, at every level the CPU has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "deep_support.h"
#include "tests/simd/cpu_levels.h"

namespace tinct {
namespace {

using deep::PackedFrame;
using deep::PlanarFrame;
using deep::Sample;
using deep::SampleFormat;
using deep_testing::BitsFloat;
using deep_testing::FloatBits;
using deep_testing::FormatCase;

constexpr Model kModels[] = {Model::kValue, Model::kLightness, Model::kIntensity};
constexpr int kWidths[] = {1, 2, 15, 16, 17, 511, 512, 513, 1025};
constexpr int kHeight = 3;
constexpr uint8_t kSentinel = 0xA5;
const Parameters kGrade{30, 1.25, -10, 1.2};

std::vector<SimdLevel> Levels() {
  std::vector<SimdLevel> v;
  for (int i = 0; i < kSimdLevelCount; ++i)
    if (testing::CpuHas(static_cast<SimdLevel>(i))) v.push_back(static_cast<SimdLevel>(i));
  return v;
}

std::unique_ptr<const deep::DeepTransform> At(Model m, const Parameters& p, SampleFormat f,
                                              SimdLevel level) {
  auto t = deep::MakeDeepTransform(m, p, f, level);
  EXPECT_EQ(t->Level(), level);
  return t;
}

// One pixel through t alone: red, green, blue sample bits in and out.
struct Rgb {
  uint32_t c[3];
  bool operator==(const Rgb& o) const { return c[0] == o.c[0] && c[1] == o.c[1] && c[2] == o.c[2]; }
};

void PrintTo(const Rgb& p, std::ostream* os) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%#x,%#x,%#x", p.c[0], p.c[1], p.c[2]);
  *os << buf;
}

Rgb Alone(const deep::DeepTransform& t, Rgb in) {
  deep_testing::Planes p(t.Format(), 1, 1);
  for (int c = 0; c < 3; ++c) p.Set(c, 0, in.c[c]);
  p.Apply(t);
  return {{p.Get(0, 0), p.Get(1, 0), p.Get(2, 0)}};
}

// Three planes, each its own allocation with its own padding after every row, filled with the
// sentinel; samples written through Set.
class PaddedPlanes {
 public:
  PaddedPlanes(SampleFormat f, int width, int height) : f_(f), width_(width), height_(height) {
    for (int c = 0; c < 3; ++c) {
      pitch_[c] = static_cast<ptrdiff_t>(width) * deep::BytesPerSample(f) + 8 * (c + 1);
      bytes_[c].assign(static_cast<size_t>(pitch_[c]) * height, kSentinel);
    }
  }
  size_t Offset(int c, int x, int y) const {
    return static_cast<size_t>(pitch_[c]) * y + static_cast<size_t>(x) * deep::BytesPerSample(f_);
  }
  uint32_t Get(int c, int x, int y) const {
    uint32_t v = 0;
    std::memcpy(&v, &bytes_[c][Offset(c, x, y)], deep::BytesPerSample(f_));
    return v;
  }
  void Set(int c, int x, int y, uint32_t v) {
    std::memcpy(&bytes_[c][Offset(c, x, y)], &v, deep::BytesPerSample(f_));
  }
  // The first row's address and the pitch as a frame sees them: bottom-up starts at the last
  // row in memory and steps back.
  uint8_t* Base(int c, bool bottomUp) {
    return bytes_[c].data() + (bottomUp ? pitch_[c] * (height_ - 1) : 0);
  }
  ptrdiff_t Pitch(int c, bool bottomUp) const { return bottomUp ? -pitch_[c] : pitch_[c]; }
  // Frame row y's position in memory.
  int MemoryRow(int y, bool bottomUp) const { return bottomUp ? height_ - 1 - y : y; }
  bool PaddingIntact() const {
    for (int c = 0; c < 3; ++c)
      for (int y = 0; y < height_; ++y)
        for (size_t i = Offset(c, width_, y); i < static_cast<size_t>(pitch_[c]) * (y + 1); ++i)
          if (bytes_[c][i] != kSentinel) return false;
    return true;
  }
  const std::vector<uint8_t>& Bytes(int c) const { return bytes_[c]; }

 private:
  SampleFormat f_;
  int width_, height_;
  ptrdiff_t pitch_[3];
  std::vector<uint8_t> bytes_[3];
};

struct LayoutCase {
  const FormatCase* format;
  int width;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.format->name << " width " << c.width;
}

class DeepPlanarLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DeepPlanarLayout, EveryPixelAsAloneAndNothingElseWritten) {
  const SampleFormat f = GetParam().format->format;
  const int w = GetParam().width;
  deep_testing::RandomSamples rs(static_cast<uint64_t>(w) * 31 + f.bits);
  PaddedPlanes original(f, w, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) original.Set(c, x, y, rs.Next(f, deep_testing::Spread::kAny));
  for (Model m : kModels) {
    auto scalar = At(m, kGrade, f, SimdLevel::kScalar);
    std::vector<Rgb> alone;  // memory row by row
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < w; ++x)
        alone.push_back(Alone(
            *scalar, {{original.Get(0, x, y), original.Get(1, x, y), original.Get(2, x, y)}}));
    for (SimdLevel level : Levels()) {
      auto t = At(m, kGrade, f, level);
      for (bool apart : {false, true})
        for (bool bottomUp : {false, true}) {
          SCOPED_TRACE(std::string(ModelName(m)) + " " + SimdLevelName(level) +
                       (apart ? " apart" : " in place") + (bottomUp ? " bottom-up" : " top-down"));
          PaddedPlanes src = original;
          PaddedPlanes dst(f, w, kHeight);  // all sentinel, so a sample not written shows
          if (!apart) dst = original;
          PlanarFrame fr{};
          for (int c = 0; c < 3; ++c) {
            fr.src[c] = (apart ? src : dst).Base(c, bottomUp);
            fr.srcPitch[c] = src.Pitch(c, bottomUp);
            fr.dst[c] = dst.Base(c, bottomUp);
            fr.dstPitch[c] = dst.Pitch(c, bottomUp);
          }
          fr.width = w;
          fr.height = kHeight;
          t->ProcessPlanar(fr);
          EXPECT_TRUE(dst.PaddingIntact());
          if (apart) {
            for (int c = 0; c < 3; ++c) EXPECT_EQ(src.Bytes(c), original.Bytes(c));
          }
          for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < w; ++x) {
              const int my = dst.MemoryRow(y, bottomUp);
              const Rgb got{{dst.Get(0, x, my), dst.Get(1, x, my), dst.Get(2, x, my)}};
              ASSERT_EQ(got, alone[static_cast<size_t>(my) * w + x]) << "pixel " << x << "," << y;
            }
        }
    }
  }
}

std::vector<LayoutCase> LayoutCases() {
  std::vector<LayoutCase> v;
  for (const FormatCase& f : deep_testing::kFormats)
    for (int w : kWidths) v.push_back({&f, w});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Widths, DeepPlanarLayout, ::testing::ValuesIn(LayoutCases()),
                         [](const auto& info) {
                           return std::string(info.param.format->name) + "_" +
                                  std::to_string(info.param.width);
                         });

// Packed blue, green, red (, alpha): the colour samples as the planar pixel alone gives them,
// the fourth sample the source's, the padding after each row untouched.
struct PackedCase {
  int bits;
  int step;
  int width;
};

void PrintTo(const PackedCase& c, std::ostream* os) {
  *os << c.bits << " bits step " << c.step << " width " << c.width;
}

class DeepPacked : public ::testing::TestWithParam<PackedCase> {};

TEST_P(DeepPacked, ColoursAsPlanarAlphaAndPaddingUntouched) {
  const PackedCase& pc = GetParam();
  const SampleFormat f{Sample::kUint, pc.bits};
  const int w = pc.width, step = pc.step;
  const int rowWords = w * step + 5;  // five words of padding
  deep_testing::RandomSamples rs(static_cast<uint64_t>(w) * 7 + step);
  std::vector<uint16_t> original(static_cast<size_t>(rowWords) * kHeight, 0xA5A5);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < w * step; ++x)  // alpha random too: any 16-bit word
      original[static_cast<size_t>(y) * rowWords + x] =
          static_cast<uint16_t>(rs.Next(f, deep_testing::Spread::kAny));
  const ptrdiff_t pitch = static_cast<ptrdiff_t>(rowWords) * 2;
  for (Model m : kModels) {
    auto scalar = At(m, kGrade, f, SimdLevel::kScalar);
    std::vector<Rgb> alone;  // row by row; blue, green, red in memory
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < w; ++x) {
        const uint16_t* s = &original[static_cast<size_t>(y) * rowWords + x * step];
        alone.push_back(Alone(*scalar, {{s[2], s[1], s[0]}}));
      }
    for (SimdLevel level : Levels()) {
      auto t = At(m, kGrade, f, level);
      for (bool apart : {false, true})
        for (bool bottomUp : {false, true}) {
          SCOPED_TRACE(std::string(ModelName(m)) + " " + SimdLevelName(level) +
                       (apart ? " apart" : " in place") + (bottomUp ? " bottom-up" : " top-down"));
          std::vector<uint16_t> src = original;
          std::vector<uint16_t> dst(original.size(), 0xA5A5);
          if (!apart) dst = original;
          const size_t last = static_cast<size_t>(rowWords) * (kHeight - 1);
          const size_t first = bottomUp ? last : 0;
          PackedFrame fr{(apart ? src : dst).data() + first,
                         bottomUp ? -pitch : pitch,
                         dst.data() + first,
                         bottomUp ? -pitch : pitch,
                         w,
                         kHeight,
                         step};
          t->ProcessPacked(fr);
          if (apart) {
            EXPECT_EQ(src, original);
          }
          for (int y = 0; y < kHeight; ++y) {
            const size_t row = static_cast<size_t>(y) * rowWords;
            for (int x = w * step; x < rowWords; ++x)
              ASSERT_EQ(dst[row + x], apart ? 0xA5A5 : original[row + x]) << "padding " << y;
            for (int x = 0; x < w; ++x) {
              const uint16_t* s = &original[row + static_cast<size_t>(x) * step];
              const uint16_t* d = &dst[row + static_cast<size_t>(x) * step];
              ASSERT_EQ((Rgb{{d[2], d[1], d[0]}}), alone[static_cast<size_t>(y) * w + x])
                  << "pixel " << x << "," << y;
              if (step == 4) {
                ASSERT_EQ(d[3], s[3]) << "alpha at " << x << "," << y;
              }
            }
          }
        }
    }
  }
}

std::vector<PackedCase> PackedCases() {
  std::vector<PackedCase> v;
  for (int bits : {10, 16})
    for (int step : {3, 4})
      for (int w : kWidths) v.push_back({bits, step, w});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Widths, DeepPacked, ::testing::ValuesIn(PackedCases()),
                         [](const auto& info) {
                           return "u" + std::to_string(info.param.bits) + "_step" +
                                  std::to_string(info.param.step) + "_" +
                                  std::to_string(info.param.width);
                         });

// Inputs beyond a format's range give what their clamped values give; outputs stay in range.
class DeepInputClamp : public ::testing::TestWithParam<const FormatCase*> {};

// The value a load clamps a sample to (bits of the format; NaN excluded).
uint32_t Clamped(SampleFormat f, uint32_t bits) {
  switch (f.sample) {
    case Sample::kUint:
      return std::min<uint32_t>(bits, (1u << f.bits) - 1);
    case Sample::kHalf: {
      const double v = deep_testing::DecodeHalf(static_cast<uint16_t>(bits));
      return v > 1 ? 0x3c00u : (v < 0 || (bits & 0x8000) ? 0u : bits);  // -0 and below: +0
    }
    case Sample::kFloat:
      break;
  }
  const float v = BitsFloat(bits);
  return v > 1 ? FloatBits(1.0f) : (v < 0 || (bits >> 31) ? 0u : bits);
}

bool IsNan(SampleFormat f, uint32_t bits) {
  if (f.sample == Sample::kUint) return false;
  return std::isnan(deep_testing::SampleValue(f, bits));
}

TEST_P(DeepInputClamp, BeyondRangeAsClampedAndOutputsInRange) {
  const SampleFormat f = GetParam()->format;
  const uint32_t one = f.sample == Sample::kUint   ? (1u << f.bits) - 1
                       : f.sample == Sample::kHalf ? 0x3c00u
                                                   : FloatBits(1.0f);
  deep_testing::RandomSamples rs(f.bits + 100 * static_cast<int>(f.sample));
  for (Model m : kModels)
    for (const Parameters& p : {kGrade, Parameters{200, 3, 60, 2}, Parameters{0, -1, -30, 0.5}})
      for (SimdLevel level : Levels()) {
        auto t = At(m, p, f, level);
        for (int n = 0; n < 3000; ++n) {
          Rgb in{}, clamped{};
          bool nan = false;
          for (int c = 0; c < 3; ++c) {
            in.c[c] = rs.Next(f, deep_testing::Spread::kAny);
            nan = nan || IsNan(f, in.c[c]);
          }
          if (nan) continue;  // passed through whole, below
          for (int c = 0; c < 3; ++c) clamped.c[c] = Clamped(f, in.c[c]);
          const Rgb got = Alone(*t, in);
          ASSERT_EQ(got, Alone(*t, clamped)) << ModelName(m) << " " << SimdLevelName(level);
          // In range, and never -0 (the clamp's Max puts +0 for -0 at every level): as bits,
          // a sign or a NaN lies above full scale, since positive floats and halves order as
          // their bits.
          for (int c = 0; c < 3; ++c) ASSERT_LE(got.c[c], one) << ModelName(m);
        }
      }
}

INSTANTIATE_TEST_SUITE_P(Formats, DeepInputClamp,
                         ::testing::Values(&deep_testing::kFormats[0], &deep_testing::kFormats[1],
                                           &deep_testing::kFormats[3], &deep_testing::kFormats[5],
                                           &deep_testing::kFormats[6]),
                         [](const auto& info) { return std::string(info.param->name); });

// A pixel with a NaN in any channel comes out as it went in, all three channels bit for bit
// (payloads, signs and the other channels' out-of-range values kept), in place and apart.
struct NanCase {
  const char* name;
  SampleFormat format;
  uint32_t nan;     // the NaN's bits
  uint32_t others;  // the other channels' bits
};

void PrintTo(const NanCase& c, std::ostream* os) { *os << c.name; }

class DeepNanPixels : public ::testing::TestWithParam<NanCase> {};

TEST_P(DeepNanPixels, PassThroughWhole) {
  const NanCase& nc = GetParam();
  for (Model m : kModels)
    for (SimdLevel level : Levels()) {
      auto t = At(m, kGrade, nc.format, level);
      // 20 pixels: the NaN in each channel in turn, among ordinary pixels either side.
      for (int c = 0; c < 3; ++c) {
        deep_testing::Planes src(nc.format, 20, 1);
        deep_testing::RandomSamples rs(c);
        for (size_t i = 0; i < 20; ++i)
          for (int k = 0; k < 3; ++k)
            src.Set(k, i, rs.Next(nc.format, deep_testing::Spread::kInRange));
        for (int k = 0; k < 3; ++k) src.Set(k, 9, k == c ? nc.nan : nc.others);
        deep_testing::Planes inPlace = src, apart(nc.format, 20, 1);
        inPlace.Apply(*t);
        apart.ApplyFrom(*t, src);
        for (int k = 0; k < 3; ++k) {
          EXPECT_EQ(inPlace.Get(k, 9), src.Get(k, 9)) << ModelName(m) << " channel " << k;
          EXPECT_EQ(apart.Get(k, 9), src.Get(k, 9)) << ModelName(m) << " channel " << k;
        }
        // Its neighbours are transformed as they would be alone.
        for (size_t i : {size_t{8}, size_t{10}}) {
          const Rgb in{{src.Get(0, i), src.Get(1, i), src.Get(2, i)}};
          EXPECT_EQ((Rgb{{inPlace.Get(0, i), inPlace.Get(1, i), inPlace.Get(2, i)}}),
                    Alone(*At(m, kGrade, nc.format, SimdLevel::kScalar), in));
        }
      }
    }
}

const SampleFormat kHalf{Sample::kHalf, 16}, kFloat{Sample::kFloat, 32};

INSTANTIATE_TEST_SUITE_P(
    Nans, DeepNanPixels,
    ::testing::Values(NanCase{"float_quiet", kFloat, 0x7fc00000u, FloatBits(0.5f)},
                      NanCase{"float_signalling_payload", kFloat, 0x7f800001u, FloatBits(2.0f)},
                      NanCase{"float_negative_payload", kFloat, 0xffc12345u, FloatBits(-1.0f)},
                      NanCase{"float_largest_payload", kFloat, 0x7fffffffu, 0xff800000u},
                      NanCase{"float_among_nans", kFloat, 0x7fa00000u, 0xffffffffu},
                      NanCase{"half_quiet", kHalf, 0x7e00u, 0x3800u},
                      NanCase{"half_signalling", kHalf, 0x7c01u, 0x7c00u},
                      NanCase{"half_negative_payload", kHalf, 0xfe5au, 0xbc00u},
                      NanCase{"half_largest_payload", kHalf, 0x7fffu, 0x0001u}),
    [](const auto& info) { return std::string(info.param.name); });

// Each level's half store, at every tie: a grey pixel through the value model at cont 1 comes
// out as its level plus bright (one float addition, exact for these offsets or rounded once),
// so grey halves 0..1 offset by +-2^-k, and by a hair either side of it, put every midpoint
// between two halves in [2^-14, 1] and its neighbours before the store. Each must round to
// the nearest half, ties to even, as computed in double, at every level.
TEST(DeepHalfFrames, EveryLevelRoundsEveryTieToEven) {
  deep_testing::Planes grey(kHalf, 1024, (0x3c01 + 1023) / 1024);
  for (size_t i = 0; i < grey.Pixels(); ++i)
    for (int c = 0; c < 3; ++c) grey.Set(c, i, static_cast<uint32_t>(std::min<size_t>(i, 0x3c00)));
  for (int k = 11; k <= 25; ++k)
    for (double hair : {1.0, 1 - 1.0 / 1024, 1 + 1.0 / 1024})
      for (double sign : {1.0, -1.0}) {
        const double offset = sign * std::ldexp(hair, -k);  // on the half's scale, 0..1
        const Parameters p{0, 1, offset * 255, 1};          // bright in levels of 255
        for (SimdLevel level : Levels()) {
          deep_testing::Planes got = grey;
          got.Apply(*At(Model::kValue, p, kHalf, level));
          for (size_t i = 0; i < grey.Pixels(); ++i) {
            const double x = deep_testing::DecodeHalf(static_cast<uint16_t>(grey.Get(0, i)));
            const float sum = static_cast<float>(x + offset);  // exact in double, then rounded
            const uint16_t want = deep_testing::NearestHalf(std::min(std::max(sum, 0.0f), 1.0f));
            for (int c = 0; c < 3; ++c)
              ASSERT_EQ(got.Get(c, i), want)
                  << SimdLevelName(level) << " half " << std::hex << grey.Get(0, i) << " offset "
                  << std::hexfloat << offset;
          }
        }
      }
}

// A half result is the half nearest the float result for the same (decoded) samples: the half
// path rounds once, to nearest, ties to even, and otherwise computes as float does.
TEST(DeepHalfFrames, NearestHalfOfTheFloatResult) {
  const deep_testing::Planes src =
      deep_testing::RandomPlanes(kHalf, 1 << 14, deep_testing::Spread::kAny, 11);
  deep_testing::Planes asFloat(kFloat, src.Width(), src.Height());
  for (size_t i = 0; i < src.Pixels(); ++i)
    for (int c = 0; c < 3; ++c)
      asFloat.Set(c, i,
                  FloatBits(static_cast<float>(
                      deep_testing::DecodeHalf(static_cast<uint16_t>(src.Get(c, i))))));
  for (Model m : kModels)
    for (const Parameters& p : {kGrade, Parameters{}, Parameters{-100, 0.3, 20, 1.7}}) {
      deep_testing::Planes half = src, full = asFloat;
      half.Apply(*deep::MakeDeepTransform(m, p, kHalf));
      full.Apply(*deep::MakeDeepTransform(m, p, kFloat));
      for (size_t i = 0; i < src.Pixels(); ++i) {
        const bool nan = IsNan(kHalf, src.Get(0, i)) || IsNan(kHalf, src.Get(1, i)) ||
                         IsNan(kHalf, src.Get(2, i));
        for (int c = 0; c < 3; ++c) {
          const uint32_t want =
              nan ? src.Get(c, i) : deep_testing::NearestHalf(BitsFloat(full.Get(c, i)));
          ASSERT_EQ(half.Get(c, i), want) << ModelName(m) << " pixel " << i << " channel " << c;
        }
      }
    }
}

}  // namespace
}  // namespace tinct
