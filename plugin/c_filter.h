// The script functions through AviSynth+'s C interface: creation (argument access, checks) and
// the filter's callbacks. Each callback's user data is the function's row of kScriptFunctions.
#pragma once

#include "host/interface/avs_c_interface.h"

namespace tinct::plugin {

// The creation callback of a supported host, and the one registered instead on a host older
// than the interface this library needs: it refuses every call with kCoreTooOld.
AVS_Value CreateCFilter(AVS_ScriptEnvironment* env, AVS_Value args, void* function);
AVS_Value RefuseOnOldCore(AVS_ScriptEnvironment* env, AVS_Value args, void* function);

}  // namespace tinct::plugin
