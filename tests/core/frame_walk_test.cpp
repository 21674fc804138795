/*
 * Checks which bytes ProcessFrame reads and writes, for tight, padded, bottom-up and partly filled
 * rows, in place and from a separate source. The parameterised tests fill a Fixture with a known
 * pattern, work out the expected buffer with their own loops over Fixture::at, run the walk on the
 * Fixture's view and compare whole buffers. A write that alters padding therefore fails just as a
 * wrong pixel does.
 */
#include "core/frame_walk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace tinct {
namespace {

constexpr uint8_t kSentinel = 0xEE;

// A frame in a buffer sized exactly: the last row ends at rowSize, so any read or write past
// it is a heap overflow the address sanitizer reports.
struct Fixture {
  // Only the three colour bytes of whole pixels get the pattern; padding, partial pixels and a
  // fourth byte keep kSentinel. Four 15-byte rows at pitch 32 take 32 * 3 + 15 = 111 bytes.
  Fixture(int width, int height, int step, int pitch, int extraBytes = 0)
      : rowSize(width * step + extraBytes),
        height(height),
        step(step),
        absPitch(std::abs(pitch)),
        pitch(pitch),
        bytes(height > 0 ? size_t(absPitch) * (height - 1) + rowSize : 0, kSentinel) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int k = 0; k < 3; ++k) at(y, x)[k] = static_cast<uint8_t>(y * 31 + x * 7 + k);
  }
  // Row y counted in walk order; with a negative pitch the walk starts at the last row in memory.
  uint8_t* at(int y, int x) {
    // For pitch -16 and 5 rows, row 0 starts at byte 64 and row 4 at 64 - 4 * 16 = 0. The address
    // is taken from bytes on each call, so a copied Fixture points into its own buffer.
    const size_t first = pitch < 0 ? size_t(absPitch) * (height - 1) : 0;
    return bytes.data() + first + ptrdiff_t(y) * pitch + x * step;
  }
  FrameView view() {
    return FrameView{height > 0 ? at(0, 0) : nullptr, pitch, rowSize, height, step};
  }

  // Members are initialised in this order, and the size of bytes is computed from rowSize and
  // absPitch, so both must stay declared before it.
  int rowSize, height, step, absPitch, pitch;
  std::vector<uint8_t> bytes;
};

// A different mask per channel exposes swapped channels, and since XOR undoes itself, a pixel
// processed twice returns to its old value and fails the comparison.
Bgr Marker(int b, int g, int r) {
  return Bgr{static_cast<uint8_t>(b ^ 0x11), static_cast<uint8_t>(g ^ 0x22),
             static_cast<uint8_t>(r ^ 0x44)};
}

struct WalkCase {
  const char* name;
  int width, height, step, pitch, extraBytes;
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class FrameWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(FrameWalk, TouchesExactlyTheColourBytesOfWholePixels) {
  const WalkCase& c = GetParam();
  Fixture f(c.width, c.height, c.step, c.pitch, c.extraBytes);
  // Expected: colour bytes of whole pixels flipped by the marker, everything else as it was.
  Fixture w = f;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      uint8_t* p = w.at(y, x);
      p[0] ^= 0x11, p[1] ^= 0x22, p[2] ^= 0x44;
    }
  // Counting catches what the bytes can't: three visits to a pixel leave the same result as one.
  int calls = 0;
  ProcessFrame(f.view(), [&](int b, int g, int r) {
    ++calls;
    return Marker(b, g, r);
  });
  EXPECT_EQ(calls, c.width * c.height);
  EXPECT_EQ(f.bytes, w.bytes);
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameWalk,
                         ::testing::Values(WalkCase{"rgb24_tight", 5, 3, 3, 15, 0},
                                           WalkCase{"rgb32_tight_alpha_kept", 5, 3, 4, 20, 0},
                                           WalkCase{"rgb24_padded", 5, 4, 3, 32, 0},
                                           WalkCase{"rgb32_padded", 3, 4, 4, 64, 0},
                                           WalkCase{"rgb24_one_wide_pitch16", 1, 6, 3, 16, 0},
                                           WalkCase{"rgb32_one_wide", 1, 6, 4, 16, 0},
                                           WalkCase{"rgb24_bottom_up", 4, 5, 3, -16, 0},
                                           WalkCase{"rgb32_bottom_up", 4, 5, 4, -32, 0},
                                           WalkCase{"rgb24_partial_pixel_1", 2, 3, 3, 16, 1},
                                           WalkCase{"rgb24_partial_pixel_2", 2, 3, 3, 16, 2},
                                           WalkCase{"rgb32_partial_pixel_3", 2, 3, 4, 16, 3},
                                           WalkCase{"rgb24_less_than_a_pixel", 0, 2, 3, 8, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

struct OrderCase {
  const char* name;
  int width, height, step, pitch, extraBytes;
  ChannelOrder order;
  int destinationPitch;  // 0: in place
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class FrameWalkOrder : public ::testing::TestWithParam<OrderCase> {};

// The pixel function sees blue, green, red wherever the order puts them; out of place, the
// bytes of each pixel past its colours come from the source, and the destination's padding and
// partial pixel keep their bytes.
TEST_P(FrameWalkOrder, ReadsTheSourceAndWritesTheDestinationInItsOrder) {
  const OrderCase& c = GetParam();
  const bool inPlace = c.destinationPitch == 0;
  Fixture source(c.width, c.height, c.step, c.pitch, c.extraBytes);
  // The constructor leaves these bytes at kSentinel; values that vary with position show up a byte
  // copied from the neighbouring pixel.
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      for (int k = 3; k < c.step; ++k) source.at(y, x)[k] = static_cast<uint8_t>(0x80 + y + x + k);
  Fixture dst =
      inPlace ? source : Fixture(c.width, c.height, c.step, c.destinationPitch, c.extraBytes);
  // Inverting makes the destination's pixels differ from the source's, so reading the wrong buffer
  // or leaving a pixel byte unwritten shows. Its padding becomes 0x11.
  if (!inPlace)
    for (uint8_t& b : dst.bytes) b = static_cast<uint8_t>(~b);
  // Index of blue; red is at 2 - bi, and green at 1 in both orders.
  const int bi = c.order == ChannelOrder::kRgb ? 2 : 0;
  Fixture expected = dst;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const uint8_t* in = source.at(y, x);
      uint8_t* p = expected.at(y, x);
      const Bgr m = Marker(in[bi], in[1], in[2 - bi]);
      p[bi] = m.b, p[1] = m.g, p[2 - bi] = m.r;
      for (int k = 3; k < c.step; ++k) p[k] = in[k];
    }
  const Fixture sourceBefore = source;
  FrameView v = dst.view();
  v.order = c.order;
  // The source pointer is the first row in walk order, which is the last in memory when its pitch
  // is negative; the two pitches may differ in sign.
  if (!inPlace) {
    v.source = source.at(0, 0);
    v.sourcePitch = source.pitch;
  }
  ProcessFrame(v, Marker);
  EXPECT_EQ(dst.bytes, expected.bytes);
  if (!inPlace) {
    EXPECT_EQ(source.bytes, sourceBefore.bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FrameWalkOrder,
    ::testing::Values(OrderCase{"rgba_in_place", 5, 3, 4, 20, 0, ChannelOrder::kRgb, 0},
                      OrderCase{"rgba_apart_padded", 5, 3, 4, 24, 3, ChannelOrder::kRgb, -32},
                      OrderCase{"bgra_apart_bottom_up", 4, 4, 4, -16, 0, ChannelOrder::kBgr, 20},
                      OrderCase{"rgb24_red_first_in_place", 5, 2, 3, 16, 1, ChannelOrder::kRgb, 0},
                      OrderCase{"rgb24_apart", 5, 3, 3, 17, 2, ChannelOrder::kBgr, -19},
                      OrderCase{"step5_red_first_apart", 3, 3, 5, 17, 2, ChannelOrder::kRgb, 18}),
    [](const auto& info) { return std::string(info.param.name); });

// Uses literal offsets rather than Fixture::at, so an addressing mistake in the fixture can't hide
// one in the walk. The buffer is 16 + 3 = 19 bytes, so only row 0 has padding to check.
TEST(FrameWalk, OneWideRgb24WithPitch16TouchesThreeBytesPerRow) {
  Fixture f(1, 2, 3, 16);
  ProcessFrame(f.view(), Marker);
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(f.bytes[y * 16 + 0], (y * 31 + 0) ^ 0x11);
    EXPECT_EQ(f.bytes[y * 16 + 2], (y * 31 + 2) ^ 0x44);
  }
  for (int i = 3; i < 16; ++i) EXPECT_EQ(f.bytes[i], kSentinel) << i;
}

TEST(FrameWalk, EmptyOrNegativeSizesTouchNothing) {
  uint8_t bytes[16];
  for (auto& b : bytes) b = kSentinel;
  // Fields run data, pitch, row size, height, step: first a zero and a negative height, then a
  // zero and a negative row size, with a real buffer behind them to show a stray write.
  const FrameView views[] = {
      {bytes, 16, 12, 0, 3}, {bytes, 16, 12, -1, 3}, {bytes, 16, 0, 1, 4}, {bytes, 16, -4, 1, 4}};
  int calls = 0;
  for (const FrameView& v : views)
    ProcessFrame(v, [&](int b, int g, int r) {
      ++calls;
      return Marker(b, g, r);
    });
  EXPECT_EQ(calls, 0);
  for (const uint8_t b : bytes) EXPECT_EQ(b, kSentinel);
}

}  // namespace
}  // namespace tinct
