// The class interface's one export: registers the script functions with the host.
#include "plugin/class_create.h"
#include "plugin/script_functions.h"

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
  using namespace tinct::plugin;
  for (const ScriptFunction& f : kScriptFunctions) {
    env->AddFunction(f.name, f.frameServerParams, AsApplyFunc<CreateClassFilter>,
                     const_cast<ScriptFunction*>(&f));
  }
  return nullptr;
}
