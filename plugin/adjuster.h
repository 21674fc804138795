// The plugin's one door into the colour core for the C interface: a model, the script's
// numbers, and frames to adjust in place. Kept this narrow so the core can change behind it.
#pragma once

#include "core/wheel.h"

namespace tinct::plugin {

enum class Model { kValue, kLightness, kIntensity };

// A filter instance's transform, tables built at creation and only read afterwards, so any
// number of threads may adjust frames with one instance at once.
class Adjuster {
 public:
  virtual ~Adjuster() = default;
  virtual void Process(const FrameView& frame) const = 0;
};

// Null when the memory for the tables cannot be had.
Adjuster* NewAdjuster(Model model, const Parameters& params) noexcept;

}  // namespace tinct::plugin
