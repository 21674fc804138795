// The hash the byte tests print for a frame: FNV-1a over the rows of planes R, G, B (every byte
// of every sample), padding left out, so that two cores' outputs compare by one number.
#pragma once

#include <VapourSynth4.h>

#include <cstddef>
#include <cstdint>

namespace tinct::vstest {

inline uint64_t Fnv(uint64_t h, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

inline uint64_t HashFrame(const VSAPI* api, const VSFrame* f) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (int p = 0; p < 3; ++p) {
    const uint8_t* row = api->getReadPtr(f, p);
    for (int y = 0; y < api->getFrameHeight(f, p); ++y, row += api->getStride(f, p))
      h = Fnv(h, row,
              size_t(api->getFrameWidth(f, p)) * api->getVideoFrameFormat(f)->bytesPerSample);
  }
  return h;
}

}  // namespace tinct::vstest
