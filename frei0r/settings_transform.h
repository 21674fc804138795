// The core's transform built for one Settings, immutable: instances share it between the threads
// in update and replace it whole when the arguments change.
#pragma once

#include <memory>

#include "core/frame_walk.h"
#include "frei0r/settings.h"

namespace tinct::frei0r {

class SettingsTransform {
 public:
  explicit SettingsTransform(const Settings& s) : settings(s) {}
  virtual ~SettingsTransform() = default;
  SettingsTransform(const SettingsTransform&) = delete;
  SettingsTransform& operator=(const SettingsTransform&) = delete;

  // Adjusts the frame's whole pixels (in its channel order, in place or from its source); alpha
  // comes from the source.
  virtual void Process(const FrameView& frame) const = 0;

  const Settings settings;  // what the transform was built for
};

// The core's transform for these arguments: the expensive step (about 1 MiB of tables for HSV
// and HSL, 400 KiB for HSI). Throws std::bad_alloc, or std::invalid_argument for a TINCT_SIMD
// that names no level.
std::shared_ptr<const SettingsTransform> MakeSettingsTransform(Effect effect,
                                                               const Settings& settings);

}  // namespace tinct::frei0r
