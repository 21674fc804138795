/*
 * Fills the frame in index order: 2^24 pixels of four bytes make 2^26 bytes, with no padding
 * between rows.
 */
#include "all_colours.h"

namespace tinct::testing {

std::vector<uint8_t> AllColoursFrame() {
  std::vector<uint8_t> frame(size_t{1} << 26);
  for (uint32_t i = 0; i < (1u << 24); ++i) {
    uint8_t* p = &frame[size_t{i} * 4];
    p[0] = static_cast<uint8_t>(i);
    p[1] = static_cast<uint8_t>(i >> 8);
    p[2] = static_cast<uint8_t>(i >> 16);
    p[3] = kAlphaSentinel;
  }
  return frame;
}

}  // namespace tinct::testing
