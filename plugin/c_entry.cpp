// AviSynth+'s C plugin entry points. The host tries avisynth_c_plugin_init2 first and falls back
// to avisynth_c_plugin_init on cores that predate it; both register the same three functions.
#include "plugin/c_filter.h"
#include "plugin/c_host_functions.h"
#include "plugin/script_functions.h"

namespace tinct::plugin {
namespace {

constexpr const char* kDescription = "tinct: Tinctora, Tinctessa, Tinctivo (RGB colour adjustment)";
constexpr const char* kNoHost =
    "tinct: the AviSynth+ C functions were not found in the loading host";

// avs_new_video_frame_p (properties copied) works from interface 9, bugfix 1 on.
bool CoreIsRecentEnough(AVS_ScriptEnvironment* env) {
  const HostFunctions& h = Host();
  if (h.avs_check_version(env, 9) != 0) return false;
  if (h.avs_check_version(env, 10) == 0) return true;
  return h.avs_get_env_property(env, avs_c::kEnvInterfaceBugfix) >= 1;
}

const char* Register(AVS_ScriptEnvironment* env, const void* caller) {
  const Binding binding = BindHostFunctions(caller);
  if (binding == Binding::kNone) return kNoHost;
  // On an older core the names still exist, so a script gets a message rather than "no function".
  const AVS_ApplyFunc create =
      binding == Binding::kFull && CoreIsRecentEnough(env) ? CreateCFilter : RefuseOnOldCore;
  for (const ScriptFunction& f : kScriptFunctions) {
    Host().avs_add_function(env, f.name, f.frameServerParams, create,
                            const_cast<ScriptFunction*>(&f));
  }
  return kDescription;
}

}  // namespace
}  // namespace tinct::plugin

#ifdef _WIN32
#define TINCT_C_EXPORT __declspec(dllexport)
#else
#define TINCT_C_EXPORT __attribute__((visibility("default")))
#endif

// The caller's address finds the core on Linux: it is the module that called the entry point.
extern "C" TINCT_C_EXPORT const char* avisynth_c_plugin_init2(AVS_ScriptEnvironment* env) {
  return tinct::plugin::Register(env, __builtin_return_address(0));
}

extern "C" TINCT_C_EXPORT const char* avisynth_c_plugin_init(AVS_ScriptEnvironment* env) {
  return tinct::plugin::Register(env, __builtin_return_address(0));
}
