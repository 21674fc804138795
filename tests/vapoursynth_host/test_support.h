// Shared by the genuine-core tests: a session with the plugin loaded, comparison of a node's
// frames with the frame-server path, and the check that nothing was left behind.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_server_reference.h"
#include "source_clip.h"
#include "vs_session.h"

namespace tinct::vstest {

// Loads the plugin; fails the test if that fails.
inline void LoadTinct(Session& s) { ASSERT_EQ(s.LoadTinct(), ""); }

// Index of the first differing byte as "pixel (x, y) channel c: got a, expected b", or "".
inline std::string FirstDifference(const std::vector<uint8_t>& got,
                                   const std::vector<uint8_t>& want, int width) {
  if (got.size() != want.size())
    return "sizes differ: " + std::to_string(got.size()) + " vs " + std::to_string(want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i]) {
      const size_t px = i / 3;
      return "pixel (" + std::to_string(px % width) + ", " + std::to_string(px / width) +
             ") byte " + std::to_string(i % 3) + " (b,g,r): got " + std::to_string(got[i]) +
             ", expected " + std::to_string(want[i]);
    }
  }
  return "";
}

// Every frame of node, fetched together, against the reference; frees what it fetched.
inline void ExpectFramesMatch(Session& s, VSNode* node, const SourceShape& shape,
                              const FrameServerReference& ref) {
  std::vector<int> numbers;
  for (int n = 0; n < shape.frames; ++n) numbers.push_back(n);
  const std::vector<const VSFrame*> frames = s.Frames(node, numbers);
  for (int n = 0; n < shape.frames; ++n) {
    if (!frames[n]) continue;
    EXPECT_EQ(FirstDifference(PackedBgr(s.api, frames[n]), ref.Frame(n), FrameWidth(shape, n)), "")
        << "frame " << n;
    s.api->freeFrame(frames[n]);
  }
}

// After everything is released: no source instance left, and the core found nothing unfreed.
inline void ExpectCleanShutdown(Session& s) {
  const std::vector<std::string> warnings = s.FreeCore();
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  EXPECT_EQ(LiveSources(), 0);
}

}  // namespace tinct::vstest
