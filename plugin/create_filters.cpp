// Script errors leave through ThrowError, and a host may do that without running any destructor
// in the plugin (a host built by another compiler unwinds through our frames that way). So every
// check happens here, in frames that own nothing: the clip is only looked at through temporaries,
// and the instance is allocated after the last check. Only allocation failure comes later, and
// then nothing has been allocated either.
#include "plugin/create_filters.h"

#include "host/interface/ascii_case.h"
#include "plugin/filters.h"
#include "plugin/messages.h"

namespace tinct::plugin {
namespace {

enum class Source { kMissing, kNotRgb, kRgb };

Source CheckSource(const AVSValue& arg) {
  const PClip clip = arg.AsClip();
  if (!clip) return Source::kMissing;
  return (clip->GetVideoInfo().pixel_type & CS_BGR) != 0 ? Source::kRgb : Source::kNotRgb;
}

// Positions 1..4; script integers and 32-bit floats both widen to double.
Parameters ReadParameters(const AVSValue& args) {
  Parameters p;
  p.hue = args[1].AsFloat(0.0f);
  p.sat = args[2].AsFloat(1.0f);
  p.bright = args[3].AsFloat(0.0f);
  p.cont = args[4].AsFloat(1.0f);
  return p;
}

// A TINCT_SIMD that names no level fails the creation, as a misspelt --simd fails the CLI. The
// value comes from the environment, so the message owns nothing.
bool SimdEnvironmentUsable(IScriptEnvironment* env) {
  const char* simd = UnknownSimdEnvironment();
  if (simd) env->ThrowError(kUnknownSimdFormat, simd);
  return !simd;
}

// defaultKeyword: what position 5 means when absent. Tinctessa's array has only five
// elements, so args[5] is the array itself and it always reads its default, "lightness".
// noClip, noMemory: the messages naming the function called. The RGB message is Tinctora's for
// both, as scripts have always seen it.
AVSValue CreateValueLightness(const AVSValue& args, IScriptEnvironment* env,
                              const char* defaultKeyword, const char* noClip,
                              const char* noMemory) {
  switch (CheckSource(args[0])) {
    case Source::kMissing:
      env->ThrowError("%s", noClip);
      return AVSValue();
    case Source::kNotRgb:
      env->ThrowError("%s", kTinctoraNeedsRgb);
      return AVSValue();
    case Source::kRgb:
      break;
  }
  Model model = Model::kValue;
  if (const char* keyword = args[5].AsString(defaultKeyword)) {
    if (EqualsIgnoringAsciiCase(keyword, "lightness")) {
      model = Model::kLightness;
    } else if (!EqualsIgnoringAsciiCase(keyword, "value")) {
      env->ThrowError("%s", kInvalidBrightness);
      return AVSValue();
    }
  }
  if (!SimdEnvironmentUsable(env)) return AVSValue();
  // The transform's tables (1026 KiB) live inside it: two allocations, which may fail.
  IClip* filter = NewFilter(args[0].AsClip(), model, ReadParameters(args));
  if (!filter) {
    env->ThrowError("%s", noMemory);
    return AVSValue();
  }
  return AVSValue(filter);
}

}  // namespace

AVSValue CreateTinctora(const AVSValue& args, void*, IScriptEnvironment* env) {
  return CreateValueLightness(args, env, nullptr, kTinctoraNoClip, kTinctoraNoMemory);
}

AVSValue CreateTinctessa(const AVSValue& args, void*, IScriptEnvironment* env) {
  return CreateValueLightness(args, env, "lightness", kTinctessaNoClip, kTinctessaNoMemory);
}

AVSValue CreateTinctivo(const AVSValue& args, void*, IScriptEnvironment* env) {
  switch (CheckSource(args[0])) {
    case Source::kMissing:
      env->ThrowError("%s", kTinctivoNoClip);
      return AVSValue();
    case Source::kNotRgb:
      env->ThrowError("%s", kTinctivoNeedsRgb);
      return AVSValue();
    case Source::kRgb:
      break;
  }
  if (!SimdEnvironmentUsable(env)) return AVSValue();
  IClip* filter = NewFilter(args[0].AsClip(), Model::kIntensity, ReadParameters(args));
  if (!filter) {
    env->ThrowError("%s", kTinctivoNoMemory);
    return AVSValue();
  }
  return AVSValue(filter);
}

}  // namespace tinct::plugin
