// Parameter strings as plugins register them ("c[hue]f[sat]f..."): the one reading of them that
// the substitute host binds arguments through and tinct describes functions and errors by.
#pragma once

#include <string>
#include <vector>

namespace tinct::host {

struct Parameter {
  char type;         // 'c' clip, 'f' float, 'i' int, 's' string, 'b' bool
  std::string name;  // empty for a positional-only (required) parameter
  bool optional() const { return !name.empty(); }
};

// Parses a parameter string; returns false (and why) when it is malformed.
bool ParseParameterString(const std::string& text, std::vector<Parameter>* out, std::string* why);

}  // namespace tinct::host
