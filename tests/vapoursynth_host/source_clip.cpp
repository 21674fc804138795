#include "source_clip.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <string>

namespace tinct::vstest {
namespace {

std::atomic<int> liveSources{0};

// Each step can be undone (shifted xor, multiplication by an odd number modulo 2^32), so different
// inputs never give the same output. Zero stays zero.
uint32_t Mix(uint32_t h) {
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return h;
}

struct Source {
  SourceShape shape;
  VSVideoFormat rgb;
  VSVideoFormat gray;  // _Alpha's: the same samples
};

void FillPlane(const VSAPI* api, VSFrame* f, int plane, const SourceShape& s, int n,
               int sourcePlane) {
  const int w = api->getFrameWidth(f, plane), h = api->getFrameHeight(f, plane);
  const int bytes = api->getVideoFrameFormat(f)->bytesPerSample;
  const ptrdiff_t stride = api->getStride(f, plane);
  uint8_t* p = api->getWritePtr(f, plane);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = p + y * stride;
    for (int x = 0; x < w; ++x) {
      if (bytes == 1) {
        row[x] = SourceSample(s, n, sourcePlane, x, y);
      } else if (bytes == 2) {
        const uint16_t v = static_cast<uint16_t>(DeepSample(s, n, sourcePlane, x, y));
        std::memcpy(row + 2 * x, &v, 2);
      } else {
        const uint32_t v = DeepSample(s, n, sourcePlane, x, y);
        std::memcpy(row + 4 * x, &v, 4);
      }
    }
    // Padding gets a marker too: a filter that reads past the row would carry it into pixels.
    for (ptrdiff_t x = ptrdiff_t{w} * bytes; x < stride; ++x) row[x] = 0xE7;
  }
}

const VSFrame* VS_CC GetFrame(int n, int activationReason, void* instanceData, void**,
                              VSFrameContext*, VSCore* core, const VSAPI* api) {
  if (activationReason != arInitial) return nullptr;
  const Source& src = *static_cast<const Source*>(instanceData);
  const SourceShape& s = src.shape;
  VSFrame* f = api->newVideoFrame(&src.rgb, FrameWidth(s, n), FrameHeight(s, n), nullptr, core);
  for (int p = 0; p < 3; ++p) FillPlane(api, f, p, s, n, p);
  if (s.withProperties) {
    VSMap* props = api->getFramePropertiesRW(f);
    VSFrame* alpha =
        api->newVideoFrame(&src.gray, FrameWidth(s, n), FrameHeight(s, n), nullptr, core);
    FillPlane(api, alpha, 0, s, n, 3);
    api->mapConsumeFrame(props, "_Alpha", alpha, maReplace);
    api->mapSetInt(props, "_Matrix", 0, maReplace);
    api->mapSetInt(props, "_Primaries", 1, maReplace);
    api->mapSetInt(props, kIntProp, n, maReplace);
    api->mapSetFloat(props, kFloatProp, n + 0.25, maReplace);
    const std::string text = "frame " + std::to_string(n);
    api->mapSetData(props, kDataProp, text.c_str(), -1, dtUtf8, maReplace);
    for (int64_t v : {int64_t{n}, int64_t{7}, int64_t{-1}})
      api->mapSetInt(props, kArrayProp, v, maAppend);
  }
  return f;
}

void VS_CC Free(void* instanceData, VSCore*, const VSAPI*) {
  delete static_cast<Source*>(instanceData);
  --liveSources;
}

}  // namespace

int FrameWidth(const SourceShape& s, int n) { return s.variableSize ? s.width + 3 * n : s.width; }
int FrameHeight(const SourceShape& s, int n) { return s.variableSize ? s.height + n : s.height; }

// For kAllColours at 64 x 48, frame 0, x = 1, y = 4 gives i = 257, so r = 0, g = 1, b = 1; frame 1
// starts at i = 3072, g = 12. Plane 3 is hashed in either pattern.
uint8_t SourceSample(const SourceShape& s, int n, int plane, int x, int y) {
  if (s.pattern == SourceShape::kAllColours && plane < 3) {
    const uint32_t i = (static_cast<uint32_t>(n) * s.height + y) * s.width + x;
    return static_cast<uint8_t>(plane == 0 ? i >> 16 : (plane == 1 ? i >> 8 : i));
  }
  // n * 4 + plane keeps the four planes of neighbouring frames apart: frame 0 plane 3 gives 3,
  // frame 1 plane 0 gives 4.
  return static_cast<uint8_t>(
      Mix(s.seed * 0x9e3779b9u ^ Mix(static_cast<uint32_t>(n) * 4 + plane) ^
          Mix(static_cast<uint32_t>(y) * 65599u + static_cast<uint32_t>(x))));
}

const float kFloatSpecials[12] = {std::numeric_limits<float>::quiet_NaN(),
                                  -std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::signaling_NaN(),
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(),
                                  -0.0f,
                                  -0.25f,
                                  -3.0f,
                                  1.0000001f,
                                  1.5f,
                                  1e30f,
                                  std::numeric_limits<float>::denorm_min()};
const uint16_t kHalfSpecials[12] = {0x7E00, 0xFE00, 0x7C01, 0x7C00, 0xFC00, 0x8000,
                                    0xB400, 0xC200, 0x3C01, 0x3E00, 0x7BFF, 0x0001};

uint32_t DeepSample(const SourceShape& s, int n, int plane, int x, int y) {
  const uint32_t h = Mix(s.seed * 0x9e3779b9u ^ Mix(static_cast<uint32_t>(n) * 4 + plane) ^
                         Mix(static_cast<uint32_t>(y) * 65599u + static_cast<uint32_t>(x)));
  const uint32_t pick = Mix(h), id = s.format;
  const int bits = static_cast<int>((id >> 16) & 0xFF);
  if (((id >> 24) & 0xF) == stInteger) {
    if (pick % 64 == 0) return h & 0xFFFF;
    return h % (1u << bits);
  }
  const bool special = pick % 16 == 0;
  if (bits == 16) return special ? kHalfSpecials[pick / 16 % 12] : h % 0x3C01u;  // 0 .. 1.0
  float v = special ? kFloatSpecials[pick / 16 % 12] : static_cast<float>(h >> 8) / 16777215.0f;
  uint32_t bitsOf;
  std::memcpy(&bitsOf, &v, 4);
  return bitsOf;
}

VSNode* MakeSource(const VSAPI* api, VSCore* core, const SourceShape& shape) {
  Source* src = new Source{shape, {}, {}};
  api->getVideoFormatByID(&src->rgb, shape.format, core);
  api->queryVideoFormat(&src->gray, cfGray, src->rgb.sampleType, src->rgb.bitsPerSample, 0, 0,
                        core);
  VSVideoInfo vi{};
  vi.format = src->rgb;
  vi.fpsNum = 30000;
  vi.fpsDen = 1001;
  vi.width = shape.variableSize ? 0 : shape.width;
  vi.height = shape.variableSize ? 0 : shape.height;
  vi.numFrames = shape.frames;
  ++liveSources;
  return api->createVideoFilter2("TinctTestSource", &vi, GetFrame, Free, fmParallel, nullptr, 0,
                                 src, core);
}

int LiveSources() { return liveSources.load(); }

}  // namespace tinct::vstest
