// The calls whose bytes are compared with the frame-server path over every colour, shared by
// the Linux tests and the checksums the Windows core's run must reproduce.
#pragma once

#include <ostream>
#include <vector>

#include "vs_session.h"

namespace tinct::vstest {

struct CallCase {
  const char* name;
  const char* function;
  std::vector<Arg> args;
};

inline std::ostream& operator<<(std::ostream& os, const CallCase& c) { return os << c.name; }

// sat 1.099609374999998 is just below 563/512 as a double and exactly 563/512 as a float: the
// frame server's 32-bit reading gives satFix 563, a double reading would give 562.
inline const std::vector<CallCase>& Calls() {
  static const std::vector<CallCase> calls = {
      {"tinctora_defaults", "Tinctora", {}},
      {"tinctora_all_numbers",
       "Tinctora",
       {F("hue", 20), F("sat", 1.2), F("bright", -7.5), F("cont", 1.1)}},
      {"tinctora_lightness_keyword",
       "Tinctora",
       {F("hue", -30.5), F("sat", 0.6), D("brightness", "LiGhTnEsS")}},
      {"tinctora_value_keyword",
       "Tinctora",
       {F("hue", 200), F("cont", 0.7), D("brightness", "VALUE")}},
      {"tinctora_float_reading", "Tinctora", {F("sat", 1.099609374999998), F("hue", 77.7)}},
      {"tinctora_clamped",
       "Tinctora",
       {F("hue", 1e30), F("sat", 20), F("bright", 300), F("cont", 30)}},
      {"tinctessa_defaults", "Tinctessa", {}},
      {"tinctessa_all_numbers",
       "Tinctessa",
       {F("hue", 10.5), F("sat", -1), F("bright", 50), F("cont", 0.5)}},
      {"tinctivo_defaults", "Tinctivo", {}},
      {"tinctivo_all_numbers",
       "Tinctivo",
       {F("hue", 200), F("sat", 3), F("bright", 20), F("cont", 1.5)}},
      {"tinctivo_small",
       "Tinctivo",
       {F("hue", -0.4), F("sat", 0.25), F("bright", -40), F("cont", 17)}},
  };
  return calls;
}

}  // namespace tinct::vstest
