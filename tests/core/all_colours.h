// Every one of the 16,777,216 colours in one RGB32 frame, for whole-domain checks.
#pragma once

#include <cstdint>
#include <vector>

#include "core/frame_walk.h"

namespace tinct::testing {

constexpr int kAllColoursSide = 4096;  // 4096 x 4096 = 2^24 pixels
constexpr uint8_t kAlphaSentinel = 0xA5;

// Pixel i holds blue = i & 255, green = (i >> 8) & 255, red = i >> 16, alpha = the sentinel.
std::vector<uint8_t> AllColoursFrame();

inline FrameView ViewOf(std::vector<uint8_t>& frame) {
  return FrameView{frame.data(), kAllColoursSide * 4, kAllColoursSide * 4, kAllColoursSide, 4};
}

}  // namespace tinct::testing

#include "colour_case.h"

namespace tinct::testing {

// Runs process(view) on the all-colours frame and compares each pixel with its source.
template <class Process>
DomainStats MeasureAllColours(Process&& process) {
  std::vector<uint8_t> frame = AllColoursFrame();
  process(ViewOf(frame));
  DomainStats st;
  for (uint32_t i = 0; i < (1u << 24); ++i) {
    const uint8_t* p = &frame[size_t{i} * 4];
    const int src[3] = {int(i & 255), int((i >> 8) & 255), int(i >> 16)};
    int diff = 0;
    for (int k = 0; k < 3; ++k) {
      const int d = p[k] > src[k] ? p[k] - src[k] : src[k] - p[k];
      diff = d > diff ? d : diff;
    }
    st.maxDiff = diff > st.maxDiff ? diff : st.maxDiff;
    st.exact += diff == 0;
    if (src[0] == src[1] && src[1] == src[2] && diff != 0) st.greysExact = false;
    if (p[3] != kAlphaSentinel) st.alphaKept = false;
  }
  return st;
}

}  // namespace tinct::testing
