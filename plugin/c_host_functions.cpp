#include "plugin/c_host_functions.h"

#ifdef _WIN32

// Imported from AviSynth.dll through an import library made from avisynth_imports.def.
extern "C" {
#define TINCT_HOST_IMPORT(result, name, params) __declspec(dllimport) result name params;
TINCT_AVS_C_FUNCTIONS(TINCT_HOST_IMPORT)
#undef TINCT_HOST_IMPORT
}

namespace tinct::plugin {
namespace {
const HostFunctions kImported = {
#define TINCT_HOST_ADDRESS(result, name, params) &name,
    TINCT_AVS_C_FUNCTIONS(TINCT_HOST_ADDRESS)
#undef TINCT_HOST_ADDRESS
};
}  // namespace

Binding BindHostFunctions(const void*) { return Binding::kFull; }
const HostFunctions& Host() { return kImported; }

}  // namespace tinct::plugin

#else

#include <dlfcn.h>

namespace tinct::plugin {
namespace {

HostFunctions bound;
Binding boundAs = Binding::kNone;

Binding Resolve(void* handle, HostFunctions& f) {
  bool all = true;
#define TINCT_HOST_RESOLVE(result, name, params)                              \
  f.name = reinterpret_cast<result(*) params>(dlsym(handle, #name));          \
  all = all && f.name != nullptr;
  TINCT_AVS_C_FUNCTIONS(TINCT_HOST_RESOLVE)
#undef TINCT_HOST_RESOLVE
  if (all) return Binding::kFull;
  return f.avs_add_function && f.avs_check_version && f.avs_save_string ? Binding::kBasic
                                                                          : Binding::kNone;
}

}  // namespace

Binding BindHostFunctions(const void* caller) {
  // One core per process: later loads find the same functions.
  if (boundAs == Binding::kFull) return boundAs;
  HostFunctions f{};
  Binding found = Binding::kNone;
  Dl_info info{};
  if (dladdr(caller, &info) != 0 && info.dli_fname != nullptr) {
    // NOLOAD: only a handle to the core already in memory, never a second copy.
    if (void* core = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD)) {
      found = Resolve(core, f);
      dlclose(core);  // drops only the count NOLOAD added; the core stays loaded
    }
  }
  // A core linked into the program itself, or opened globally.
  if (found != Binding::kFull) {
    HostFunctions global{};
    const Binding g = Resolve(RTLD_DEFAULT, global);
    if (g > found) {
      found = g;
      f = global;
    }
  }
  if (found != Binding::kNone) {
    bound = f;
    boundAs = found;
  }
  return found;
}

const HostFunctions& Host() { return bound; }

}  // namespace tinct::plugin

#endif
