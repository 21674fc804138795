#include "frei0r/effects.h"

extern "C" {
#include <frei0r.h>
}

namespace tinct::frei0r {
namespace {

// Each explanation gives the mapping, since hosts show only the bare value.
constexpr ParamDescription kParams[kMaxParams] = {
    {"hue", F0R_PARAM_DOUBLE,
     "Hue rotation in degrees: 360x - 180, so x = (degrees + 180) / 360 (0.5: none)"},
    {"saturation", F0R_PARAM_DOUBLE,
     "Saturation factor: 4x - 1, so x = (factor + 1) / 4 (0.5: x1, 0.25: grey, 0.75: x2)"},
    {"brightness", F0R_PARAM_DOUBLE,
     "Brightness offset in levels (0..255 scale): 512x - 256, so x = (levels + 256) / 512 "
     "(0.5: none)"},
    {"contrast", F0R_PARAM_DOUBLE,
     "Contrast factor: 4x - 1, so x = (factor + 1) / 4 (0.5: x1, 0.55: x1.2)"},
    {"lightness", F0R_PARAM_STRING,
     "Brightness and contrast on the lightness (HSL) instead of the value (HSV): "
     "yes / no (also true, on, y, 1 and their opposites)"},
};

// Only the names that differ from the words: hue and lightness always were those.
struct FormerName {
  ParamDescription description;
  ParamIndex slot;
};
// The order here fixes the host's index: entry i appears at ownParams + i.
constexpr FormerName kFormer[kFormerParams] = {
    {{"sat", F0R_PARAM_DOUBLE, "Former name of saturation, read while saturation is 0.5"}, kSat},
    {{"bright", F0R_PARAM_DOUBLE, "Former name of brightness, read while brightness is 0.5"},
     kBright},
    {{"cont", F0R_PARAM_DOUBLE, "Former name of contrast, read while contrast is 0.5"}, kCont},
};

// Five own parameters take in lightness, the last of kParams; the other models stop at four, so
// index 4 is lightness here and sat there.
constexpr EffectDescription kTinctora{
    "tinctora",
    "Hue, saturation, brightness and contrast through HSV (HSL with lightness): tinct's Tinctora",
    5, 5 + kFormerParams};
constexpr EffectDescription kTinctessa{
    "tinctessa", "Hue, saturation, brightness and contrast through HSL: tinct's Tinctessa", 4,
    4 + kFormerParams};
constexpr EffectDescription kTinctivo{
    "tinctivo", "Hue, saturation, brightness and contrast through hexagonal HSI: tinct's Tinctivo",
    4, 4 + kFormerParams};

}  // namespace

const EffectDescription& Describe(Effect effect) {
  switch (effect) {
    case Effect::kTinctora:
      return kTinctora;
    case Effect::kTinctessa:
      return kTinctessa;
    default:
      return kTinctivo;
  }
}

const ParamDescription* DescribeParam(Effect effect, int index) {
  const EffectDescription& d = Describe(effect);
  if (index < 0 || index >= d.paramCount) return nullptr;
  return index < d.ownParams ? &kParams[index] : &kFormer[index - d.ownParams].description;
}

int SlotOf(Effect effect, int index) {
  const int own = Describe(effect).ownParams;
  return index < own ? index : kFormer[index - own].slot;
}

}  // namespace tinct::frei0r
