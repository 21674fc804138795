// RGB deeper than 8 bits (integers of 9 to 16 bits, half and single floats) through the genuine
// core: every output sample is what the deep core gives for the same source frame, applied here
// by the test; properties and _Alpha pass through; odd sizes, several frames at once; float
// specials (NaN, infinities, negatives, superwhites) reach the core as they are.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "calls.h"
#include "deep_reference.h"
#include "source_clip.h"
#include "test_support.h"

namespace tinct::vstest {
namespace {

struct DeepFormat {
  const char* name;
  uint32_t id;
};

std::ostream& operator<<(std::ostream& os, const DeepFormat& f) { return os << f.name; }

constexpr uint32_t RgbInteger(uint32_t bits) {
  return (uint32_t{cfRGB} << 28) | (uint32_t{stInteger} << 24) | (bits << 16);
}

// Every depth the deep core takes; 11, 13 and 15 bits have no preset and are composed.
const std::vector<DeepFormat>& Formats() {
  static const std::vector<DeepFormat> formats = {
      {"RGB27", pfRGB27},        {"RGB30", pfRGB30}, {"RGB33", RgbInteger(11)}, {"RGB36", pfRGB36},
      {"RGB39", RgbInteger(13)}, {"RGB42", pfRGB42}, {"RGB45", RgbInteger(15)}, {"RGB48", pfRGB48},
      {"RGBH", pfRGBH},          {"RGBS", pfRGBS},
  };
  return formats;
}

// Every frame of every call on a clip of shape, one session, each against the deep core.
void CheckDeep(const SourceShape& shape, const std::vector<CallCase>& calls, int threads) {
  Session s(threads);
  LoadTinct(s);
  VSNode* src = MakeSource(s.api, s.core, shape);
  std::vector<int> numbers;
  for (int n = 0; n < shape.frames; ++n) numbers.push_back(n);
  for (const CallCase& c : calls) {
    SCOPED_TRACE(c.name);
    const Session::Result r = s.Invoke(c.function, src, c.args);
    EXPECT_EQ(r.error, "");
    if (!r.node) continue;
    const VSVideoInfo* got = s.api->getVideoInfo(r.node);
    const VSVideoInfo* want = s.api->getVideoInfo(src);
    EXPECT_EQ(std::memcmp(&got->format, &want->format, sizeof got->format), 0);
    EXPECT_EQ(got->width, want->width);
    EXPECT_EQ(got->height, want->height);
    const std::vector<const VSFrame*> out = s.Frames(r.node, numbers);
    const std::vector<const VSFrame*> in = s.Frames(src, numbers);
    for (size_t n = 0; n < out.size(); ++n) {
      if (!out[n] || !in[n]) continue;
      EXPECT_EQ(s.api->getFrameWidth(out[n], 0), FrameWidth(shape, static_cast<int>(n)));
      EXPECT_EQ(s.api->getFrameHeight(out[n], 0), FrameHeight(shape, static_cast<int>(n)));
    }
    ExpectDeepFramesMatch(s.api, out, in, c);
    s.api->freeNode(r.node);
  }
  s.api->freeNode(src);
  ExpectCleanShutdown(s);
}

class Deep : public ::testing::TestWithParam<DeepFormat> {};

// The byte tests' eleven calls (three functions, defaults, every argument, both keywords, the
// 32-bit reading of a number, clamped extremes) on frames of random samples.
TEST_P(Deep, EveryCallGivesTheDeepCoresSamples) {
  SourceShape shape;
  shape.width = 97;
  shape.height = 41;
  shape.frames = 3;
  shape.format = GetParam().id;
  shape.seed = GetParam().id;
  CheckDeep(shape, Calls(), 2);
}

// Width 1 and 3, 513 (one past the core's 512-sample pass), single rows; a size that varies.
TEST_P(Deep, OddAndVaryingSizes) {
  const std::vector<CallCase> calls = {Calls()[1], Calls()[7], Calls()[9]};
  const std::vector<std::pair<int, int>> sizes = {{1, 1},   {3, 1},   {1, 7},
                                                  {513, 1}, {513, 3}, {3, 513}};
  for (const auto& [w, h] : sizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    SourceShape shape;
    shape.width = w;
    shape.height = h;
    shape.frames = 2;
    shape.format = GetParam().id;
    shape.seed = static_cast<uint32_t>(w * 1000 + h);
    CheckDeep(shape, calls, 2);
  }
  SourceShape varying;
  varying.width = 61;
  varying.height = 17;
  varying.frames = 4;
  varying.variableSize = true;
  varying.format = GetParam().id;
  CheckDeep(varying, {Calls()[2]}, 2);
}

void ExpectSameFrame(const VSAPI* api, const VSFrame* a, const VSFrame* b) {
  const VSVideoFormat* fa = api->getVideoFrameFormat(a);
  ASSERT_EQ(std::memcmp(fa, api->getVideoFrameFormat(b), sizeof *fa), 0);
  for (int p = 0; p < fa->numPlanes; ++p) {
    ASSERT_EQ(api->getFrameWidth(a, p), api->getFrameWidth(b, p));
    ASSERT_EQ(api->getFrameHeight(a, p), api->getFrameHeight(b, p));
    const size_t row = size_t(api->getFrameWidth(a, p)) * fa->bytesPerSample;
    for (int y = 0; y < api->getFrameHeight(a, p); ++y)
      ASSERT_EQ(std::memcmp(api->getReadPtr(a, p) + y * api->getStride(a, p),
                            api->getReadPtr(b, p) + y * api->getStride(b, p), row),
                0)
          << "plane " << p << " row " << y;
  }
}

void ExpectSameProperties(const VSAPI* api, const VSMap* got, const VSMap* want) {
  ASSERT_EQ(api->mapNumKeys(got), api->mapNumKeys(want));
  for (int k = 0; k < api->mapNumKeys(want); ++k) {
    const char* key = api->mapGetKey(want, k);
    SCOPED_TRACE(key);
    ASSERT_EQ(api->mapGetType(got, key), api->mapGetType(want, key));
    ASSERT_EQ(api->mapNumElements(got, key), api->mapNumElements(want, key));
    for (int i = 0; i < api->mapNumElements(want, key); ++i) {
      switch (api->mapGetType(want, key)) {
        case ptInt:
          EXPECT_EQ(api->mapGetInt(got, key, i, nullptr), api->mapGetInt(want, key, i, nullptr));
          break;
        case ptFloat:
          EXPECT_EQ(api->mapGetFloat(got, key, i, nullptr),
                    api->mapGetFloat(want, key, i, nullptr));
          break;
        case ptData:
          EXPECT_EQ(std::string(api->mapGetData(got, key, i, nullptr)),
                    api->mapGetData(want, key, i, nullptr));
          break;
        case ptVideoFrame: {
          const VSFrame* a = api->mapGetFrame(got, key, i, nullptr);
          const VSFrame* b = api->mapGetFrame(want, key, i, nullptr);
          ExpectSameFrame(api, a, b);
          api->freeFrame(a);
          api->freeFrame(b);
          break;
        }
        default:
          ADD_FAILURE() << "unexpected property type";
      }
    }
  }
}

// _Alpha is the source's own samples, of the clip's sample type and depth.
void ExpectSourceAlpha(const VSAPI* api, const VSFrame* alpha, const VSVideoFormat& clip,
                       const SourceShape& shape, int n) {
  ASSERT_NE(alpha, nullptr);
  const VSVideoFormat* af = api->getVideoFrameFormat(alpha);
  EXPECT_EQ(af->colorFamily, cfGray);
  EXPECT_EQ(af->sampleType, clip.sampleType);
  ASSERT_EQ(af->bitsPerSample, clip.bitsPerSample);
  for (int y = 0; y < shape.height; ++y) {
    for (int x = 0; x < shape.width; ++x) {
      uint32_t v = 0;
      std::memcpy(&v,
                  api->getReadPtr(alpha, 0) + y * api->getStride(alpha, 0) + x * af->bytesPerSample,
                  af->bytesPerSample);
      ASSERT_EQ(v, DeepSample(shape, n, 3, x, y)) << x << ", " << y;
    }
  }
}

// Every property of the source frame on the output, _Alpha (Gray of the same samples) with
// its samples unchanged, while the colours did change.
TEST_P(Deep, PropertiesAndAlphaPassThrough) {
  SourceShape shape;
  shape.width = 37;
  shape.height = 11;
  shape.frames = 2;
  shape.withProperties = true;
  shape.format = GetParam().id;
  Session s(2);
  LoadTinct(s);
  VSNode* src = MakeSource(s.api, s.core, shape);
  for (const char* function : {"Tinctora", "Tinctessa", "Tinctivo"}) {
    SCOPED_TRACE(function);
    const Session::Result r = s.Invoke(function, src, {F("hue", 90), F("sat", 1.5)});
    EXPECT_EQ(r.error, "");
    if (!r.node) continue;
    for (int n = 0; n < shape.frames; ++n) {
      const VSFrame* in = s.api->getFrame(n, src, nullptr, 0);
      const VSFrame* out = s.api->getFrame(n, r.node, nullptr, 0);
      EXPECT_TRUE(in && out);
      if (in && out) {
        const VSMap* props = s.api->getFramePropertiesRO(out);
        ExpectSameProperties(s.api, props, s.api->getFramePropertiesRO(in));
        const VSFrame* alpha = s.api->mapGetFrame(props, "_Alpha", 0, nullptr);
        ExpectSourceAlpha(s.api, alpha, *s.api->getVideoFrameFormat(in), shape, n);
        s.api->freeFrame(alpha);
        EXPECT_NE(PlanesOf(s.api, out), PlanesOf(s.api, in));
      }
      s.api->freeFrame(in);
      s.api->freeFrame(out);
    }
    s.api->freeNode(r.node);
  }
  s.api->freeNode(src);
  ExpectCleanShutdown(s);
}

INSTANTIATE_TEST_SUITE_P(Formats, Deep, ::testing::ValuesIn(Formats()),
                         [](const ::testing::TestParamInfo<DeepFormat>& i) {
                           return std::string(i.param.name);
                         });

// Float frames holding every special value: the source really holds them (or the byte test
// above proves nothing about them), the output is the deep core's, and a pixel with a NaN
// channel comes out with all three channels' bits as they went in, which the core defines.
TEST(DeepFloat, SpecialValuesReachTheCoreAsTheyAre) {
  for (const DeepFormat& format : {DeepFormat{"RGBH", pfRGBH}, DeepFormat{"RGBS", pfRGBS}}) {
    SCOPED_TRACE(format.name);
    SourceShape shape;
    shape.width = 131;
    shape.height = 29;
    shape.format = format.id;
    Session s(2);
    LoadTinct(s);
    VSNode* src = MakeSource(s.api, s.core, shape);
    const VSFrame* in = s.api->getFrame(0, src, nullptr, 0);
    if (!in) {
      ADD_FAILURE() << "no source frame";
      s.api->freeNode(src);
      continue;
    }
    const bool half = format.id == pfRGBH;
    const int bytes = half ? 2 : 4;
    auto value = [&](const Planes& pl, int p, size_t i) {
      uint32_t bits = 0;
      std::memcpy(&bits, &pl[p][i * bytes], bytes);
      if (!half) {
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
      }
      const uint32_t exp = (bits >> 10) & 31, mant = bits & 0x3FF;
      const float mag = exp == 31 ? (mant ? NAN : INFINITY)
                                  : (exp == 0 ? std::ldexp(float(mant), -24)
                                              : std::ldexp(float(mant | 0x400), int(exp) - 25));
      return (bits & 0x8000) ? -mag : mag;
    };
    const Planes source = PlanesOf(s.api, in);
    int nan = 0, inf = 0, negative = 0, superwhite = 0;
    for (int p = 0; p < 3; ++p) {
      for (size_t i = 0; i < source[p].size() / bytes; ++i) {
        const float v = value(source, p, i);
        nan += std::isnan(v);
        inf += std::isinf(v);
        negative += v < 0;
        superwhite += v > 1 && !std::isinf(v);
      }
    }
    EXPECT_GT(nan, 0);
    EXPECT_GT(inf, 0);
    EXPECT_GT(negative, 0);
    EXPECT_GT(superwhite, 0);
    for (const CallCase& c : {Calls()[1], Calls()[7], Calls()[9]}) {
      SCOPED_TRACE(c.name);
      const Session::Result r = s.Invoke(c.function, src, c.args);
      EXPECT_EQ(r.error, "");
      const VSFrame* out = r.node ? s.api->getFrame(0, r.node, nullptr, 0) : nullptr;
      if (!out) {
        ADD_FAILURE() << "no output frame";
        s.api->freeNode(r.node);
        continue;
      }
      const Planes got = PlanesOf(s.api, out);
      EXPECT_EQ(FirstSampleDifference(got, DeepReference(s.api, in, c), shape.width, bytes), "");
      int nanPixels = 0;
      for (size_t i = 0; i < source[0].size() / bytes; ++i) {
        if (!std::isnan(value(source, 0, i)) && !std::isnan(value(source, 1, i)) &&
            !std::isnan(value(source, 2, i)))
          continue;
        ++nanPixels;
        for (int p = 0; p < 3; ++p)
          EXPECT_EQ(std::memcmp(&got[p][i * bytes], &source[p][i * bytes], bytes), 0)
              << "pixel " << i << " plane " << p;
      }
      EXPECT_GT(nanPixels, 0);
      s.api->freeFrame(out);
      s.api->freeNode(r.node);
    }
    s.api->freeFrame(in);
    s.api->freeNode(src);
    ExpectCleanShutdown(s);
  }
}

}  // namespace
}  // namespace tinct::vstest
