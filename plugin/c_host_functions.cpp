#include "plugin/c_host_functions.h"

#ifdef _WIN32

#include <windows.h>

namespace tinct::plugin {
namespace {

HostFunctions bound;
Binding boundAs = Binding::kNone;

Binding Resolve(HMODULE module, HostFunctions& f) {
  bool all = true;
#define TINCT_HOST_RESOLVE(result, name, params)                                                  \
  f.name =                                                                                        \
      reinterpret_cast<result(*) params>(reinterpret_cast<void*>(GetProcAddress(module, #name))); \
  all = all && f.name != nullptr;
  TINCT_AVS_C_FUNCTIONS(TINCT_HOST_RESOLVE)
#undef TINCT_HOST_RESOLVE
  if (all) return Binding::kFull;
  return f.avs_add_function && f.avs_check_version && f.avs_save_string ? Binding::kBasic
                                                                        : Binding::kNone;
}

}  // namespace

// Looked up at run time, not imported: a DLL that imports AviSynth.dll does not load at all
// where AviSynth+ is not installed, and VapourSynth must load this one there.
Binding BindHostFunctions(const void* caller) {
  if (boundAs == Binding::kFull) return boundAs;
  HostFunctions f{};
  Binding found = Binding::kNone;
  HMODULE module = nullptr;
  // The module that called the entry point: the core, in AviSynth+.
  if (GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<const char*>(caller), &module))
    found = Resolve(module, f);
  // Else the core by its name, if it is loaded (a host that reaches the entry from elsewhere).
  if (found != Binding::kFull) {
    if (HMODULE core = GetModuleHandleA("AviSynth.dll")) {
      HostFunctions candidate{};
      const Binding b = Resolve(core, candidate);
      if (b > found) {
        found = b;
        f = candidate;
      }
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

#else

#include <dlfcn.h>
#include <link.h>

namespace tinct::plugin {
namespace {

HostFunctions bound;
Binding boundAs = Binding::kNone;

Binding Resolve(void* handle, HostFunctions& f) {
  bool all = true;
#define TINCT_HOST_RESOLVE(result, name, params)                     \
  f.name = reinterpret_cast<result(*) params>(dlsym(handle, #name)); \
  all = all && f.name != nullptr;
  TINCT_AVS_C_FUNCTIONS(TINCT_HOST_RESOLVE)
#undef TINCT_HOST_RESOLVE
  if (all) return Binding::kFull;
  return f.avs_add_function && f.avs_check_version && f.avs_save_string ? Binding::kBasic
                                                                        : Binding::kNone;
}

// The loaded object whose file is name, if it has the functions.
Binding ResolveIn(const char* name, HostFunctions& f) {
  // NOLOAD: only a handle to an object already in memory, never a second copy.
  void* object = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
  if (!object) return Binding::kNone;
  const Binding b = Resolve(object, f);
  dlclose(object);  // drops only the count NOLOAD added; the object stays loaded
  return b;
}

// Last resort when the caller is not the core (a host that reaches the entry through a jump
// from elsewhere): the first loaded object that has all the functions.
Binding ResolveInAnyLoadedObject(HostFunctions& f) {
  struct Search {
    HostFunctions* f;
    Binding found;
  } search{&f, Binding::kNone};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto& s = *static_cast<Search*>(data);
        if (!info->dlpi_name || !*info->dlpi_name) return 0;
        HostFunctions candidate{};
        if (ResolveIn(info->dlpi_name, candidate) != Binding::kFull) return 0;
        *s.f = candidate;
        s.found = Binding::kFull;
        return 1;
      },
      &search);
  return search.found;
}

}  // namespace

Binding BindHostFunctions(const void* caller) {
  // One core per process: later loads find the same functions.
  if (boundAs == Binding::kFull) return boundAs;
  HostFunctions f{};
  Binding found = Binding::kNone;
  Dl_info info{};
  if (dladdr(caller, &info) != 0 && info.dli_fname != nullptr) found = ResolveIn(info.dli_fname, f);
  // A core linked into the program itself, or opened globally; else any loaded object.
  auto tryAlso = [&](Binding (*search)(HostFunctions&)) {
    if (found == Binding::kFull) return;
    HostFunctions candidate{};
    const Binding b = search(candidate);
    if (b > found) {
      found = b;
      f = candidate;
    }
  };
  tryAlso([](HostFunctions& g) { return Resolve(RTLD_DEFAULT, g); });
  tryAlso(ResolveInAnyLoadedObject);
  if (found != Binding::kNone) {
    bound = f;
    boundAs = found;
  }
  return found;
}

const HostFunctions& Host() { return bound; }

}  // namespace tinct::plugin

#endif
