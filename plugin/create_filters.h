// Creation callbacks of the three script functions: read the arguments with their defaults,
// check them, and build the filter.
#pragma once

#include "host/interface/host_interface.h"

namespace tinct::plugin {

// Registered through AsApplyFunc, which gives them the host's calling form.
AVSValue CreateTinctora(const AVSValue& args, void* userData, IScriptEnvironment* env);
AVSValue CreateTinctessa(const AVSValue& args, void* userData, IScriptEnvironment* env);
AVSValue CreateTinctivo(const AVSValue& args, void* userData, IScriptEnvironment* env);

}  // namespace tinct::plugin
