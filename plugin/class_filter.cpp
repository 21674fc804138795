#include "plugin/class_filter.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace tinct::plugin {
namespace {

// Fetch frame n of the source, make it ours, adjust it in place and hand the same frame back.
PVideoFrame AdjustFrame(IClip& child, int n, IScriptEnvironment* env, const Transform& transform,
                        const SharedRowPool* rows, int pixelStep) {
  PVideoFrame frame = child.GetFrame(n, env);
  if (!frame) return frame;
  env->MakeWritable(&frame);
  BYTE* base = frame->GetWritePtr();
  if (!base) return frame;  // a host that could not make it writable: leave the pixels alone
  const int pitch = frame->GetPitch(), rowSize = frame->GetRowSize(), height = frame->GetHeight();
  if (!rows) {
    transform.Process(FrameView{base, pitch, rowSize, height, pixelStep});
    return frame;
  }
  // Bands of whole rows, each adjusted alone: the bytes one thread gives.
  rows->Run(static_cast<size_t>(height), [&](size_t first, size_t last) {
    transform.Process(FrameView{base + static_cast<ptrdiff_t>(first) * pitch, pitch, rowSize,
                                static_cast<int>(last - first), pixelStep});
  });
  return frame;
}

}  // namespace

int PixelStep(const VideoInfo& vi) { return (vi.pixel_type & CS_BGR24) == CS_BGR24 ? 3 : 4; }

bool HostRunsFramesInParallel() {
  const char* v = std::getenv("TINCT_HOST_FRAME_THREADS");
  return v && *v && std::strcmp(v, "0") != 0;
}

TransformFilter::TransformFilter(const PClip& source, std::unique_ptr<const Transform> transform,
                                 std::unique_ptr<const SharedRowPool> rows)
    : GenericVideoFilter(source),
      transform(std::move(transform)),
      rows(std::move(rows)),
      pixelStep(PixelStep(vi)) {}

PVideoFrame TransformFilter::GetFrame(int n, IScriptEnvironment* env) {
  return AdjustFrame(*child.get(), n, env, *transform, rows.get(), pixelStep);
}

IClip* NewFilter(const PClip& source, Model model, const Parameters& params) noexcept {
  std::unique_ptr<const Transform> t = MakeTransform(model, params, std::nullopt, std::nothrow);
  if (!t) return nullptr;
  // A host asking for one frame at a time gets the frame's rows on the process's threads. Where
  // an allocation fails, what was made is freed on return (no pool: one thread).
  std::unique_ptr<const SharedRowPool> rows;
  if (!HostRunsFramesInParallel()) {
    try {
      rows.reset(new (std::nothrow) SharedRowPool());
    } catch (...) {  // a mutex the system refused
    }
  }
  return new (std::nothrow) TransformFilter(source, std::move(t), std::move(rows));
}

}  // namespace tinct::plugin
