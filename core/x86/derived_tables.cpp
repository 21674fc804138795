#include "core/x86/derived_tables.h"

namespace tinct::x86 {

void BuildHueCodes(const HueRow* hueFromDiff, int firstRow, int rows,
                   const SectorTable& hueSector, uint16_t* codes) {
  // Read entries lie near the rotated hue (column 0 holds it): their codes come from a small
  // table over a window around it; anything outside the window is normalised the long way.
  constexpr int kWindow = 1024;
  const int64_t base = int64_t{hueFromDiff[0][0]} - kWindow / 2;
  std::array<uint16_t, kWindow> near;
  for (int i = 0; i < kWindow; ++i)
    near[i] = static_cast<uint16_t>(hueSector[NormaliseHue(static_cast<int32_t>(base + i))]);
  for (int i = 0; i < rows; ++i) {
    const int r = firstRow + i;
    const int first = r < 0 ? -r : r;  // cells with |r| > c are never read: zero them
    uint16_t* row = codes + i * 256;
    for (int c = 0; c < first && c < 256; ++c) row[c] = 0;
    for (int c = first; c < 256; ++c) {
      const int32_t h = hueFromDiff[i][c];
      const int64_t k = h - base;
      row[c] = k >= 0 && k < kWindow ? near[k] : static_cast<uint16_t>(hueSector[NormaliseHue(h)]);
    }
  }
  codes[rows * 256] = 0;
}

bool SectorsStepBySixty(const SectorTable& hueSector) {
  for (int i = 0; i < 360; ++i) {
    const int32_t code = hueSector[i];
    const int32_t next = hueSector[(i + 60) % 360];
    if (next != ((((code >> 9) + 1) % 6) << 9 | (code & 511))) return false;
  }
  return true;
}

bool ThirdsByProduct(const std::array<int32_t, 1024>& thirds) {
  for (int i = 0; i < 1024; ++i)
    if (thirds[i] != ((i + 1) * 21846) >> 16) return false;
  return true;
}

}  // namespace tinct::x86
