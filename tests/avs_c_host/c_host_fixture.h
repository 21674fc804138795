// What the C-interface tests share: a session with the stand-in core and the plugin loaded,
// source clips of every accepted layout, script values, and the colour core's own answer for
// the same pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/fixed_point.h"
#include "core/model.h"
#include "tests/avs_c_host/standin_core.h"

namespace tinct::avs_c_test {

// Canonical pixels: blue, green, red, alpha per pixel, row by row from the top.
using Pixels = std::vector<uint8_t>;
// Frame n of a source: pixels for width x height.
using Picture = Pixels (*)(int n, int width, int height);

Pixels PatternPicture(int n, int width, int height);     // varied colours and alpha, per frame
Pixels AllColoursPicture(int n, int width, int height);  // 4096 x 4096: every colour once

AVS_Value Void();
AVS_Value Int(int v);
AVS_Value Long(int64_t v);
AVS_Value Float(float v);
AVS_Value Double(double v);
AVS_Value String(const char* s);

struct Format {
  const char* name;
  int pixelType;
};
extern const Format kAcceptedFormats[4];  // RGB24, RGB32, RGBP, RGBAP
// RGB48, RGB64, RGBP10...16, RGBAP10...16, RGBPS, RGBAPS: the deep core's, by AviSynth+'s values
// written out (not our constants, so a wrong constant shows).
extern const Format kDeepFormats[12];
void PrintTo(const Format& f, std::ostream* os);

struct Call {
  const char* function;
  Model model;  // what the core is asked for the expected pixels
  Parameters params;
  std::vector<AVS_Value> args;  // after the clip, in declared order; missing ones are void
};

class Session {
 public:
  explicit Session(int interfaceVersion = 12, int bugfix = 0);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  AVS_ScriptEnvironment* env() const { return env_; }
  const std::string& description() const { return description_; }

  // A source clip (count 1, released by the session) whose frames show picture.
  AVS_Clip* Source(int pixelType, int width, int height, int frames = 1,
                   Picture picture = PatternPicture);
  // The same for a deep format, whose frames show DeepSample's values.
  AVS_Clip* DeepSource(int pixelType, int width, int height, int frames = 1);
  // Calls function with the clip and args, the array padded with void to the parameter count
  // of its registration ('c' result, owned by the caller, or 'e').
  AVS_Value Invoke(const char* function, AVS_Clip* clip, std::vector<AVS_Value> args) const;
  AVS_Value Invoke(const Call& call, AVS_Clip* clip) const {
    return Invoke(call.function, clip, call.args);
  }

 private:
  AVS_ScriptEnvironment* env_;
  std::string description_;
  std::vector<AVS_Clip*> sources_;
  std::vector<struct SourceData*> data_;
};

// Pixels of a frame in canonical order; formats without alpha give alpha 0.
Pixels ReadFrame(const AVS_VideoFrame* frame, int pixelType);
// Writes canonical pixels into a frame of the given format.
void WriteFrame(AVS_VideoFrame* frame, int pixelType, const Pixels& pixels);
// The colour core's result for the pixels (alpha kept).
Pixels Expected(Model model, const Parameters& params, const Pixels& in, int width, int height);
// in with alpha cleared, for formats that have none.
Pixels WithoutAlpha(Pixels in);

// Deep pictures. Frame n's sample of channel c (0 red, 1 green, 2 blue, 3 alpha) at x, y, as
// the format stores it: 16-bit words mostly within full scale (one in sixteen above it, which
// the core clamps), floats mostly in [0, 1] (some beyond, some NaN). The same for every layout of
// one depth, so RGB48 and RGBP16 show the same picture.
uint32_t DeepSample(int pixelType, int n, int c, int x, int y);

// A frame's samples as stored, row by row from the top without padding: one plane for packed
// frames, else G, B, R (and A) in storage order.
struct Planes {
  int count = 0;
  std::vector<uint8_t> plane[4];
};
// Success when every plane is equal; else where the first difference is (gtest would print
// every byte).
::testing::AssertionResult SamePlanes(const Planes& got, const Planes& expected);
Planes ReadPlanes(const AVS_VideoFrame* frame, int pixelType);
// The deep core's result for the planes of a deep format, alpha as it was.
Planes DeepExpected(Model model, const Parameters& params, const Planes& in, int pixelType,
                    int width, int height);
bool IsDeepRgb(int pixelType);

// Clip value of a result, or a test failure naming its error.
AVS_Clip* ClipOf(const AVS_Value& result);

}  // namespace tinct::avs_c_test
