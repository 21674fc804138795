// The host-facing filter class: a GenericVideoFilter over the source clip that holds the colour
// core's transform (parameters and tables) and runs it over each frame in place.
#pragma once

#include <memory>

#include "core/transform.h"
#include "host/interface/clip_object.h"

namespace tinct::plugin {

// 3 bytes per pixel for RGB24, otherwise 4 (RGB32, alpha left alone).
int PixelStep(const VideoInfo& vi);

// Behind Tinctora, Tinctessa and Tinctivo: the model's adjustment.
class TransformFilter final : public GenericVideoFilter {
 public:
  TransformFilter(const PClip& source, std::unique_ptr<const Transform> transform);
  PVideoFrame GetFrame(int n, IScriptEnvironment* env) override;

 private:
  const std::unique_ptr<const Transform> transform;
  const int pixelStep;
};

// A new filter of `model` over `source`, or null when it could not be built (out of memory):
// nothing thrown, nothing left allocated.
IClip* NewFilter(const PClip& source, Model model, const Parameters& params) noexcept;

}  // namespace tinct::plugin
