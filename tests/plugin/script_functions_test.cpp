// Each function's parameters are declared once per host spelling; the spellings must agree:
// the same names, in the same order, of matching types, optional in both or in neither.
#include "plugin/script_functions.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/substitute/parameter_string.h"

namespace tinct::test {
namespace {

struct Spelled {
  std::string name, type;
  bool optional;
  bool operator==(const Spelled& o) const {
    return name == o.name && type == o.type && optional == o.optional;
  }
};

void PrintTo(const Spelled& s, std::ostream* os) {
  *os << s.name << ":" << s.type << (s.optional ? ":opt" : "");
}

// The frame servers' string in VapourSynth's terms; the first parameter is the clip, named
// "clip" there and positional here.
std::vector<Spelled> FromFrameServer(const char* params) {
  std::vector<host::Parameter> parsed;
  std::string why;
  EXPECT_TRUE(host::ParseParameterString(params, &parsed, &why)) << why;
  std::vector<Spelled> out;
  for (const host::Parameter& p : parsed) {
    const std::string type = p.type == 'c'   ? "vnode"
                             : p.type == 'f' ? "float"
                             : p.type == 's' ? "data"
                                             : std::string("?") + p.type;
    out.push_back({p.type == 'c' && p.name.empty() ? "clip" : p.name, type, p.optional()});
  }
  return out;
}

std::vector<Spelled> FromVapourSynth(const char* args) {
  std::vector<Spelled> out;
  std::stringstream all(args);
  for (std::string one; std::getline(all, one, ';');) {
    std::stringstream fields(one);
    Spelled s{};
    std::getline(fields, s.name, ':');
    std::getline(fields, s.type, ':');
    std::string opt;
    s.optional = std::getline(fields, opt, ':') && opt == "opt";
    out.push_back(s);
  }
  return out;
}

TEST(ScriptFunctions, EveryHostSpellsTheSameParameters) {
  const struct {
    const char* function;
    const char* frameServer;
    const char* vapourSynth;
  } kFunctions[] = {
      {"Tinctora", plugin::kTinctoraParams, plugin::kVsTinctoraArgs},
      {"Tinctessa", plugin::kTinctessaParams, plugin::kVsTinctessaArgs},
      {"Tinctivo", plugin::kTinctivoParams, plugin::kVsTinctivoArgs},
  };
  for (const auto& f : kFunctions) {
    const std::vector<Spelled> frameServer = FromFrameServer(f.frameServer);
    ASSERT_GE(frameServer.size(), 5u) << f.function;
    EXPECT_EQ(FromVapourSynth(f.vapourSynth), frameServer) << f.function;
  }
}

}  // namespace
}  // namespace tinct::test
