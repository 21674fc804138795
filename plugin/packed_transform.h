// The colour core as the VapourSynth filter reaches it: one transform built from the script's
// numbers, run over interleaved blue-green-red rows. The one place that knows how the core
// builds its transforms, so the filter does not.
#pragma once

#include <memory>

#include "core/wheel.h"

namespace tinct::plugin {

enum class PackedModel { kValue, kLightness, kIntensity };

class PackedTransform {
 public:
  virtual ~PackedTransform() = default;
  // Adjusts every pixel of the view in place; safe to call from many threads at once.
  virtual void Process(const FrameView& view) const = 0;
};

// The transform the frame-server functions build for these numbers; null when the memory for
// its tables cannot be had.
std::unique_ptr<const PackedTransform> MakePackedTransform(PackedModel model, const Parameters& params);

}  // namespace tinct::plugin
