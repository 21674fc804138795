// One immutable table set: the core's transform built for one set of arguments. Instances share
// it between the threads in update and replace it whole when the arguments change.
#pragma once

#include <memory>

#include "core/frame_walk.h"
#include "frei0r/settings.h"

namespace tinct::frei0r {

class Tables {
 public:
  explicit Tables(const Settings& s) : settings(s) {}
  virtual ~Tables() = default;
  Tables(const Tables&) = delete;
  Tables& operator=(const Tables&) = delete;

  // Adjusts the frame's whole pixels (in its channel order, in place or from its source); alpha
  // comes from the source.
  virtual void Process(const FrameView& frame) const = 0;

  const Settings settings;  // what the tables were built for
};

// The core's tables for these arguments: the expensive step (about 1 MiB of tables for HSV and
// HSL, 400 KiB for HSI). Throws std::bad_alloc, or std::invalid_argument for a TINCT_SIMD that
// names no level.
std::shared_ptr<const Tables> BuildTables(Model model, const Settings& settings);

}  // namespace tinct::frei0r
