// Keyword comparison that ignores ASCII letter case only. Locale-independent on purpose: a
// locale-aware compare (lstrcmpiA) would, under a Turkish locale, not equate "LIGHTNESS" with
// "lightness", and scripts must mean the same on every machine.
#pragma once

namespace tinct::plugin {

inline char FoldAsciiCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool EqualsIgnoringAsciiCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (FoldAsciiCase(*a) != FoldAsciiCase(*b)) return false;
  }
  return *a == *b;
}

}  // namespace tinct::plugin
