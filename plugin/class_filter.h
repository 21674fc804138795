// The host-facing filter class: a GenericVideoFilter over the source clip that holds the colour
// core's transform (parameters and tables) and runs it over each frame in place.
#pragma once

#include <memory>

#include "core/row_pool.h"
#include "core/transform.h"
#include "host/interface/clip_object.h"

namespace tinct::plugin {

// 3 bytes per pixel for RGB24, otherwise 4 (RGB32, alpha left alone).
int PixelStep(const VideoInfo& vi);

// True when the host says it requests frames from several threads at once (TINCT_HOST_FRAME_THREADS
// set, not empty and not "0"; tinct's CLI sets it): its filters then adjust each frame on the
// requesting thread alone. Hosts of this entry otherwise ask for one frame at a time.
bool HostRunsFramesInParallel();

// Behind Tinctora, Tinctessa and Tinctivo: the model's adjustment. `rows`: a share of the
// process's threads for the rows of each frame, or null to adjust on the caller's thread.
class TransformFilter final : public GenericVideoFilter {
 public:
  TransformFilter(const PClip& source, std::unique_ptr<const Transform> transform,
                  std::unique_ptr<const SharedRowPool> rows = nullptr);
  PVideoFrame GetFrame(int n, IScriptEnvironment* env) override;

 private:
  const std::unique_ptr<const Transform> transform;
  const std::unique_ptr<const SharedRowPool> rows;
  const int pixelStep;
};

// A new filter of `model` over `source`, or null when it could not be built (out of memory):
// nothing thrown, nothing left allocated.
IClip* NewFilter(const PClip& source, Model model, const Parameters& params) noexcept;

}  // namespace tinct::plugin
