#include "frame_server_reference.h"

#include <cstring>
#include <stdexcept>

#include "host/substitute/frames.h"
#include "host/substitute/script_host.h"
#include "host/substitute/source_clips.h"

namespace tinct::vstest {

struct FrameServerReference::Impl {
  host::ScriptHost host;
  PClip out;
  SourceShape shape;
};

FrameServerReference::FrameServerReference(const char* function, const SourceShape& shape,
                                           const std::vector<Arg>& args, bool positional)
    : impl(new Impl) {
  impl->shape = shape;
  impl->host.LoadPlugin(TINCT_PLUGIN_PATH);
  // The frame server's frames have one size; a variable-size source is asked for frame by frame.
  const VideoInfo vi = host::MakeVideoInfo(shape.width, shape.height, CS_BGR24, shape.frames);
  const PClip src = host::MakeCallbackClip(vi, [shape](int n) {
    const int w = FrameWidth(shape, n), h = FrameHeight(shape, n);
    PVideoFrame f = host::NewFrame(3 * w, h);
    for (int y = 0; y < h; ++y) {
      BYTE* px = f->GetWritePtr() + static_cast<size_t>(y) * f->GetPitch();
      for (int x = 0; x < w; ++x, px += 3) {
        px[0] = SourceSample(shape, n, 2, x, y);
        px[1] = SourceSample(shape, n, 1, x, y);
        px[2] = SourceSample(shape, n, 0, x, y);
      }
    }
    return f;
  });
  std::vector<AVSValue> values{src};
  std::vector<host::NamedArg> named;
  for (const Arg& a : args) {
    AVSValue v;
    switch (a.kind) {
      case Arg::kFloat:
        v = AVSValue(a.f);
        break;
      case Arg::kInt:
        v = AVSValue(static_cast<int>(a.i));
        break;
      case Arg::kData:
        v = AVSValue(a.data.c_str());
        break;
      case Arg::kNode:  // the calls compared take no clip but the source
        throw std::invalid_argument("a clip argument has no frame-server counterpart here");
    }
    if (positional) {
      values.push_back(v);
    } else {
      named.push_back({a.name, v});
    }
  }
  impl->out = impl->host.Invoke(function, values, named).AsClip();
}

// Drops the clip while the host still exists. Defined here because unique_ptr needs the complete
// Impl to delete it.
FrameServerReference::~FrameServerReference() { impl->out = PClip(); }

std::vector<uint8_t> FrameServerReference::Frame(int n) const {
  const PVideoFrame f = impl->out->GetFrame(n, impl->host.Environment());
  const int w = FrameWidth(impl->shape, n), h = FrameHeight(impl->shape, n);
  std::vector<uint8_t> out(size_t{3} * w * h);
  for (int y = 0; y < h; ++y)
    std::memcpy(&out[size_t{3} * w * y], f->GetReadPtr() + static_cast<size_t>(y) * f->GetPitch(),
                size_t{3} * w);
  return out;
}

}  // namespace tinct::vstest
