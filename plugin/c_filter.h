// The script functions through AviSynth+'s C interface: their registrations, creation (argument
// reading, checks, messages) and the filter's callbacks.
#pragma once

#include "core/transform.h"
#include "host/interface/avs_c_interface.h"

namespace tinct::plugin {

// One registered function; its address is the user data of its creation callback.
struct CScriptFunction {
  const char* name;
  const char* params;
  const char* messageName;  // the function named in format messages
  const char*
      defaultBrightness;  // position 5 when absent: null for Tinctora, "lightness" for Tinctessa
  bool readsBrightness;
  Model defaultModel;
  const char* noClip;
  const char* noMemory;
  const char* noFrame;  // a frame the host could not provide
};

extern const CScriptFunction kCScriptFunctions[3];

// The creation callback of a supported host, and the one registered instead on a host older
// than the interface this library needs: it refuses every call with kCoreTooOld.
AVS_Value CreateCFilter(AVS_ScriptEnvironment* env, AVS_Value args, void* function);
AVS_Value RefuseOnOldCore(AVS_ScriptEnvironment* env, AVS_Value args, void* function);

}  // namespace tinct::plugin
