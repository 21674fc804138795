#include "plugin/filters.h"

namespace tinct::plugin {
namespace {

// Fetch frame n of the source, make it ours, adjust it in place and hand the same frame back.
template <class Transform>
PVideoFrame AdjustFrame(IClip& child, int n, IScriptEnvironment* env, const Transform& transform,
                        int pixelStep) {
  PVideoFrame frame = child.GetFrame(n, env);
  if (!frame) return frame;
  env->MakeWritable(&frame);
  BYTE* base = frame->GetWritePtr();
  if (!base) return frame;  // a host that could not make it writable: leave the pixels alone
  transform.Process(FrameView{base, frame->GetPitch(), frame->GetRowSize(), frame->GetHeight(),
                              pixelStep});
  return frame;
}

}  // namespace

int PixelStep(const VideoInfo& vi) { return (vi.pixel_type & CS_BGR24) == CS_BGR24 ? 3 : 4; }

ValueLightnessFilter::ValueLightnessFilter(const PClip& source, const Parameters& params,
                                           BrightnessMode mode)
    : GenericVideoFilter(source), transform(params, mode), pixelStep(PixelStep(vi)) {}

PVideoFrame ValueLightnessFilter::GetFrame(int n, IScriptEnvironment* env) {
  return AdjustFrame(*child.get(), n, env, transform, pixelStep);
}

IntensityFilter::IntensityFilter(const PClip& source, const Parameters& params)
    : GenericVideoFilter(source), transform(params), pixelStep(PixelStep(vi)) {}

PVideoFrame IntensityFilter::GetFrame(int n, IScriptEnvironment* env) {
  return AdjustFrame(*child.get(), n, env, transform, pixelStep);
}

}  // namespace tinct::plugin
