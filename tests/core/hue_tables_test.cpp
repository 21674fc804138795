/*
 * Checks the hue lookup tables and the two hue reductions, with entries worked by hand and with an
 * independent 64-bit calculation. A hue table entry is 60 * row / column plus the hue shift in
 * degrees, rounded with halves away from zero. NormaliseHue then brings it into 0..359, the range
 * the sector table is indexed by.
 */
#include "core/hue_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace tinct {
namespace {

struct HueTable {
  // Rows cover differences from -256 to 255, so at() adds 256 to reach the index.
  explicit HueTable(double hue) : rows(512) { BuildHueFromDiff(hue, -256, 512, rows.data()); }
  int32_t at(int r, int c) const { return rows[r + 256][c]; }
  std::vector<HueRow> rows;
};

TEST(HueFromDiff, WorkedEntries) {
  const HueTable zero(0.0);
  EXPECT_EQ(zero.at(37, 125), 18);  // 17.76
  EXPECT_EQ(zero.at(-2, 200), -1);  // -0.6 rounds away from zero
  EXPECT_EQ(zero.at(255, 255), 60);
  EXPECT_EQ(zero.at(-255, 255), -60);
  EXPECT_EQ(zero.at(1, 120), 1);    // exactly 0.5 goes up
  EXPECT_EQ(zero.at(-1, 120), -1);  // exactly -0.5 goes down
  for (int c = 0; c < 256; ++c) EXPECT_EQ(zero.at(0, c), 0) << c;
}

TEST(HueFromDiff, ColumnZeroIsTheRoundedHue) {
  const struct {
    double hue;
    int32_t column0;
  } cases[] = {{10.5, 11}, {-10.5, -11}, {400.0, 400}, {0.49, 0}, {-0.5, -1}};
  for (const auto& c : cases) {
    const HueTable t(c.hue);
    for (int r = -256; r < 256; r += 37) EXPECT_EQ(t.at(r, 0), c.column0) << c.hue << " row " << r;
  }
}

TEST(HueSector, EntriesAndWholeTable) {
  SectorTable t;
  BuildHueSector(t);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[30], 256);
  EXPECT_EQ(t[59], 503);
  EXPECT_EQ(t[60], 512);
  EXPECT_EQ(t[180], 1536);
  EXPECT_EQ(t[359], 3063);
  // The sector number sits above the low 9 bits, and the position within the sector, in 512ths
  // rounded down, fills them: 359 gives 5 * 512 + 59 * 512 / 60 = 2560 + 503 = 3063.
  for (int i = 0; i < 360; ++i) EXPECT_EQ(t[i], ((i / 60) << 9) | ((i % 60) * 512 / 60)) << i;
}

TEST(NormaliseHue, NonNegativeRemainder) {
  const struct {
    int32_t in, out;
  } cases[] = {{0, 0},    {359, 359},  {360, 0},  {725, 5},    {-1, 359},
               {-360, 0}, {-361, 359}, {-720, 0}, {31380, 60}, {-31380, 300}};
  for (const auto& c : cases) EXPECT_EQ(NormaliseHue(c.in), c.out) << c.in;
}

// The hue a pixel sees, computed without any reduction and in 64 bits.
int64_t UnreducedEntry(double hue, int r, int c) {
  const double x = c == 0 ? hue : (r * 60.0) / c + hue;
  // A hue of 2147483520 plus a row term of up to 255 * 60 = 15300 exceeds int32, hence the 64
  // bits.
  const int64_t e = x > 0 ? static_cast<int64_t>(x + 0.5) : static_cast<int64_t>(x - 0.5);
  return ((e % 360) + 360) % 360;
}

TEST(ReduceHue, ChangesNoPixelForScriptFloats) {
  // Float hues beyond the reduction threshold, up to the int32 range the unreduced table had.
  const float hues[] = {15841.0f,   15840.5f, -15841.25f, 100000.3f,    -123456.7f,
                        8388607.5f, 1e9f,     -2.1e9f,    2147483520.0f};
  for (const float h : hues) {
    const double hue = h;
    const HueTable t(hue);
    for (int r = -255; r < 256; ++r) {
      for (int c = 0; c < 256; ++c) {
        ASSERT_EQ(NormaliseHue(t.at(r, c)), UnreducedEntry(hue, r, c))
            << "hue " << hue << " row " << r << " column " << c;
      }
    }
  }
}

TEST(ReduceHue, NonFiniteActsAsZeroAndSmallHuesStay) {
  EXPECT_EQ(ReduceHue(std::numeric_limits<double>::quiet_NaN()), 0.0);
  EXPECT_EQ(ReduceHue(std::numeric_limits<double>::infinity()), 0.0);
  EXPECT_EQ(ReduceHue(-std::numeric_limits<double>::infinity()), 0.0);
  EXPECT_EQ(ReduceHue(15840.0), 15840.0);
  EXPECT_EQ(ReduceHue(-400.25), -400.25);
  // Beyond the threshold the result keeps its sign and a size of at least 15480, a multiple of
  // 360. A row term is at most 15300 in size for differences within 255, so the sum can't cross
  // zero and halves round the same way as with the full hue.
  EXPECT_EQ(ReduceHue(1e30), 15480.0 + std::fmod(1e30, 360.0));
  EXPECT_EQ(ReduceHue(-1e30), -(15480.0 + std::fmod(1e30, 360.0)));
}

}  // namespace
}  // namespace tinct
