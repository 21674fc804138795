// A script call's result as tinct holds it. Every frame it hands back is checked against its own
// clip, and whatever goes wrong inside it (a C++ exception, a script error, no memory) comes back
// as a RuntimeError naming the call: a misbehaving plugin ends the run with an error, not a crash.
#pragma once

#include <string>

#include "host/interface/host_interface.h"

namespace tinct::cli {

// `clip`, the result of `function` at `column` of the script. With `bands`, the frames asked
// for are row bands of one picture, and messages say so.
PClip CheckedCall(const PClip& clip, const std::string& function, int column, bool bands);

}  // namespace tinct::cli
