// Byte moves between packed RGB layouts give exactly what swscale gives for the same pair.
#include "cli/packed_rgb.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "cli/colour.h"

namespace tinct::cli {
namespace {

// The steps are bytes per pixel and must agree with the formats, since pitches and the compared
// row length are computed from them.
struct Pair {
  AVPixelFormat src, dst;
  int srcStep, dstStep;
};

// A fixed seed gives the same bytes on every run, so a failure can be repeated. The cast keeps the
// low 8 bits of each number.
std::vector<uint8_t> Random(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (uint8_t& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

TEST(PackedMove, SameBytesAsSwscale) {
  const Pair pairs[] = {{AV_PIX_FMT_BGRA, AV_PIX_FMT_BGRA, 4, 4},
                        {AV_PIX_FMT_BGR0, AV_PIX_FMT_BGRA, 4, 4},
                        {AV_PIX_FMT_BGR0, AV_PIX_FMT_BGR0, 4, 4},
                        {AV_PIX_FMT_BGR24, AV_PIX_FMT_BGR24, 3, 3}};
  // Used for both sides of the conversion, so swscale has no matrix or range change to make and
  // only the layout can differ.
  const ColourTag rgb{AVCOL_SPC_RGB, AVCOL_RANGE_JPEG};
  for (const Pair& p : pairs) {
    ASSERT_TRUE(IsPackedMove(p.src, p.dst));
    // Odd widths leave a remainder after any block of several pixels, and 1 is shorter than such a
    // block; 1920 gives long rows.
    for (int width : {1, 7, 33, 1920}) {
      const int height = 5;
      // Padded pitches with random bytes in the padding: only the pixels may be compared.
      const int srcPitch = width * p.srcStep + 13, dstPitch = width * p.dstStep + 64;
      const std::vector<uint8_t> src = Random(static_cast<size_t>(srcPitch) * height, width);
      // Both buffers start filled with 0xa5. The last loop relies on that value to detect writes
      // beyond a row, so it must change there too if it changes here.
      std::vector<uint8_t> viaSwscale(static_cast<size_t>(dstPitch) * height, 0xa5),
          moved = viaSwscale;

      Converter c(width, height, p.src, rgb, p.dst, rgb);
      // swscale takes arrays of four planes. Packed formats use the first alone, and the remaining
      // entries are zeroed by the initialiser.
      const uint8_t* sp[4] = {src.data()};
      const int spitch[4] = {srcPitch};
      uint8_t* dp[4] = {viaSwscale.data()};
      const int dpitch[4] = {dstPitch};
      c.Convert(sp, spitch, dp, dpitch);
      PackedMove(p.src, src.data(), srcPitch, p.dst, moved.data(), dstPitch, width, height);

      for (int y = 0; y < height; ++y)
        for (int b = 0; b < width * p.dstStep; ++b)
          ASSERT_EQ(moved[y * dstPitch + b], viaSwscale[y * dstPitch + b])
              << "format " << p.src << " -> " << p.dst << ", width " << width << ", row " << y
              << ", byte " << b;
      // Nothing written past the row.
      for (int y = 0; y < height; ++y)
        for (int b = width * p.dstStep; b < dstPitch; ++b) ASSERT_EQ(moved[y * dstPitch + b], 0xa5);
    }
  }
}

// FillOpaqueAlpha must do within one buffer what PackedMove does from BGR0 to BGRA between two, so
// its result is checked against that move.
TEST(PackedMove, OpaqueAlphaInPlaceIsTheBgr0ToBgraMove) {
  const int width = 37, height = 4, pitch = width * 4 + 20;
  const std::vector<uint8_t> src = Random(static_cast<size_t>(pitch) * height, 99);
  // inPlace is a copy, which leaves src intact as the reference for the padding check.
  std::vector<uint8_t> moved(src.size(), 0), inPlace = src;
  PackedMove(AV_PIX_FMT_BGR0, src.data(), pitch, AV_PIX_FMT_BGRA, moved.data(), pitch, width,
             height);
  FillOpaqueAlpha(inPlace.data(), pitch, width, height);
  // With width 37 a row has 148 pixel bytes in a pitch of 168. Bytes 0 to 147 are compared with
  // the move, and 148 to 167 with the source, because moved holds zeros there.
  for (int y = 0; y < height; ++y)
    for (int b = 0; b < pitch; ++b) {
      const size_t i = static_cast<size_t>(y) * pitch + b;
      if (b < width * 4)
        ASSERT_EQ(inPlace[i], moved[i]) << "row " << y << ", byte " << b;
      else
        ASSERT_EQ(inPlace[i], src[i]) << "padding changed at row " << y << ", byte " << b;
    }
}

// Equal pixel size is not enough: RGB24 to BGR24 and RGBA to BGRA reorder channels. The others
// drop a byte, add one, or start from planar YUV.
TEST(PackedMove, OnlyByteMovesQualify) {
  EXPECT_FALSE(IsPackedMove(AV_PIX_FMT_RGB24, AV_PIX_FMT_BGR24));
  EXPECT_FALSE(IsPackedMove(AV_PIX_FMT_BGRA, AV_PIX_FMT_BGR24));
  EXPECT_FALSE(IsPackedMove(AV_PIX_FMT_BGR24, AV_PIX_FMT_BGRA));
  EXPECT_FALSE(IsPackedMove(AV_PIX_FMT_RGBA, AV_PIX_FMT_BGRA));
  EXPECT_FALSE(IsPackedMove(AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA));
}

}  // namespace
}  // namespace tinct::cli
