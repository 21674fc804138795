#include "plugin/c_formats.h"

#include <cstdio>

#include "host/interface/avs_c_interface.h"

namespace tinct::plugin {
namespace {

// A planar family at every depth, named as AviSynth+ names it: its own 8-bit name, else the
// stem and the bits ("YUV420P10", "Y16", "RGBP12"), or its float name.
struct PlanarFamily {
  int eightBit;  // pixel_type of the 8-bit member
  const char* eightBitName;
  const char* stem;
  const char* floatName;
};

constexpr PlanarFamily kPlanarFamilies[] = {
    {avs_c::kRgbp, "RGBP", "RGBP", "RGBPS"},
    {avs_c::kRgbap, "RGBAP", "RGBAP", "RGBAPS"},
    {avs_c::kYuv420, "YV12", "YUV420P", "YUV420PS"},
    {avs_c::kYuv422, "YV16", "YUV422P", "YUV422PS"},
    {avs_c::kYuv444, "YV24", "YUV444P", "YUV444PS"},
    {avs_c::kY, "Y8", "Y", "Y32"},
    {avs_c::kYuva420, "YUVA420", "YUVA420P", "YUVA420PS"},
    {avs_c::kYuva422, "YUVA422", "YUVA422P", "YUVA422PS"},
    {avs_c::kYuva444, "YUVA444", "YUVA444P", "YUVA444PS"},
};

struct NamedFormat {
  int pixelType;
  const char* name;
};

// Formats that have one depth only.
constexpr NamedFormat kSingleFormats[] = {
    {avs_c::kBgr24, "RGB24"}, {avs_c::kBgr32, "RGB32"}, {avs_c::kBgr48, "RGB48"},
    {avs_c::kBgr64, "RGB64"}, {avs_c::kYuy2, "YUY2"},   {avs_c::kI420, "I420"},
    {avs_c::kYuv9, "YUV9"},   {avs_c::kYv411, "YV411"},
};

// AviSynth+'s name for pixelType into name; false for a value no AviSynth+ format has.
bool FormatName(int pixelType, char* name, size_t size) {
  for (const NamedFormat& f : kSingleFormats) {
    if (f.pixelType == pixelType) {
      std::snprintf(name, size, "%s", f.name);
      return true;
    }
  }
  const int bits = avs_c::SampleBitsOf(pixelType);
  for (const PlanarFamily& f : kPlanarFamilies) {
    if ((pixelType & ~avs_c::kSampleBitsMask) != f.eightBit || bits == 0) continue;
    if (bits == 8)
      std::snprintf(name, size, "%s", f.eightBitName);
    else if (bits == 32)
      std::snprintf(name, size, "%s", f.floatName);
    else
      std::snprintf(name, size, "%s%d", f.stem, bits);
    return true;
  }
  return false;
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
    case avs_c::kBgr48:
      return CLayout::kRgb48;
    case avs_c::kBgr64:
      return CLayout::kRgb64;
    default:
      break;
  }
  // Planar RGB at 10, 12, 14, 16 bits or float (SampleBitsOf gives 0 for the unused codes).
  const int family = pixelType & ~avs_c::kSampleBitsMask;
  if (avs_c::SampleBitsOf(pixelType) > 8) {
    if (family == avs_c::kRgbp) return CLayout::kDeepPlanarRgb;
    if (family == avs_c::kRgbap) return CLayout::kDeepPlanarRgba;
  }
  return CLayout::kUnsupported;
}

deep::SampleFormat DeepSampleOf(int pixelType) {
  const int bits = avs_c::SampleBitsOf(pixelType);
  if (bits == 32) return {deep::Sample::kFloat, 32};
  return {deep::Sample::kUint, bits};  // RGB48 and RGB64: 16
}

// Every RGB format AviSynth+ names is taken, so a refused format with a name is YUV (planar,
// with alpha, luma only, or YUY2). Each remedy is one expression that, written after the clip,
// gives a format LayoutOf takes: ConvertToRGB32() is given 8-bit clips only, which every
// AviSynth+ converts; deeper and float ones get ConvertToPlanarRGB(), which keeps their depth
// (YUV420P10 to RGBP10, YUV444PS to RGBPS), so a deep pipeline stays deep.
void DescribeRefusedFormat(const char* function, int pixelType, char* out, size_t size) {
  char name[32];
  if (!FormatName(pixelType, name, sizeof name)) {
    // No format of AviSynth+'s: no conversion can be named that surely works.
    std::snprintf(out, size, "%s requires RGB input, not pixel type 0x%08X", function,
                  static_cast<unsigned>(pixelType));
    return;
  }
  const char* remedy =
      avs_c::SampleBitsOf(pixelType) == 8 ? "ConvertToRGB32()" : "ConvertToPlanarRGB()";
  std::snprintf(out, size, "%s requires RGB input, not %s: convert the clip with %s", function,
                name, remedy);
}

}  // namespace tinct::plugin
