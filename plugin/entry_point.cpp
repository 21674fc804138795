// The plugin's one export: registers the script functions with the host.
#include "plugin/create_filters.h"
#include "plugin/script_functions.h"

namespace {

struct ScriptFunction {
  const char* name;
  const char* params;
  ApplyFunc create;
};

constexpr ScriptFunction kFunctions[] = {
    {"Tinctora", tinct::plugin::kTinctoraParams, AsApplyFunc<tinct::plugin::CreateTinctora>},
    {"Tinctessa", tinct::plugin::kTinctessaParams, AsApplyFunc<tinct::plugin::CreateTinctessa>},
    {"Tinctivo", tinct::plugin::kTinctivoParams, AsApplyFunc<tinct::plugin::CreateTinctivo>},
};

}  // namespace

// Win32: standard call, exported through tinct.def as _AvisynthPluginInit2@4 (no dllexport here,
// which would export the undecorated name as well). Linux: not under that name, which a
// GCC-built AviSynth+ would call with its own C++ ABI (two destructor slots, other result and
// argument passing, 64-bit counts) and not this table layout; there only our substitute host
// uses the class interface, under a name no real host looks up. AviSynth+ takes the C entry.
#ifdef _WIN32
#define TINCT_PLUGIN_EXPORT
#define TINCT_CLASS_ENTRY AvisynthPluginInit2
#else
#define TINCT_PLUGIN_EXPORT __attribute__((visibility("default")))
#define TINCT_CLASS_ENTRY tinct_substitute_host_init
#endif

extern "C" TINCT_PLUGIN_EXPORT const char* AVSC_CC TINCT_CLASS_ENTRY(IScriptEnvironment* env) {
  for (const ScriptFunction& f : kFunctions) env->AddFunction(f.name, f.params, f.create, nullptr);
  return nullptr;
}
