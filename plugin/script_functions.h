// The script functions, each described once: its name, colour model, parameters with their
// defaults, messages, and the parameter strings every host registers. The entries register one
// creation callback per host with a row as its user data; resolve_arguments turns a row and a
// host's arguments into the transform's model and parameters. script_functions_test keeps the
// strings in step with the rows.
#pragma once

#include "core/fixed_point.h"
#include "core/model.h"

namespace tinct::plugin {

// The frame servers' parameter strings (class and C interfaces): "c" clip, "f" float, "s" string;
// "[name]" names the next one and makes it optional.
constexpr const char* kTinctoraParams = "c[hue]f[sat]f[bright]f[cont]f[brightness]s";
constexpr const char* kTinctessaParams = "c[hue]f[sat]f[bright]f[cont]f";
constexpr const char* kTinctivoParams = "c[hue]f[sat]f[bright]f[cont]f";

// VapourSynth's: the same names in the same order, optional where the frame servers' are.
constexpr const char* kVsTinctoraArgs =
    "clip:vnode;hue:float:opt;sat:float:opt;bright:float:opt;cont:float:opt;brightness:data:opt;";
constexpr const char* kVsTinctessaArgs =
    "clip:vnode;hue:float:opt;sat:float:opt;bright:float:opt;cont:float:opt;";
constexpr const char* kVsTinctivoArgs =
    "clip:vnode;hue:float:opt;sat:float:opt;bright:float:opt;cont:float:opt;";

// The keyword's message, the same whichever entry reads it.
constexpr const char* kInvalidBrightness =
    "Tinctora: invalid \"brightness\" parameter (must be brightness=\"value\", or \"lightness\")";

enum class ParameterKind {
  kNumber,   // "f" / float: script integers serve as well
  kKeyword,  // "s" / data: brightness="value" or "lightness" (any case) picks the model
};

struct Parameter {
  const char* name;
  ParameterKind kind;
  double fallback;            // a number's value when the script gives none
  double Parameters::*field;  // where a number goes (null for the keyword)
};

inline constexpr Parameter kHue{"hue", ParameterKind::kNumber, 0.0, &Parameters::hue};
inline constexpr Parameter kSat{"sat", ParameterKind::kNumber, 1.0, &Parameters::sat};
inline constexpr Parameter kBright{"bright", ParameterKind::kNumber, 0.0, &Parameters::bright};
inline constexpr Parameter kCont{"cont", ParameterKind::kNumber, 1.0, &Parameters::cont};
inline constexpr Parameter kBrightness{"brightness", ParameterKind::kKeyword, 0.0, nullptr};

inline constexpr int kMaxParameters = 8;

struct ScriptFunction {
  const char* name;
  Model model;  // when no brightness keyword chooses another
  // After the clip (position 0), in the order a script gives them by position; null-ended. A new
  // parameter goes last, so that scripts naming none keep their meaning.
  const Parameter* parameters[kMaxParameters];
  const char* frameServerParams;
  const char* vapourSynthArgs;
  // The texts a script sees when a filter cannot be created. Tinctessa's format messages are
  // Tinctora's, as scripts have always seen them.
  const char* formatName;  // the function named in format messages
  const char* needsRgb;
  const char* noVideo;  // a clip without video (width 0): no conversion gives it frames
  const char* noClip;
  const char* noMemory;
  const char* noFrame;  // a frame the host could not provide
};

inline constexpr ScriptFunction kScriptFunctions[] = {
    {"Tinctora",
     Model::kValue,
     {&kHue, &kSat, &kBright, &kCont, &kBrightness},
     kTinctoraParams,
     kVsTinctoraArgs,
     "Tinctora",
     "Tinctora requires RGB input",
     "Tinctora requires RGB input: the clip has no video",
     "Tinctora: no source clip",
     "Tinctora: not enough memory for a filter instance",
     "Tinctora: the host gave no writable frame"},
    {"Tinctessa",
     Model::kLightness,
     {&kHue, &kSat, &kBright, &kCont},
     kTinctessaParams,
     kVsTinctessaArgs,
     "Tinctora",
     "Tinctora requires RGB input",
     "Tinctora requires RGB input: the clip has no video",
     "Tinctessa: no source clip",
     "Tinctessa: not enough memory for a filter instance",
     "Tinctessa: the host gave no writable frame"},
    {"Tinctivo",
     Model::kIntensity,
     {&kHue, &kSat, &kBright, &kCont},
     kTinctivoParams,
     kVsTinctivoArgs,
     "Tinctivo",
     "Tinctivo requires RGB input",
     "Tinctivo requires RGB input: the clip has no video",
     "Tinctivo: no source clip",
     "Tinctivo: not enough memory for a filter instance",
     "Tinctivo: the host gave no writable frame"},
};

}  // namespace tinct::plugin
