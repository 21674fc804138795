// The class interface's creation callback, one for every script function: its row of
// kScriptFunctions comes as the user data.
#pragma once

#include "host/interface/host_interface.h"

namespace tinct::plugin {

// Registered through AsApplyFunc, which gives it the host's calling form.
AVSValue CreateClassFilter(const AVSValue& args, void* function, IScriptEnvironment* env);

}  // namespace tinct::plugin
