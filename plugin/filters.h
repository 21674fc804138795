// The host-facing filter classes: a GenericVideoFilter over the source clip that holds the colour
// core's transform (parameters and tables) and runs it over each frame in place.
#pragma once

#include "core/intensity.h"
#include "core/value_lightness.h"
#include "host/interface/clip_object.h"

namespace tinct::plugin {

// 3 bytes per pixel for RGB24, otherwise 4 (RGB32, alpha left alone).
int PixelStep(const VideoInfo& vi);

// Behind Tinctora and Tinctessa: HSV or HSL adjustment.
class ValueLightnessFilter final : public GenericVideoFilter {
 public:
  ValueLightnessFilter(const PClip& source, const Parameters& params, BrightnessMode mode);
  PVideoFrame GetFrame(int n, IScriptEnvironment* env) override;

 private:
  const ValueLightnessTransform transform;
  const int pixelStep;
};

// Behind Tinctivo: hexagonal HSI adjustment.
class IntensityFilter final : public GenericVideoFilter {
 public:
  IntensityFilter(const PClip& source, const Parameters& params);
  PVideoFrame GetFrame(int n, IScriptEnvironment* env) override;

 private:
  const IntensityTransform transform;
  const int pixelStep;
};

}  // namespace tinct::plugin
