// How each filter presents itself to a frei0r host: its name (also its file name, which is how
// hosts find it), its explanation and its parameters.
#pragma once

#include "frei0r/settings.h"

namespace tinct::frei0r {

struct ParamDescription {
  const char* name;
  int type;  // F0R_PARAM_DOUBLE, or F0R_PARAM_STRING for the lightness switch (see settings.h)
  const char* explanation;
};

// Parameters 0..ownParams-1 are named in words ("Hue", "Saturation", ...). The same number
// follow under the names the filters had before ("hue", "sat", ...): MLT finds a parameter by
// its exact name, so project files written then keep their grade (see CombineFormer).
struct EffectDescription {
  const char* name;
  const char* explanation;
  int ownParams;
  int paramCount;  // what hosts see: ownParams, then as many former names
};

const EffectDescription& Describe(Model model);

// nullptr for an index outside 0..paramCount-1.
const ParamDescription* DescribeParam(Model model, int index);

// The value a parameter index stands for (ParamIndex), for a valid index.
int SlotOf(Model model, int index);

}  // namespace tinct::frei0r
