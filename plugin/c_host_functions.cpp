#include "plugin/c_host_functions.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#endif

namespace tinct::plugin {
namespace {

HostFunctions bound;
Binding boundAs = Binding::kNone;

void* Symbol(void* module, const char* name) {
#ifdef _WIN32
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
#else
  return dlsym(module, name);
#endif
}

// What a module offers: every function, only those registering and refusing need, or neither.
Binding Resolve(void* module, HostFunctions& f) {
  bool all = true;
#define TINCT_HOST_RESOLVE(result, name, params)                      \
  f.name = reinterpret_cast<result(*) params>(Symbol(module, #name)); \
  all = all && f.name != nullptr;
  TINCT_AVS_C_FUNCTIONS(TINCT_HOST_RESOLVE)
#undef TINCT_HOST_RESOLVE
  if (all) return Binding::kFull;
  return f.avs_add_function && f.avs_check_version && f.avs_save_string ? Binding::kBasic
                                                                        : Binding::kNone;
}

// The places to look, in order, each filling a table of its own; the first that has every
// function ends the search, else the one that had the most is kept.
struct Search {
  HostFunctions f{};
  Binding found = Binding::kNone;

  template <class Look>
  void Try(Look look) {
    if (found == Binding::kFull) return;
    HostFunctions candidate{};
    const Binding b = look(candidate);
    if (b > found) {
      found = b;
      f = candidate;
    }
  }
};

#ifdef _WIN32

// The module that holds `address`: the core, in AviSynth+.
Binding ResolveModuleOf(const void* address, HostFunctions& f) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<const char*>(address), &module))
    return Binding::kNone;
  return Resolve(module, f);
}

// The core by its name, if it is loaded; never loaded here.
Binding ResolveLoadedCore(HostFunctions& f) {
  HMODULE core = GetModuleHandleA("AviSynth.dll");
  return core ? Resolve(core, f) : Binding::kNone;
}

#else

// The loaded object whose file is name, if it has the functions.
Binding ResolveIn(const char* name, HostFunctions& f) {
  // NOLOAD: only a handle to an object already in memory, never a second copy.
  void* object = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
  if (!object) return Binding::kNone;
  const Binding b = Resolve(object, f);
  dlclose(object);  // drops only the count NOLOAD added; the object stays loaded
  return b;
}

// The object that holds `address`: the core, in AviSynth+.
Binding ResolveModuleOf(const void* address, HostFunctions& f) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return Binding::kNone;
  return ResolveIn(info.dli_fname, f);
}

// Last resort when the caller is not the core (a host that reaches the entry through a jump
// from elsewhere): the first loaded object that has all the functions.
Binding ResolveInAnyLoadedObject(HostFunctions& f) {
  struct Found {
    HostFunctions* f;
    Binding found;
  } search{&f, Binding::kNone};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto& s = *static_cast<Found*>(data);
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

#endif

}  // namespace

// Looked up at run time, not linked or imported (see the header).
Binding BindHostFunctions(const void* caller) {
  // One core per process: later loads find the same functions.
  if (boundAs == Binding::kFull) return boundAs;
  Search search;
  search.Try([caller](HostFunctions& f) { return ResolveModuleOf(caller, f); });
#ifdef _WIN32
  search.Try(ResolveLoadedCore);
#else
  // A core linked into the program itself, or opened globally; else any loaded object.
  search.Try([](HostFunctions& f) { return Resolve(RTLD_DEFAULT, f); });
  search.Try(ResolveInAnyLoadedObject);
#endif
  if (search.found != Binding::kNone) {
    bound = search.f;
    boundAs = search.found;
  }
  return search.found;
}

const HostFunctions& Host() { return bound; }

}  // namespace tinct::plugin
