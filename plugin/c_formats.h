// The pixel formats the C interface accepts, and the message for those it refuses.
#pragma once

#include <cstddef>

namespace tinct::plugin {

enum class CLayout { kRgb24, kRgb32, kPlanarRgb, kPlanarRgba, kUnsupported };

CLayout LayoutOf(int pixelType);

// "<function> requires ... input, not <format>: convert the clip with <remedy>", into out: the
// format by AviSynth+'s name, the remedy an expression to write after the clip. A value that is
// no AviSynth+ format is given in hex, with no remedy.
void DescribeRefusedFormat(const char* function, int pixelType, char* out, size_t size);

}  // namespace tinct::plugin
