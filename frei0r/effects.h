// How each filter presents itself to a frei0r host: its name (also its file name, which is how
// hosts find it), its explanation and its parameters.
#pragma once

#include "frei0r/settings.h"

namespace tinct::frei0r {

struct ParamDescription {
  const char* name;
  int type;  // F0R_PARAM_DOUBLE or F0R_PARAM_BOOL
  const char* explanation;
};

struct EffectDescription {
  const char* name;
  const char* explanation;
  int paramCount;
};

const EffectDescription& Describe(Model model);

// nullptr for an index outside 0..paramCount-1.
const ParamDescription* DescribeParam(Model model, int index);

}  // namespace tinct::frei0r
