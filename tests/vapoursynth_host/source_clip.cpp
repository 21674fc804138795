/*
 * Supplies the core with frames computed purely from shape, frame number, plane and position, so
 * another path can recompute the same pixels without sharing a buffer. MakeSource allocates a
 * Source and hands it to the core, which calls GetFrame for each frame it needs and Free once the
 * instance goes. A shared counter rises in MakeSource and falls in Free, which lets tests see a
 * source that was never released.
 */
#include "source_clip.h"

#include <atomic>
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
  VSVideoFormat rgb24;
  VSVideoFormat gray8;
};

// plane is where to write, sourcePlane which samples to take: the alpha frame has only plane 0 but
// carries the samples of plane 3.
void FillPlane(const VSAPI* api, VSFrame* f, int plane, const SourceShape& s, int n,
               int sourcePlane) {
  const int w = api->getFrameWidth(f, plane), h = api->getFrameHeight(f, plane);
  const ptrdiff_t stride = api->getStride(f, plane);
  uint8_t* p = api->getWritePtr(f, plane);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = p + y * stride;
    for (int x = 0; x < w; ++x) row[x] = SourceSample(s, n, sourcePlane, x, y);
    // Padding gets a marker too: a filter that reads past the row would carry it into pixels.
    for (ptrdiff_t x = w; x < stride; ++x) row[x] = 0xE7;
  }
}

const VSFrame* VS_CC GetFrame(int n, int activationReason, void* instanceData, void**,
                              VSFrameContext*, VSCore* core, const VSAPI* api) {
  // With no upstream frames to wait for, the frame is finished in the initial call.
  if (activationReason != arInitial) return nullptr;
  const Source& src = *static_cast<const Source*>(instanceData);
  const SourceShape& s = src.shape;
  VSFrame* f = api->newVideoFrame(&src.rgb24, FrameWidth(s, n), FrameHeight(s, n), nullptr, core);
  for (int p = 0; p < 3; ++p) FillPlane(api, f, p, s, n, p);
  if (s.withProperties) {
    VSMap* props = api->getFramePropertiesRW(f);
    VSFrame* alpha =
        api->newVideoFrame(&src.gray8, FrameWidth(s, n), FrameHeight(s, n), nullptr, core);
    FillPlane(api, alpha, 0, s, n, 3);
    // The map takes over our reference, so alpha must not be freed or used after this.
    api->mapConsumeFrame(props, "_Alpha", alpha, maReplace);
    api->mapSetInt(props, "_Matrix", 0, maReplace);
    api->mapSetInt(props, "_Primaries", 1, maReplace);
    api->mapSetInt(props, kIntProp, n, maReplace);
    api->mapSetFloat(props, kFloatProp, n + 0.25, maReplace);
    const std::string text = "frame " + std::to_string(n);
    api->mapSetData(props, kDataProp, text.c_str(), -1, dtUtf8, maReplace);
    // Appending in turn makes one array under a single key; replacing would leave just -1.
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

VSNode* MakeSource(const VSAPI* api, VSCore* core, const SourceShape& shape) {
  Source* src = new Source{shape, {}, {}};
  api->getVideoFormatByID(&src->rgb24, pfRGB24, core);
  api->getVideoFormatByID(&src->gray8, pfGray8, core);
  VSVideoInfo vi{};
  vi.format = src->rgb24;
  vi.fpsNum = 30000;
  vi.fpsDen = 1001;
  vi.width = shape.variableSize ? 0 : shape.width;
  vi.height = shape.variableSize ? 0 : shape.height;
  vi.numFrames = shape.frames;
  ++liveSources;
  // The core now owns src and passes it to Free. The null list and 0 say that there are no
  // dependencies.
  return api->createVideoFilter2("TinctTestSource", &vi, GetFrame, Free, fmParallel, nullptr, 0,
                                 src, core);
}

int LiveSources() { return liveSources.load(); }

}  // namespace tinct::vstest
