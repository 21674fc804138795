/*
 * Copies packed BGR pictures one row at a time and, when BGR0 becomes BGRA, sets the fourth byte
 * of each pixel to 255 straight after its row is copied. PackedMove does not check its formats, so
 * IsPackedMove has to have accepted the pair first.
 */
#include "cli/packed_rgb.h"

#include <cstddef>
#include <cstring>

namespace tinct::cli {

namespace {

int BytesPerPixel(AVPixelFormat f) { return f == AV_PIX_FMT_BGR24 ? 3 : 4; }

void OpaqueRow(uint8_t* row, int width) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Whole pixels as words, so the loop vectorises; alpha is the top byte.
  for (int x = 0; x < width; ++x) {
    // Going through memcpy keeps this valid for a row that is not aligned for 32-bit access.
    uint32_t v;
    std::memcpy(&v, row + 4 * x, 4);
    v |= 0xff000000u;
    std::memcpy(row + 4 * x, &v, 4);
  }
#else
  for (int x = 0; x < width; ++x) row[4 * x + 3] = 255;
#endif
}

}  // namespace

bool IsPackedMove(AVPixelFormat src, AVPixelFormat dst) {
  const bool known = src == AV_PIX_FMT_BGRA || src == AV_PIX_FMT_BGR0 || src == AV_PIX_FMT_BGR24;
  return known && (src == dst || (src == AV_PIX_FMT_BGR0 && dst == AV_PIX_FMT_BGRA));
}

void PackedMove(AVPixelFormat src, const uint8_t* srcData, int srcPitch, AVPixelFormat dst,
                uint8_t* dstData, int dstPitch, int width, int height) {
  const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(BytesPerPixel(src));
  // BGR0 to BGRA is the one accepted pair whose formats differ, so inequality alone decides this.
  const bool opaque = src != dst;
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = srcData + static_cast<ptrdiff_t>(y) * srcPitch;
    uint8_t* d = dstData + static_cast<ptrdiff_t>(y) * dstPitch;
    std::memcpy(d, s, rowBytes);
    if (opaque) OpaqueRow(d, width);
  }
}

void FillOpaqueAlpha(uint8_t* data, int pitch, int width, int height) {
  for (int y = 0; y < height; ++y) OpaqueRow(data + static_cast<ptrdiff_t>(y) * pitch, width);
}

}  // namespace tinct::cli
