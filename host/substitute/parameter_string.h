// Parameter strings as plugins register them ("c[hue]f[sat]f..."), and binding script arguments
// through them into the argument array a creation callback receives.
#pragma once

#include <string>
#include <vector>

#include "host/substitute/script_host.h"

namespace tinct::host {

struct Parameter {
  char type;         // 'c' clip, 'f' float, 'i' int, 's' string, 'b' bool
  std::string name;  // empty for a positional-only (required) parameter
  bool optional() const { return !name.empty(); }
};

// Parses a parameter string; returns false (and why) when it is malformed.
bool ParseParameterString(const std::string& text, std::vector<Parameter>* out, std::string* why);

// Fills one slot per parameter. Positional arguments go in order, named ones by (case-insensitive)
// name; optional parameters not given stay void so the plugin's defaults apply. Integers are
// accepted for floats (and kept as integers, which AsFloat widens exactly). Throws ScriptError.
std::vector<AVSValue> BindArguments(const std::string& function, const std::vector<Parameter>& params,
                                    const std::vector<AVSValue>& positional,
                                    const std::vector<NamedArg>& named);

}  // namespace tinct::host
