// Names and keywords compared ignoring ASCII letter case only: function and argument names in
// the substitute host and tinct, keywords in the plugin. Locale-independent on purpose: a
// locale-aware compare (lstrcmpiA, tolower) would, under a Turkish locale, not equate "LIGHTNESS"
// with "lightness", and scripts must mean the same on every machine. Here because the plugin, the
// host and the CLI may all include host/interface/.
#pragma once

#include <string_view>

namespace tinct {

inline char FoldAsciiCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAsciiCase(a[i]) != FoldAsciiCase(b[i])) return false;
  }
  return true;
}

}  // namespace tinct
