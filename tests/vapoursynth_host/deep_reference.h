// What the deep core gives for a frame: the test applies deep::DeepTransform itself to the
// source's planes, with the model and numbers a script's call means (numbers read as 32-bit
// floats, as every host reads them), and compares the plugin's frames with that.
#pragma once

#include <VapourSynth4.h>

#include <cstdint>
#include <string>
#include <vector>

#include "calls.h"

namespace tinct::vstest {

// A frame's three planes, R, G, B, each as rows of width x bytes per sample, no padding.
using Planes = std::vector<std::vector<uint8_t>>;
Planes PlanesOf(const VSAPI* api, const VSFrame* frame);

// call's function and arguments applied by the deep core to frame (a deep RGB format).
Planes DeepReference(const VSAPI* api, const VSFrame* frame, const CallCase& call);

// "plane p pixel (x, y): got 0x..., expected 0x..." for the first differing sample, or "".
std::string FirstSampleDifference(const Planes& got, const Planes& want, int width,
                                  int bytesPerSample);

// Every frame of out against the reference made from the same frame of src; frees both.
void ExpectDeepFramesMatch(const VSAPI* api, const std::vector<const VSFrame*>& out,
                           const std::vector<const VSFrame*>& src, const CallCase& call);

}  // namespace tinct::vstest
