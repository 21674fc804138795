// What the frame-server path gives for the same pixels and arguments: the plugin loaded into
// the substitute host, the call made there on a packed RGB24 clip of the source's frames.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "source_clip.h"
#include "vs_session.h"

namespace tinct::vstest {

class FrameServerReference {
 public:
  // function(source, named args...), or with the arguments in order when positional.
  FrameServerReference(const char* function, const SourceShape& shape, const std::vector<Arg>& args,
                       bool positional = false);
  ~FrameServerReference();
  // Frame n as rows of width x 3 bytes, blue, green, red: the layout of PackedBgr.
  std::vector<uint8_t> Frame(int n) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

}  // namespace tinct::vstest
