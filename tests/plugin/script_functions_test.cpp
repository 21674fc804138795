// Each function's parameters are declared once per host spelling; the spellings must agree:
// the same names, in the same order, of matching types, optional in both or in neither.
// Every row's strings are its parameters spelled in each host's way, and the one resolution step
// gives each function its defaults, its model and the keyword's choice, whatever the host.
#include "plugin/script_functions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/substitute/parameter_string.h"
#include "plugin/resolve_arguments.h"
#include "tests/support/simd_environment.h"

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

// The strings a row's parameters spell: what each host registers.
std::string FrameServerSpelling(const plugin::ScriptFunction& f) {
  std::string s = "c";
  for (int i = 0; i < plugin::kMaxParameters && f.parameters[i]; ++i) {
    const plugin::Parameter& p = *f.parameters[i];
    s += std::string("[") + p.name + "]" + (p.kind == plugin::ParameterKind::kNumber ? "f" : "s");
  }
  return s;
}

std::string VapourSynthSpelling(const plugin::ScriptFunction& f) {
  std::string s = "clip:vnode;";
  for (int i = 0; i < plugin::kMaxParameters && f.parameters[i]; ++i) {
    const plugin::Parameter& p = *f.parameters[i];
    s += std::string(p.name) + (p.kind == plugin::ParameterKind::kNumber ? ":float" : ":data") +
         ":opt;";
  }
  return s;
}

TEST(ScriptFunctions, EveryRowRegistersItsOwnParameters) {
  for (const plugin::ScriptFunction& f : plugin::kScriptFunctions) {
    EXPECT_EQ(f.frameServerParams, FrameServerSpelling(f)) << f.name;
    EXPECT_EQ(f.vapourSynthArgs, VapourSynthSpelling(f)) << f.name;
  }
}

// A host's arguments by name; a null text stands for a value that is not one.
class FakeArguments final : public plugin::ArgumentAccess {
 public:
  std::map<std::string, double> numbers;
  std::map<std::string, const char*> texts;
  bool Number(int, const plugin::Parameter& p, double& value) const noexcept override {
    const auto it = numbers.find(p.name);
    if (it == numbers.end()) return false;
    value = it->second;
    return true;
  }
  Text String(int, const plugin::Parameter& p) const noexcept override {
    const auto it = texts.find(p.name);
    return it == texts.end() ? Text{false, nullptr} : Text{true, it->second};
  }
};

const plugin::ScriptFunction& Row(const char* name) {
  for (const plugin::ScriptFunction& f : plugin::kScriptFunctions)
    if (std::strcmp(f.name, name) == 0) return f;
  ADD_FAILURE() << name;
  return plugin::kScriptFunctions[0];
}

// TINCT_SIMD unset for each test, put back after it.
class ResolveArguments : public ::testing::Test {
 protected:
  void SetUp() override { testing::SimdEnvironment::Set(""); }

 private:
  const testing::SimdEnvironment environment;
};

void ExpectParameters(const Parameters& p, const Parameters& expected, const char* function) {
  EXPECT_EQ(p.hue, expected.hue) << function;
  EXPECT_EQ(p.sat, expected.sat) << function;
  EXPECT_EQ(p.bright, expected.bright) << function;
  EXPECT_EQ(p.cont, expected.cont) << function;
}

TEST_F(ResolveArguments, AbsentNumbersTakeTheirDefaultsGivenOnesTheirPlace) {
  const struct {
    const char* function;
    Model model;
  } kCases[] = {{"Tinctora", Model::kValue},
                {"Tinctessa", Model::kLightness},
                {"Tinctivo", Model::kIntensity}};
  for (const auto& c : kCases) {
    plugin::Resolution r;
    ASSERT_TRUE(plugin::ResolveArguments(Row(c.function), FakeArguments(), r)) << r.message;
    EXPECT_EQ(r.model, c.model) << c.function;
    ExpectParameters(r.params, {0.0, 1.0, 0.0, 1.0}, c.function);

    FakeArguments given;
    given.numbers = {{"hue", 10.5}, {"sat", 2.0}, {"bright", -3.0}, {"cont", 0.25}};
    ASSERT_TRUE(plugin::ResolveArguments(Row(c.function), given, r)) << r.message;
    ExpectParameters(r.params, {10.5, 2.0, -3.0, 0.25}, c.function);
  }
}

// Only Tinctora reads the keyword: a host that holds one for the others is not asked.
TEST_F(ResolveArguments, TheKeywordChoosesTinctorasModelInAnyCase) {
  const struct {
    const char* keyword;
    bool valid;
    Model model;
  } kCases[] = {{"value", true, Model::kValue},         {"LIGHTNESS", true, Model::kLightness},
                {"Lightness", true, Model::kLightness}, {"VALUE", true, Model::kValue},
                {"hsl", false, Model::kValue},          {"", false, Model::kValue},
                {"lightness ", false, Model::kValue},   {nullptr, false, Model::kValue}};
  for (const auto& c : kCases) {
    const std::string shown = c.keyword ? c.keyword : "(not a text)";
    FakeArguments given;
    given.texts = {{"brightness", c.keyword}};
    plugin::Resolution r;
    EXPECT_EQ(plugin::ResolveArguments(Row("Tinctora"), given, r), c.valid) << shown;
    if (c.valid) {
      EXPECT_EQ(r.model, c.model) << shown;
    } else {
      EXPECT_STREQ(r.message, plugin::kInvalidBrightness) << shown;
    }
    ASSERT_TRUE(plugin::ResolveArguments(Row("Tinctessa"), given, r)) << shown;
    EXPECT_EQ(r.model, Model::kLightness) << shown;
    ASSERT_TRUE(plugin::ResolveArguments(Row("Tinctivo"), given, r)) << shown;
    EXPECT_EQ(r.model, Model::kIntensity) << shown;
  }
}

// The keyword's message comes first; TINCT_SIMD's is formatted into the result.
TEST_F(ResolveArguments, AnUnknownSimdLevelFailsAfterTheKeyword) {
  testing::SimdEnvironment::Set("avx3");
  plugin::Resolution r;
  EXPECT_FALSE(plugin::ResolveArguments(Row("Tinctivo"), FakeArguments(), r));
  EXPECT_STREQ(r.message,
               "TINCT_SIMD=\"avx3\" names no SIMD level (expected auto, scalar, sse4.1, avx2 or "
               "avx512)");
  FakeArguments badKeyword;
  badKeyword.texts = {{"brightness", "hsv"}};
  EXPECT_FALSE(plugin::ResolveArguments(Row("Tinctora"), badKeyword, r));
  EXPECT_STREQ(r.message, plugin::kInvalidBrightness);
}

}  // namespace
}  // namespace tinct::test
