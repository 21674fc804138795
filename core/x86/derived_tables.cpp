#include "core/x86/derived_tables.h"

namespace tinct::x86 {

void BuildHueCodes(const HueRow* hueFromDiff, int rows, const SectorTable& hueSector,
                   uint16_t* codes) {
  for (int i = 0; i < rows; ++i)
    for (int c = 0; c < 256; ++c)
      codes[i * 256 + c] = static_cast<uint16_t>(hueSector[NormaliseHue(hueFromDiff[i][c])]);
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
