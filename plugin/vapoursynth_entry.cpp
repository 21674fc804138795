// VapourSynth's entry point, beside the frame server's in the same library: either host loads it.
#include "plugin/script_functions.h"
#include "plugin/vapoursynth_api.h"
#include "plugin/vapoursynth_filter.h"

namespace {

using namespace tinct::vs;

struct VsFunction {
  const char* name;
  const char* args;  // name:type[:opt]
  VSPublicFunction create;
};

constexpr VsFunction kVsFunctions[] = {
    {"Tinctora", tinct::plugin::kVsTinctoraArgs, tinct::plugin::CreateVsTinctora},
    {"Tinctessa", tinct::plugin::kVsTinctessaArgs, tinct::plugin::CreateVsTinctessa},
    {"Tinctivo", tinct::plugin::kVsTinctivoArgs, tinct::plugin::CreateVsTinctivo},
};

}  // namespace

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
  for (const VsFunction& f : kVsFunctions)
    vspapi->registerFunction(f.name, f.args, "clip:vnode;", f.create, nullptr, plugin);
}
