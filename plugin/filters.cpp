#include "plugin/filters.h"

#include <new>
#include <utility>

namespace tinct::plugin {
namespace {

// Fetch frame n of the source, make it ours, adjust it in place and hand the same frame back.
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

TransformFilter::TransformFilter(const PClip& source, std::unique_ptr<const Transform> transform)
    : GenericVideoFilter(source), transform(std::move(transform)), pixelStep(PixelStep(vi)) {}

PVideoFrame TransformFilter::GetFrame(int n, IScriptEnvironment* env) {
  return AdjustFrame(*child.get(), n, env, *transform, pixelStep);
}

IClip* NewFilter(const PClip& source, Model model, const Parameters& params) noexcept {
  std::unique_ptr<const Transform> t = MakeTransform(model, params, std::nullopt, std::nothrow);
  if (!t) return nullptr;
  // Where this allocation fails, t still owns the transform and frees it on return.
  return new (std::nothrow) TransformFilter(source, std::move(t));
}

}  // namespace tinct::plugin
