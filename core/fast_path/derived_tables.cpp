#include "core/fast_path/derived_tables.h"

#include <cmath>

namespace tinct::fast_path {

namespace {

// hueSector[NormaliseHue(h)] for the entries of one hue table. They lie near the rotated hue
// (column 0 holds it), so their codes come from a small table over a window around it; anything
// outside the window is normalised the long way.
class CodeOfHue {
 public:
  CodeOfHue(const SectorTable& hueSector, int32_t rotated)
      : hueSector_(hueSector), base_(int64_t{rotated} - kWindow / 2) {
    for (int i = 0; i < kWindow; ++i)
      near_[i] = static_cast<uint16_t>(hueSector[NormaliseHue(static_cast<int32_t>(base_ + i))]);
  }
  uint16_t operator()(int32_t h) const {
    const int64_t k = h - base_;
    return k >= 0 && k < kWindow ? near_[k] : static_cast<uint16_t>(hueSector_[NormaliseHue(h)]);
  }

 private:
  static constexpr int kWindow = 1024;
  const SectorTable& hueSector_;
  int64_t base_;
  std::array<uint16_t, kWindow> near_;
};

}  // namespace

void BuildHueCodes(const HueRow* hueFromDiff, int firstRow, int rows, const SectorTable& hueSector,
                   uint16_t* codes) {
  const CodeOfHue codeOf(hueSector, hueFromDiff[0][0]);
  for (int i = 0; i < rows; ++i) {
    const int r = firstRow + i;
    const int first = r < 0 ? -r : r;  // cells with |r| > c are never read: zero them
    uint16_t* row = codes + i * 256;
    for (int c = 0; c < first && c < 256; ++c) row[c] = 0;
    for (int c = first; c < 256; ++c) row[c] = codeOf(hueFromDiff[i][c]);
  }
  codes[rows * 256] = 0;
}

HueAngles HueAnglesOf(double hue, int lowest) {
  // Two degrees of margin for the rounding; a multiple of 60 at or below that.
  const double below = std::floor(hue) + lowest - 2;
  const auto sixties = static_cast<int32_t>(std::floor(below / 60));
  return HueAngles{hue, sixties * 60, (sixties % 6 + 6) % 6};
}

bool HueCodesByArithmeticMatch(HueCodeRow arithmetic, const HueAngles& angles,
                               const HueRow* hueFromDiff, int firstRow, int rows,
                               const SectorTable& hueSector) {
  if (!arithmetic) return false;
  const CodeOfHue codeOf(hueSector, hueFromDiff[0][0]);
  std::array<int32_t, 256> codes;
  for (int i = 0; i < rows; ++i) {
    const int r = firstRow + i;
    arithmetic(angles, r, codes.data());
    for (int c = r < 0 ? -r : r; c < 256; ++c)
      if (codes[c] != codeOf(hueFromDiff[i][c])) return false;
  }
  return true;
}

bool QuotientsByArithmeticMatch(QuotientRow arithmetic, int32_t satFix,
                                const std::array<HueRow, 256>& satQuotient) {
  if (!arithmetic) return false;
  std::array<int32_t, 256> cells;
  for (int n = 0; n < 256; ++n) {
    arithmetic(satFix, n, cells.data());
    for (int k = n; k < 256; ++k)
      if (cells[k] != satQuotient[n][k]) return false;
  }
  return true;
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

}  // namespace tinct::fast_path
