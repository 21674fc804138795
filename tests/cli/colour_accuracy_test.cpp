// The YUV <-> RGB conversions against the matrix equations in double precision: tinct's chosen
// converter (zimg where it serves) must be at least as close as swscale at the settings tinct
// used before it. 4:4:4 takes random samples over the whole code range; 4:2:0 takes gentle
// gradients, whose chroma every interpolating filter rebuilds, so that the filter's choice and
// the chroma siting hardly count and the rounding does. The figures are printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/colour.h"

namespace tinct::cli {
namespace {

constexpr int kW = 256, kH = 128, kPitch = 320, kBorder = 4;

struct Matrix {
  const char* name;
  AVColorSpace space;
  double kr, kb;
};
const Matrix kMatrices[] = {{"BT601", AVCOL_SPC_SMPTE170M, 0.299, 0.114},
                            {"BT709", AVCOL_SPC_BT709, 0.2126, 0.0722},
                            {"BT2020", AVCOL_SPC_BT2020_NCL, 0.2627, 0.0593}};

struct Case {
  Matrix m;
  bool full, sub420, toRgb;
};

std::string Name(const ::testing::TestParamInfo<Case>& i) {
  return std::string(i.param.m.name) + (i.param.full ? "_full" : "_limited") +
         (i.param.sub420 ? "_420" : "_444") + (i.param.toRgb ? "_to_rgb" : "_from_rgb");
}

double YScale(bool full) { return full ? 255 : 219; }
double YOffset(bool full) { return full ? 0 : 16; }
double CScale(bool full) { return full ? 255 : 224; }

// Y'CbCr codes to R'G'B' in 0..255, unclamped.
void ToRgb(const Case& c, double y, double u, double v, double rgb[3]) {
  const double ey = (y - YOffset(c.full)) / YScale(c.full), pb = (u - 128) / CScale(c.full),
               pr = (v - 128) / CScale(c.full);
  const double r = ey + 2 * (1 - c.m.kr) * pr, b = ey + 2 * (1 - c.m.kb) * pb;
  const double g = (ey - c.m.kr * r - c.m.kb * b) / (1 - c.m.kr - c.m.kb);
  rgb[0] = r * 255;
  rgb[1] = g * 255;
  rgb[2] = b * 255;
}

void ToYuv(const Case& c, double r, double g, double b, double yuv[3]) {
  r /= 255, g /= 255, b /= 255;
  const double ey = c.m.kr * r + (1 - c.m.kr - c.m.kb) * g + c.m.kb * b;
  yuv[0] = YOffset(c.full) + YScale(c.full) * ey;
  yuv[1] = 128 + CScale(c.full) * (b - ey) / (2 * (1 - c.m.kb));
  yuv[2] = 128 + CScale(c.full) * (r - ey) / (2 * (1 - c.m.kr));
}

uint32_t Next(uint32_t& s) { return s = s * 1664525u + 1013904223u; }

struct Planes {
  std::vector<uint8_t> p[3];
  int cw, ch;
  explicit Planes(bool sub420) : cw(sub420 ? kW / 2 : kW), ch(sub420 ? kH / 2 : kH) {
    p[0].assign(static_cast<size_t>(kPitch) * kH, 0);
    p[1].assign(static_cast<size_t>(kPitch) * ch, 0);
    p[2].assign(static_cast<size_t>(kPitch) * ch, 0);
  }
};

struct Error {
  double max = 0, sum = 0;
  size_t n = 0;
  void Add(double e) {
    max = std::max(max, std::fabs(e));
    sum += std::fabs(e);
    ++n;
  }
  double Mean() const { return sum / static_cast<double>(n); }
};

bool Inside(int x, int y) {
  return x >= kBorder && y >= kBorder && x < kW - kBorder && y < kH - kBorder;
}

// Converts with the given library and measures against the double-precision result.
Error Measure(const Case& c, Converter::Library library) {
  const AVPixelFormat yuvFormat = c.sub420 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV444P;
  const ColourTag tag{c.m.space, c.full ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG};
  const ColourTag rgbTag{AVCOL_SPC_RGB, AVCOL_RANGE_JPEG};
  Planes yuv(c.sub420);
  // Over-allocated for an aligned start: zimg then reads the planes in place.
  std::vector<uint8_t> bgraStore(static_cast<size_t>(kW) * 4 * kH + 64);
  uint8_t* bgra = bgraStore.data() + (64 - reinterpret_cast<uintptr_t>(bgraStore.data()) % 64) % 64;
  uint32_t seed = 12345;
  Error e;
  if (c.toRgb) {
    for (int i = 0; i < 3; ++i)
      for (int y = 0; y < (i ? yuv.ch : kH); ++y)
        for (int x = 0; x < (i ? yuv.cw : kW); ++x) {
          uint8_t& s = yuv.p[i][static_cast<size_t>(y) * kPitch + x];
          if (!c.sub420)
            s = static_cast<uint8_t>(Next(seed) >> 24);
          else if (i == 0)
            s = static_cast<uint8_t>(40 + (x + y) / 3);
          else
            s = static_cast<uint8_t>(i == 1 ? 90 + x / 3 + y / 5 : 170 - x / 4 - y / 3);
        }
    const uint8_t* src[3] = {yuv.p[0].data(), yuv.p[1].data(), yuv.p[2].data()};
    const int srcPitch[3] = {kPitch, kPitch, kPitch};
    uint8_t* dst[1] = {bgra};
    const int dstPitch[1] = {kW * 4};
    Converter(kW, kH, yuvFormat, tag, AV_PIX_FMT_BGRA, rgbTag, library)
        .Convert(src, srcPitch, dst, dstPitch);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        if (c.sub420 && !Inside(x, y)) continue;
        double u, v;
        const auto chroma = [&](int plane) {
          if (!c.sub420) return double(yuv.p[plane][static_cast<size_t>(y) * kPitch + x]);
          // Left-sited horizontally, centred vertically: bilinear between the samples.
          const double cx = x / 2.0, cy = (y - 0.5) / 2.0;
          const int x0 = static_cast<int>(std::floor(cx)), y0 = static_cast<int>(std::floor(cy));
          const double fx = cx - x0, fy = cy - y0;
          const auto at = [&](int xx, int yy) {
            return double(yuv.p[plane][static_cast<size_t>(yy) * kPitch + xx]);
          };
          return (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
                 fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
        };
        u = chroma(1);
        v = chroma(2);
        double want[3];
        ToRgb(c, yuv.p[0][static_cast<size_t>(y) * kPitch + x], u, v, want);
        const uint8_t* px = bgra + (static_cast<size_t>(y) * kW + x) * 4;
        for (int k = 0; k < 3; ++k) e.Add(px[2 - k] - std::clamp(want[k], 0.0, 255.0));
      }
  } else {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        uint8_t* px = bgra + (static_cast<size_t>(y) * kW + x) * 4;
        for (int k = 0; k < 3; ++k)
          px[k] = c.sub420 ? static_cast<uint8_t>(k == 0   ? 30 + x / 2 + y / 4
                                                  : k == 1 ? 200 - x / 3 - y / 5
                                                           : 60 + y / 2 + x / 5)
                           : static_cast<uint8_t>(Next(seed) >> 24);
        px[3] = 255;
      }
    const uint8_t* src[1] = {bgra};
    const int srcPitch[1] = {kW * 4};
    uint8_t* dst[3] = {yuv.p[0].data(), yuv.p[1].data(), yuv.p[2].data()};
    const int dstPitch[3] = {kPitch, kPitch, kPitch};
    Converter(kW, kH, AV_PIX_FMT_BGRA, rgbTag, yuvFormat, tag, library)
        .Convert(src, srcPitch, dst, dstPitch);
    const auto rgbAt = [&](int x, int y, double out[3]) {
      const uint8_t* px = bgra + (static_cast<size_t>(y) * kW + x) * 4;
      ToYuv(c, px[2], px[1], px[0], out);
    };
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        if (c.sub420 && !Inside(x, y)) continue;
        double want[3];
        rgbAt(x, y, want);
        e.Add(yuv.p[0][static_cast<size_t>(y) * kPitch + x] - std::clamp(want[0], 0.0, 255.0));
      }
    for (int y = 0; y < yuv.ch; ++y)
      for (int x = 0; x < yuv.cw; ++x) {
        double want[3] = {};
        if (c.sub420) {
          if (!Inside(2 * x, 2 * y) || !Inside(2 * x + 1, 2 * y + 1)) continue;
          // A centred sample: the mean of its four pixels' chroma, for a linear field.
          for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
              double one[3];
              rgbAt(2 * x + dx, 2 * y + dy, one);
              want[1] += one[1] / 4;
              want[2] += one[2] / 4;
            }
        } else {
          rgbAt(x, y, want);
        }
        for (int k = 1; k < 3; ++k)
          e.Add(yuv.p[k][static_cast<size_t>(y) * kPitch + x] - std::clamp(want[k], 0.0, 255.0));
      }
  }
  return e;
}

class ColourAccuracy : public ::testing::TestWithParam<Case> {};

TEST_P(ColourAccuracy, ChosenConverterAtLeastAsCloseAsSwscale) {
  const Case& c = GetParam();
  const Error best = Measure(c, Converter::Library::kBest),
              sws = Measure(c, Converter::Library::kSwscale);
  std::printf("%-28s %s max %.3f mean %.4f | swscale max %.3f mean %.4f\n", Name({c, 0}).c_str(),
              ConverterName(AV_PIX_FMT_YUV420P, {c.m.space}, AV_PIX_FMT_BGRA), best.max,
              best.Mean(), sws.max, sws.Mean());
  EXPECT_LE(best.max, sws.max + 1e-9);
  EXPECT_LE(best.Mean(), sws.Mean() + 1e-3);
  // Rounding alone is half a level; a wrong matrix, range or siting costs levels.
  EXPECT_LE(best.max, c.sub420 ? 1.5 : 1.0);
  EXPECT_LE(best.Mean(), 0.3);
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const Matrix& m : kMatrices)
    for (bool full : {false, true})
      for (bool sub420 : {false, true})
        for (bool toRgb : {true, false}) cases.push_back({m, full, sub420, toRgb});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(All, ColourAccuracy, ::testing::ValuesIn(AllCases()), Name);

// zimg wants aligned planes; others go through an aligned copy and must come out the same.
TEST(ColourAccuracy, UnalignedPlanesConvertAlike) {
  const ColourTag tag{AVCOL_SPC_BT709, AVCOL_RANGE_MPEG}, rgb{AVCOL_SPC_RGB, AVCOL_RANGE_JPEG};
  std::vector<uint8_t> store(3 * (kPitch * kH + 128));
  uint32_t seed = 7;
  for (uint8_t& b : store) b = static_cast<uint8_t>(Next(seed) >> 24);
  uint8_t* base = store.data() + (64 - reinterpret_cast<uintptr_t>(store.data()) % 64) % 64;
  std::vector<uint8_t> a(static_cast<size_t>(kW) * 4 * kH), b(a.size());
  const int pitches[3] = {kPitch, kPitch / 2, kPitch / 2};
  const uint8_t* planes[3] = {base, base + kPitch * kH + 64, base + 2 * (kPitch * kH + 64)};
  const int dstPitch[1] = {kW * 4};
  uint8_t* dstA[1] = {a.data()};
  Converter aligned(kW, kH, AV_PIX_FMT_YUV420P, tag, AV_PIX_FMT_BGRA, rgb);
  ASSERT_STREQ(aligned.Name(), "zimg");
  aligned.Convert(planes, pitches, dstA, dstPitch);
  // The same samples 8 bytes off alignment.
  std::vector<uint8_t> shifted(store.size() + 64);
  uint8_t* sbase =
      shifted.data() + (64 - reinterpret_cast<uintptr_t>(shifted.data()) % 64) % 64 + 8;
  uint8_t* splanes[3] = {sbase, sbase + kPitch * kH + 64, sbase + 2 * (kPitch * kH + 64)};
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < (p ? kH / 2 : kH); ++y)
      std::copy_n(planes[p] + pitches[p] * y, p ? kW / 2 : kW, splanes[p] + pitches[p] * y);
  const uint8_t* src[3] = {splanes[0], splanes[1], splanes[2]};
  uint8_t* dst[1] = {b.data()};
  Converter conv(kW, kH, AV_PIX_FMT_YUV420P, tag, AV_PIX_FMT_BGRA, rgb);
  conv.Convert(src, pitches, dst, dstPitch);
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace tinct::cli
