/*
 * Reads the string left to right, each pass taking an optional bracketed name and one type letter,
 * and stops at the first malformed piece; on failure `out` keeps the parameters read before it.
 */
#include "host/substitute/parameter_string.h"

#include <cstring>

namespace tinct::host {
namespace {

// strchr also matches the terminating null, so a zero character is ruled out first.
bool IsTypeLetter(char c) { return c && std::strchr("cfisb", c) != nullptr; }

}  // namespace

bool ParseParameterString(const std::string& text, std::vector<Parameter>* out, std::string* why) {
  out->clear();
  for (size_t i = 0; i < text.size();) {
    Parameter p{0, {}};
    if (text[i] == '[') {
      const size_t close = text.find(']', i);
      if (close == std::string::npos || close == i + 1) {
        *why = "unterminated or empty name at " + std::to_string(i);
        return false;
      }
      p.name = text.substr(i + 1, close - i - 1);
      // For "c[hue]f" the second pass finds '[' at 1 and ']' at 5, takes "hue", and looks for the
      // type letter at 6.
      i = close + 1;
    }
    if (i >= text.size() || !IsTypeLetter(text[i])) {
      *why = "expected a type letter (c, f, i, s, b) at " + std::to_string(i);
      return false;
    }
    p.type = text[i++];
    if (!p.optional() && !out->empty() && out->back().optional()) {
      *why = "a required parameter follows an optional one";
      return false;
    }
    out->push_back(std::move(p));
  }
  return true;
}

}  // namespace tinct::host
