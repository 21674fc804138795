// The pixel formats the C interface accepts, and the message for those it refuses.
#pragma once

#include <cstddef>

#include "core/deep/sample_format.h"

namespace tinct::plugin {

// 8-bit RGB goes to the fixed-point core; RGB48 and RGB64 (packed 16-bit words), RGBP10...16
// and RGBAP10...16 (planar words) and RGBPS and RGBAPS (planar floats) to the deep one.
enum class CLayout {
  kRgb24,
  kRgb32,
  kPlanarRgb,
  kPlanarRgba,
  kRgb48,
  kRgb64,
  kDeepPlanarRgb,
  kDeepPlanarRgba,
  kUnsupported
};

CLayout LayoutOf(int pixelType);

// The samples of a deep layout (kRgb48 ... kDeepPlanarRgba) as the deep core reads them.
deep::SampleFormat DeepSampleOf(int pixelType);

// "<function> requires RGB input, not <format>: convert the clip with <remedy>", into out: the
// format by AviSynth+'s name, the remedy an expression to write after the clip. A value that is
// no AviSynth+ format is given in hex, with no remedy.
void DescribeRefusedFormat(const char* function, int pixelType, char* out, size_t size);

}  // namespace tinct::plugin
