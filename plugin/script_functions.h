// The script functions' parameters as each host's registration spells them: the one place a
// parameter is declared (script_functions_test keeps the spellings in step).
#pragma once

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

}  // namespace tinct::plugin
