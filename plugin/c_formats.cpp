/*
 * Sorts a host's pixel_type into the layouts that can be processed and words the refusal for the
 * others. LayoutOf matches whole values, while DescribeRefusedFormat takes the value apart into
 * family, depth and alpha bits to name it and suggest a conversion. Nothing is kept between calls.
 */
#include "plugin/c_formats.h"

#include <cstdio>

#include "host/interface/avs_c_interface.h"

namespace tinct::plugin {
namespace {

// Bits per sample from bits 16-18 of pixel_type; 32 means float.
int SampleBits(int pixelType) {
  switch ((pixelType & avs_c::kSampleBitsMask) >> 16) {
    case 0:
      return 8;
    case 1:
      return 16;
    case 2:
      return 32;
    case 5:
      return 10;
    case 6:
      return 12;
    case 7:
      return 14;
    // Codes 3 and 4 have no depth here; the 0 keeps DescribeRefusedFormat from printing a made-up
    // bit count.
    default:
      return 0;
  }
}

}  // namespace

CLayout LayoutOf(int pixelType) {
  switch (pixelType) {
    case avs_c::kBgr24:
      return CLayout::kRgb24;
    case avs_c::kBgr32:
      return CLayout::kRgb32;
    case avs_c::kRgbp:
      return CLayout::kPlanarRgb;
    case avs_c::kRgbap:
      return CLayout::kPlanarRgba;
    default:
      return CLayout::kUnsupported;
  }
}

void DescribeRefusedFormat(const char* function, int pixelType, char* out, size_t size) {
  const int bits = SampleBits(pixelType);
  const bool alpha = (pixelType & 2) != 0;
  char name[32];
  // Planar RGB with alpha at depth 10 becomes "RGBAP10". RGB of 8 bits or of unknown depth skips
  // this block and falls to the tests below.
  if ((pixelType & avs_c::kRgbFamily) != 0 && bits != 0 && bits != 8) {
    // Deep RGB: the arithmetic is for 8-bit levels.
    if ((pixelType & avs_c::kPlanar) != 0) {
      if (bits == 32)
        std::snprintf(name, sizeof name, "%s", alpha ? "RGBAPS" : "RGBPS");
      else
        std::snprintf(name, sizeof name, "%s%d", alpha ? "RGBAP" : "RGBP", bits);
    } else {
      std::snprintf(name, sizeof name, "%s", alpha ? "RGB64" : "RGB48");
    }
    // snprintf cuts the text to fit size, terminator included.
    std::snprintf(out, size,
                  "%s requires 8-bit RGB input, not %s: convert the clip with ConvertBits(8)",
                  function, name);
    return;
  }
  const char* remedy = "ConvertToRGB32()";
  // Tested before the YUV family, whose branches would otherwise get the chance to name it by
  // depth alone.
  if (pixelType == avs_c::kYuy2) {
    std::snprintf(name, sizeof name, "YUY2");
  } else if ((pixelType & avs_c::kYuvFamily) != 0 && bits == 32) {
    std::snprintf(name, sizeof name, "float YUV");
    remedy = "ConvertBits(8) and ConvertToRGB32()";
  } else if ((pixelType & avs_c::kYuvFamily) != 0 && bits != 0) {
    std::snprintf(name, sizeof name, "%d-bit YUV", bits);
    if (bits != 8) remedy = "ConvertBits(8) and ConvertToRGB32()";
  } else {
    std::snprintf(name, sizeof name, "pixel type 0x%08X", static_cast<unsigned>(pixelType));
  }
  std::snprintf(out, size, "%s requires RGB input, not %s: convert the clip with %s", function,
                name, remedy);
}

}  // namespace tinct::plugin
