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
    {"sat", F0R_PARAM_DOUBLE,
     "Saturation factor: 4x - 1, so x = (factor + 1) / 4 (0.5: x1, 0.25: grey, 0.75: x2)"},
    {"bright", F0R_PARAM_DOUBLE,
     "Brightness offset in levels (0..255 scale): 512x - 256, so x = (levels + 256) / 512 "
     "(0.5: none)"},
    {"cont", F0R_PARAM_DOUBLE,
     "Contrast factor: 4x - 1, so x = (factor + 1) / 4 (0.5: x1, 0.55: x1.2)"},
    {"lightness", F0R_PARAM_BOOL,
     "Brightness and contrast on the lightness (HSL) instead of the value (HSV)"},
};

constexpr EffectDescription kTinctora{
    "tinctora",
    "Hue, saturation, brightness and contrast through HSV (HSL with lightness): tinct's Tinctora",
    5};
constexpr EffectDescription kTinctessa{
    "tinctessa", "Hue, saturation, brightness and contrast through HSL: tinct's Tinctessa", 4};
constexpr EffectDescription kTinctivo{
    "tinctivo",
    "Hue, saturation, brightness and contrast through hexagonal HSI: tinct's Tinctivo", 4};

}  // namespace

const EffectDescription& Describe(Model model) {
  switch (model) {
    case Model::kTinctora: return kTinctora;
    case Model::kTinctessa: return kTinctessa;
    default: return kTinctivo;
  }
}

const ParamDescription* DescribeParam(Model model, int index) {
  if (index < 0 || index >= Describe(model).paramCount) return nullptr;
  return &kParams[index];
}

}  // namespace tinct::frei0r
