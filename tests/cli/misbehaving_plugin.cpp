// A plugin that misbehaves on purpose, for tinct's tests: each function breaks one promise a
// plugin makes to its host (a frame, of the clip's size, without exceptions; a clip with a
// sensible rate and length). Trim(clip, n) is the well-behaved one that shortens the clip and
// fails if it is asked for a frame past its end.
#include <stdexcept>

#include "host/interface/clip_object.h"

namespace {

enum class Fault {
  kNullFrame,
  kNarrowFrame,
  kShortFrame,
  kOtherLayout,
  kThrows,
  kThrowsInt,
  kRaises,
  kNone
};

class Misbehaving final : public GenericVideoFilter {
 public:
  Misbehaving(const PClip& source, Fault fault) : GenericVideoFilter(source), fault_(fault) {}
  Misbehaving(const PClip& source, const VideoInfo& vi)
      : GenericVideoFilter(source), fault_(Fault::kNone) {
    this->vi = vi;
  }

  PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
    if (n < 0 || n >= vi.num_frames) env->ThrowError("asked for frame %d of %d", n, vi.num_frames);
    VideoInfo other = vi;
    switch (fault_) {
      case Fault::kNullFrame:
        return PVideoFrame();
      case Fault::kNarrowFrame:
        other.width -= 1;
        return env->NewVideoFrame(other);
      case Fault::kShortFrame:
        other.height -= 1;
        return env->NewVideoFrame(other);
      case Fault::kOtherLayout:
        other.pixel_type = vi.IsRGB32() ? CS_BGR24 : CS_BGR32;
        return env->NewVideoFrame(other);
      case Fault::kThrows:
        throw std::runtime_error("boom");
      case Fault::kThrowsInt:
        throw 42;
      case Fault::kRaises:
        env->ThrowError("Raises: cannot make frame %d", n);
        return PVideoFrame();
      case Fault::kNone:
        break;
    }
    return child->GetFrame(n, env);
  }

 private:
  const Fault fault_;
};

template <Fault F>
AVSValue Frames(const AVSValue& args, void*, IScriptEnvironment*) {
  return AVSValue(new Misbehaving(args[0].AsClip(), F));
}

// A clip whose VideoInfo differs from its source's by `change`.
template <void (*Change)(VideoInfo&, const AVSValue&)>
AVSValue Info(const AVSValue& args, void*, IScriptEnvironment*) {
  const PClip source = args[0].AsClip();
  VideoInfo vi = source->GetVideoInfo();
  Change(vi, args);
  return AVSValue(new Misbehaving(source, vi));
}

void Yuv(VideoInfo& vi, const AVSValue&) { vi.pixel_type = CS_YUY2; }
void NoRate(VideoInfo& vi, const AVSValue&) { vi.fps_numerator = 7, vi.fps_denominator = 0; }
void DoubleRate(VideoInfo& vi, const AVSValue&) { vi.fps_numerator *= 2; }
void NoFrames(VideoInfo& vi, const AVSValue&) { vi.num_frames = 0; }
void Trim(VideoInfo& vi, const AVSValue& args) { vi.num_frames = args[1].AsInt(1); }

AVSValue ThrowOnCreate(const AVSValue&, void*, IScriptEnvironment*) {
  throw std::runtime_error("no instance today");
}

}  // namespace

// The class entry under the name the substitute host looks for on Linux.
extern "C" __attribute__((visibility("default"))) const char* AVSC_CC
tinct_substitute_host_init(IScriptEnvironment* env) {
  env->AddFunction("NullFrame", "c", AsApplyFunc<Frames<Fault::kNullFrame>>, nullptr);
  env->AddFunction("NarrowFrame", "c", AsApplyFunc<Frames<Fault::kNarrowFrame>>, nullptr);
  env->AddFunction("ShortFrame", "c", AsApplyFunc<Frames<Fault::kShortFrame>>, nullptr);
  env->AddFunction("OtherLayout", "c", AsApplyFunc<Frames<Fault::kOtherLayout>>, nullptr);
  env->AddFunction("Throws", "c", AsApplyFunc<Frames<Fault::kThrows>>, nullptr);
  env->AddFunction("ThrowsInt", "c", AsApplyFunc<Frames<Fault::kThrowsInt>>, nullptr);
  env->AddFunction("Raises", "c", AsApplyFunc<Frames<Fault::kRaises>>, nullptr);
  env->AddFunction("Pass", "c", AsApplyFunc<Frames<Fault::kNone>>, nullptr);
  env->AddFunction("Yuv", "c", AsApplyFunc<Info<Yuv>>, nullptr);
  env->AddFunction("NoRate", "c", AsApplyFunc<Info<NoRate>>, nullptr);
  env->AddFunction("DoubleRate", "c", AsApplyFunc<Info<DoubleRate>>, nullptr);
  env->AddFunction("NoFrames", "c", AsApplyFunc<Info<NoFrames>>, nullptr);
  env->AddFunction("Trim", "c[frames]i", AsApplyFunc<Info<Trim>>, nullptr);
  env->AddFunction("ThrowOnCreate", "c", AsApplyFunc<ThrowOnCreate>, nullptr);
  return nullptr;
}
