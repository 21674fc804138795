// Creation callbacks of the three script functions: read the arguments with their defaults,
// check them, and build the filter.
#pragma once

#include "host/interface/host_interface.h"

namespace tinct::plugin {

AVSValue AVSC_CDECL CreateTinctora(AVSValue args, void* userData, IScriptEnvironment* env);
AVSValue AVSC_CDECL CreateTinctessa(AVSValue args, void* userData, IScriptEnvironment* env);
AVSValue AVSC_CDECL CreateTinctivo(AVSValue args, void* userData, IScriptEnvironment* env);

}  // namespace tinct::plugin
