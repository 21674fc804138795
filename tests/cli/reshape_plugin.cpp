// A plugin whose one function returns its clip with another width, height or pixel type
// declared, so that tests can see what tinct says of a result it cannot write.
#include "host/interface/clip_object.h"
#include "host/interface/host_interface.h"

namespace {

class Reshaped final : public GenericVideoFilter {
 public:
  Reshaped(const PClip& source, int dw, int dh, bool otherType) : GenericVideoFilter(source) {
    vi.width += dw;
    vi.height += dh;
    if (otherType) vi.pixel_type = vi.IsRGB24() ? CS_BGR32 : CS_BGR24;
  }
};

AVSValue Reshape(const AVSValue& args, void*, IScriptEnvironment*) {
  return AVSValue(static_cast<IClip*>(
      new Reshaped(args[0].AsClip(), args[1].AsInt(0), args[2].AsInt(0), args[3].AsBool(false))));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const char* AVSC_CC
tinct_substitute_host_init(IScriptEnvironment* env) {
  env->AddFunction("Reshape", "c[dw]i[dh]i[type]b", AsApplyFunc<Reshape>, nullptr);
  return nullptr;
}
