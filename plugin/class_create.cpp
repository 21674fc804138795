// Script errors leave through ThrowError, and a host may do that without running any destructor
// in the plugin (a host built by another compiler unwinds through our frames that way). So every
// check happens here, in frames that own nothing: the clip is only looked at through temporaries,
// the arguments are resolved into plain values, and the instance is allocated after the last
// check. Only allocation failure comes later, and then nothing has been allocated either.
#include "plugin/class_create.h"

#include "plugin/class_filter.h"
#include "plugin/resolve_arguments.h"
#include "plugin/script_functions.h"

namespace tinct::plugin {
namespace {

enum class Source { kMissing, kNotRgb, kRgb };

Source CheckSource(const AVSValue& arg) {
  const PClip clip = arg.AsClip();
  if (!clip) return Source::kMissing;
  return (clip->GetVideoInfo().pixel_type & CS_BGR) != 0 ? Source::kRgb : Source::kNotRgb;
}

// The arguments by position; script integers and 32-bit floats both widen to double.
class ClassArguments final : public ArgumentAccess {
 public:
  explicit ClassArguments(const AVSValue& args) : args(args) {}
  bool Number(int position, const Parameter&, double& value) const noexcept override {
    const AVSValue& v = args[position];
    if (!v.IsFloat()) return false;
    value = v.AsFloat(0.0f);
    return true;
  }
  Text String(int position, const Parameter&) const noexcept override {
    const char* text = args[position].AsString(nullptr);
    return {text != nullptr, text};
  }

 private:
  // Past the array's end operator[] gives the array itself, which is neither: absent.
  const AVSValue& args;
};

}  // namespace

AVSValue CreateClassFilter(const AVSValue& args, void* function, IScriptEnvironment* env) {
  const ScriptFunction& f = *static_cast<const ScriptFunction*>(function);
  switch (CheckSource(args[0])) {
    case Source::kMissing:
      env->ThrowError("%s", f.noClip);
      return AVSValue();
    case Source::kNotRgb:
      env->ThrowError("%s", f.needsRgb);
      return AVSValue();
    case Source::kRgb:
      break;
  }
  Resolution r;
  if (!ResolveArguments(f, ClassArguments(args), r)) {
    env->ThrowError("%s", r.message);
    return AVSValue();
  }
  // The transform's tables (1026 KiB) live inside it: two allocations, which may fail.
  IClip* filter = NewFilter(args[0].AsClip(), r.model, r.params);
  if (!filter) {
    env->ThrowError("%s", f.noMemory);
    return AVSValue();
  }
  return AVSValue(filter);
}

}  // namespace tinct::plugin
