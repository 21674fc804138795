// A source filter of ours in the genuine core: RGB frames of chosen pixels (RGB24, or a deeper
// RGB format), optionally carrying an _Alpha frame and assorted properties, or of a size that
// varies by frame.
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
  // RGB24, or any RGB of 9-16-bit integers, half or single floats (DeepSample gives the samples;
  // the pattern is then kRandom's, and _Alpha is the Gray format of the same samples).
  uint32_t format = pfRGB24;
};

int FrameWidth(const SourceShape& s, int n);
int FrameHeight(const SourceShape& s, int n);

// Plane 0 = R, 1 = G, 2 = B; plane 3 is the _Alpha frame's one plane.
uint8_t SourceSample(const SourceShape& s, int n, int plane, int x, int y);

// A sample of a deeper format as its bits (a 16-bit word, or a float's 32 bits). Integers are
// mostly within 2^bits - 1, one in 64 any 16-bit word (beyond full scale: what the core clamps);
// floats mostly within [0, 1], one in 16 a value from kFloatSpecials / kHalfSpecials.
uint32_t DeepSample(const SourceShape& s, int n, int plane, int x, int y);

// NaN (quiet and signalling, both signs), infinities, negatives, -0, superwhites, subnormals.
extern const float kFloatSpecials[12];
extern const uint16_t kHalfSpecials[12];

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
