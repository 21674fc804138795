// A source filter of ours in the genuine core: RGB24 frames of chosen pixels, optionally
// carrying an _Alpha frame and assorted properties, or of a size that varies by frame.
#pragma once

#include <VapourSynth4.h>

#include <cstdint>

namespace tinct::vstest {

struct SourceShape {
  enum Pattern {
    kAllColours,  // colour (frame x height + y) x width + x: r = i >> 16, g = (i >> 8) & 255, b = i
                  // & 255
    kRandom,      // a hash of seed, frame, position and plane
  };
  int width = 64;
  int height = 48;
  int frames = 1;
  Pattern pattern = kRandom;
  uint32_t seed = 1;
  bool withProperties = false;  // _Alpha (Gray8, a pattern of its own) and the properties below
  bool variableSize = false;    // frame n is (width + 3n) x (height + n); the clip says 0 x 0
};

int FrameWidth(const SourceShape& s, int n);
int FrameHeight(const SourceShape& s, int n);

// Plane 0 = R, 1 = G, 2 = B; plane 3 is the _Alpha frame's one plane.
uint8_t SourceSample(const SourceShape& s, int n, int plane, int x, int y);

// A new node (the caller's reference).
VSNode* MakeSource(const VSAPI* api, VSCore* core, const SourceShape& shape);

// Source instances created and not yet freed by the core, in all sessions.
int LiveSources();

// The properties withProperties puts on frame n, besides _Alpha.
constexpr const char* kIntProp = "TinctTestInt";      // n
constexpr const char* kFloatProp = "TinctTestFloat";  // n + 0.25
constexpr const char* kDataProp = "TinctTestData";    // "frame <n>"
constexpr const char* kArrayProp = "TinctTestArray";  // {n, 7, -1}

}  // namespace tinct::vstest
