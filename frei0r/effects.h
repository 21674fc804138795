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

// Parameters 0..ownParams-1 are named in words, in lower case ("hue", "saturation", ...):
// GStreamer lower-cases property names, so no two names may differ in case alone. The
// kFormerParams after them are the names that differ from the words ("sat", "bright", "cont"):
// MLT finds a parameter by its exact name, so project files written with them keep their
// grade (see CombineFormer).
constexpr int kFormerParams = 3;

struct EffectDescription {
  const char* name;
  const char* explanation;
  int ownParams;
  int paramCount;  // what hosts see: ownParams, then the former names
};

const EffectDescription& Describe(Effect effect);

// nullptr for an index outside 0..paramCount-1.
const ParamDescription* DescribeParam(Effect effect, int index);

// The value a parameter index stands for (ParamIndex), for a valid index.
int SlotOf(Effect effect, int index);

}  // namespace tinct::frei0r
