// VapourSynth's entry point, beside the frame server's in the same library: either host loads it.
#include "plugin/script_functions.h"
#include "plugin/vapoursynth_api.h"
#include "plugin/vapoursynth_filter.h"

using namespace tinct::vs;

#ifdef _WIN32
#define TINCT_VS_EXPORT __declspec(dllexport)
#else
#define TINCT_VS_EXPORT __attribute__((visibility("default")))
#endif

// On x64 Windows the name is exported undecorated, the first one the core looks for.
extern "C" TINCT_VS_EXPORT void TINCT_VS_CC VapourSynthPluginInit2(VSPlugin* plugin,
                                                                   const VSPLUGINAPI* vspapi) {
  vspapi->configPlugin(
      "tinct", "tinct", "tinct: hue, saturation, brightness and contrast of RGB clips",
      MakeVersion(TINCT_VERSION_MAJOR, TINCT_VERSION_MINOR), kApiVersion, 0, plugin);
  using tinct::plugin::ScriptFunction;
  for (const ScriptFunction& f : tinct::plugin::kScriptFunctions) {
    vspapi->registerFunction(f.name, f.vapourSynthArgs, "clip:vnode;",
                             tinct::plugin::CreateVsFilter, const_cast<ScriptFunction*>(&f),
                             plugin);
  }
}
