// The pixel formats the C interface accepts, and the message for those it refuses.
#pragma once

#include <cstddef>

namespace tinct::plugin {

enum class CLayout { kRgb24, kRgb32, kPlanarRgb, kPlanarRgba, kUnsupported };

CLayout LayoutOf(int pixelType);

// "<function> requires ... input, not <format>: convert the clip with ...", into out.
void DescribeRefusedFormat(const char* function, int pixelType, char* out, size_t size);

}  // namespace tinct::plugin
