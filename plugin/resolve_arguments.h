// The one step from a host's arguments to what a transform is built from: the defaults, the
// brightness keyword and TINCT_SIMD's check, for every entry alike. Nothing here throws or
// allocates, and the result owns nothing, so the class entry may raise its errors (through a
// host that may not unwind our frames) straight after it.
#pragma once

#include "core/fixed_point.h"
#include "core/model.h"
#include "plugin/script_functions.h"

namespace tinct::plugin {

// A host's arguments, one parameter at a time. `position` is the parameter's place in the host's
// list (the clip is 0), `p` names it: a host reads by whichever it has.
class ArgumentAccess {
 public:
  // True with the value when the script gave this number; false when it is absent.
  virtual bool Number(int position, const Parameter& p, double& value) const noexcept = 0;

  // Given: absent, or the text, or null text when the host holds something that is not one (a
  // VapourSynth data value with a NUL inside).
  struct Text {
    bool given;
    const char* text;
  };
  virtual Text String(int position, const Parameter& p) const noexcept = 0;

 protected:
  ~ArgumentAccess() = default;
};

struct Resolution {
  Model model;
  Parameters params;
  // Null when resolved; else the script's error, a constant or `text`.
  const char* message;
  char text[256];
};

// Fills `r` for function `f`; false when the creation must fail with r.message.
bool ResolveArguments(const ScriptFunction& f, const ArgumentAccess& args, Resolution& r) noexcept;

}  // namespace tinct::plugin
