// The host's C functions, reached through one table, filled at load time from the core that
// called the entry point. On Linux plugins are opened locally and the core may itself be opened
// locally (so its names are not in the global scope), and linking the core would tie the library
// to one interface's file name and keep hosts without AviSynth+ (the tinct CLI) from loading it;
// on Windows an import of AviSynth.dll would keep the DLL from loading in VapourSynth where
// AviSynth+ is not installed.
#pragma once

#include "host/interface/avs_c_interface.h"

namespace tinct::plugin {

struct HostFunctions {
#define TINCT_HOST_FUNCTION_POINTER(result, name, params) result(*name) params;
  TINCT_AVS_C_FUNCTIONS(TINCT_HOST_FUNCTION_POINTER)
#undef TINCT_HOST_FUNCTION_POINTER
};

// kBasic: only what registering and refusing need (avs_add_function, avs_check_version,
// avs_save_string) was found: a core too old for the rest.
enum class Binding { kNone, kBasic, kFull };

// caller: an address inside the host module that called the entry point.
Binding BindHostFunctions(const void* caller);

// Filled by BindHostFunctions; only read from then on.
const HostFunctions& Host();

}  // namespace tinct::plugin
