// How an instance picks its level: names, forcing, fallback, the wide path.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <new>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>

#include "core/level_choice.h"
#include "core/transform.h"
#include "cpu_levels.h"
#include "tests/support/simd_environment.h"

namespace tinct {
namespace {

using testing::CpuHas;
using testing::SimdEnvironment;

// Leaves neither a forced level nor TINCT_SIMD behind for other tests.
class SimdChoice : public ::testing::Test {
 protected:
  // The fixture's members are built before SetUp runs, so environment_ has already saved the
  // caller's TINCT_SIMD when it is removed here. Its destructor runs after TearDown and puts that
  // value back.
  void SetUp() override { SimdEnvironment::Unset(); }
  // The forced level belongs to the process and environment_ does not cover it, so it is cleared
  // here, even when an ASSERT ended the test early.
  void TearDown() override { SetSimdLevel(std::nullopt); }
  static void SetEnv(const char* value) { SimdEnvironment::Set(value); }
  SimdEnvironment environment_;
};

struct SpellingCase {
  const char* text;
  SimdRequest::Kind kind;
  SimdLevel level;  // kLevel only
};

void PrintTo(const SpellingCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class SimdLevelSpellings : public ::testing::TestWithParam<SpellingCase> {};

// Every spelling read before the names were one table is read still (CLI, environment, hosts).
TEST_P(SimdLevelSpellings, ReadAsTheLevelTheyName) {
  const SpellingCase& c = GetParam();
  const SimdRequest r = ParseSimdLevel(c.text);
  EXPECT_EQ(r.kind, c.kind);
  if (c.kind == SimdRequest::Kind::kLevel) {
    EXPECT_EQ(r.level, c.level);
  }
}

constexpr SimdRequest::Kind kLevel = SimdRequest::Kind::kLevel;
constexpr SimdRequest::Kind kAuto = SimdRequest::Kind::kAuto;
constexpr SimdRequest::Kind kUnknown = SimdRequest::Kind::kUnknown;
const SpellingCase kSpellings[] = {
    {"scalar", kLevel, SimdLevel::kScalar},
    {"NONE", kLevel, SimdLevel::kScalar},
    {"c", kLevel, SimdLevel::kScalar},
    {"sse4.1", kLevel, SimdLevel::kSse41},
    {"SSE4.1", kLevel, SimdLevel::kSse41},
    {"SSE41", kLevel, SimdLevel::kSse41},
    {"sse4_1", kLevel, SimdLevel::kSse41},
    {"avx2", kLevel, SimdLevel::kAvx2},
    {"Avx2", kLevel, SimdLevel::kAvx2},
    {"AVX-512", kLevel, SimdLevel::kAvx512},
    {"avx512", kLevel, SimdLevel::kAvx512},
    {"auto", kAuto, {}},
    {"Auto", kAuto, {}},
    {"", kUnknown, {}},
    {"-._", kUnknown, {}},
    {"avx3", kUnknown, {}},
    {"sse2", kUnknown, {}},
    {"avx 2", kUnknown, {}},
    {"avx", kUnknown, {}},
    {"avx22", kUnknown, {}},
    {"scalar\n", kUnknown, {}},
    {"fast", kUnknown, {}},
};

INSTANTIATE_TEST_SUITE_P(Texts, SimdLevelSpellings, ::testing::ValuesIn(kSpellings),
                         [](const ::testing::TestParamInfo<SpellingCase>& i) {
                           std::string name;
                           for (const char ch : std::string(i.param.text))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return std::to_string(i.index) + "_" + name;
                         });

TEST(SimdLevelNames, EveryLevelHasOneNameThatReadsBack) {
  std::set<int> levels;
  for (const SimdLevelSpelling& s : kSimdLevelNames) {
    EXPECT_TRUE(levels.insert(static_cast<int>(s.level)).second) << s.name << ": named twice";
    EXPECT_STREQ(SimdLevelName(s.level), s.name);
    for (const char* text : {s.name, s.others[0], s.others[1]}) {
      if (!text) continue;
      const SimdRequest r = ParseSimdLevel(text);
      EXPECT_EQ(r.kind, SimdRequest::Kind::kLevel) << text;
      EXPECT_EQ(r.level, s.level) << text;
    }
  }
  EXPECT_EQ(levels, (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(SimdLevelChoices(), "auto, scalar, sse4.1, avx2 or avx512");
  // The format the entries print is spelt out (they must not allocate): it lists the table.
  EXPECT_NE(std::string(kUnknownSimdFormat).find("(expected " + SimdLevelChoices() + ")"),
            std::string::npos);
}

// The first check holds on any machine: where AVX-512 exists, best is AVX-512 itself, and
// elsewhere the request drops to best. The last one relies on SetUp having removed TINCT_SIMD, so
// that nothing stands between an empty request and the measured level.
TEST_F(SimdChoice, RequestAboveTheCpuFallsBackToTheBest) {
  const SimdLevel best = BestSupportedSimdLevel();
  EXPECT_EQ(ChooseSimdLevel(SimdLevel::kAvx512, Model::kValue), best);
  EXPECT_EQ(ChooseSimdLevel(SimdLevel::kScalar, Model::kValue), SimdLevel::kScalar);
  EXPECT_EQ(ChooseSimdLevel(std::nullopt, Model::kIntensity), MeasuredSimdLevel(Model::kIntensity));
}

TEST_F(SimdChoice, SetLevelBeatsEnvironmentAndExplicitRequestBeatsBoth) {
  if (!CpuHas(SimdLevel::kSse41)) GTEST_SKIP() << "no SSE4.1 on this CPU";
  constexpr Model kWork = Model::kLightness;
  SetEnv("scalar");
  EXPECT_EQ(ChooseSimdLevel(std::nullopt, kWork), SimdLevel::kScalar);
  SetSimdLevel(SimdLevel::kSse41);
  EXPECT_EQ(ChooseSimdLevel(std::nullopt, kWork), SimdLevel::kSse41);
  EXPECT_EQ(ChooseSimdLevel(SimdLevel::kScalar, kWork), SimdLevel::kScalar);
  // Clearing the forced level brings "scalar" from the environment back into effect, so forcing
  // hides the variable without replacing it.
  SetSimdLevel(std::nullopt);
  EXPECT_EQ(ChooseSimdLevel(std::nullopt, kWork), SimdLevel::kScalar);
  // "auto" in the environment behaves as if the variable were absent: the measurement decides.
  SetEnv("auto");
  EXPECT_EQ(ChooseSimdLevel(std::nullopt, kWork), MeasuredSimdLevel(kWork));
}

// A library cannot exit its host: a TINCT_SIMD that names no level makes every build fail with
// the accepted names (as --simd does in the CLI), instead of being ignored.
TEST_F(SimdChoice, UnknownEnvironmentValueFailsEveryBuild) {
  const Parameters wide{0, 1, 0, 20};  // a scalar-only instance still says so
  for (const char* value : {"no-such-level", "avx3", "sse2", "avx 2"}) {
    SCOPED_TRACE(value);
    SetEnv(value);
    ASSERT_STREQ(UnknownSimdEnvironment(), value);
    const std::string message = std::string("TINCT_SIMD=\"") + value +
                                "\" names no SIMD level (expected auto, scalar, sse4.1, avx2 or "
                                "avx512)";
    EXPECT_EQ(UnknownSimdMessage(value), message);
    EXPECT_TRUE(IsUnknownSimdMessage(message));
    for (const Model model : {Model::kValue, Model::kLightness, Model::kIntensity}) {
      for (const Parameters& p : {Parameters{}, wide}) {
        try {
          MakeTransform(model, p);
          ADD_FAILURE() << ModelName(model) << ": built";
        } catch (const std::invalid_argument& e) {
          EXPECT_EQ(e.what(), message) << ModelName(model);
        }
        EXPECT_EQ(MakeTransform(model, p, std::nullopt, std::nothrow), nullptr) << ModelName(model);
      }
    }
    // Not consulted where a level is asked for, or forced in the process.
    EXPECT_EQ(MakeTransform(Model::kValue, Parameters{}, SimdLevel::kScalar)->Level(),
              SimdLevel::kScalar);
    SetSimdLevel(SimdLevel::kScalar);
    EXPECT_EQ(MakeTransform(Model::kIntensity, Parameters{})->Level(), SimdLevel::kScalar);
    SetSimdLevel(std::nullopt);
  }
  for (const char* value : {"auto", "AVX-512", "sse41", "None", ""}) {
    SCOPED_TRACE(value);
    SetEnv(value);
    EXPECT_EQ(UnknownSimdEnvironment(), nullptr);
    EXPECT_NE(MakeTransform(Model::kLightness, Parameters{}, std::nullopt, std::nothrow), nullptr);
  }
}

// The value is shown as one line of printable ASCII, cut to 32 bytes, whatever it holds; the
// whole value still reaches nobody's terminal.
TEST_F(SimdChoice, UnknownEnvironmentValueIsShownCutAndEscaped) {
  const struct {
    std::string value, shown;
  } cases[] = {
      {std::string(32, 'x'), std::string(32, 'x')},
      {std::string(33, 'x'), std::string(32, 'x') + "..."},
      {std::string(4096, 'y'), std::string(32, 'y') + "..."},
      {"a\x1b[2Jb\n", "a\\x1B[2Jb\\n"},
      {"\r\t\v", "\\r\\t\\x0B"},
      {"\"quoted\" \\", "\\\"quoted\\\" \\\\"},
      {"\xc3\xb6\x7f", "\\xC3\\xB6\\x7F"},
      {std::string(31, 'z') + "\x01\x02", std::string(31, 'z') + "\\x01..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    SetEnv(c.value.c_str());
    ASSERT_STREQ(UnknownSimdEnvironment(), c.shown.c_str());
    const std::string message = "TINCT_SIMD=\"" + c.shown +
                                "\" names no SIMD level (expected auto, scalar, sse4.1, avx2 or "
                                "avx512)";
    EXPECT_EQ(UnknownSimdMessage(c.value), message);
    try {
      MakeTransform(Model::kValue, Parameters{});
      ADD_FAILURE() << "built";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
}

// Times are indexed by level, from scalar at 0 to AVX-512 at 3, and a 0 means not timed rather
// than instant. So {0, 2.0, 0, 1.0} compares SSE4.1 with AVX-512 directly and takes the latter.
TEST(MeasuredChoice, TakesTheFastestAndAWiderLevelOnlyWhenClearlyFaster) {
  const struct {
    LevelTimes seconds;
    SimdLevel expected;
  } cases[] = {
      {{0, 3.0, 2.0, 1.0}, SimdLevel::kAvx512},
      {{0, 3.0, 1.0, 2.0}, SimdLevel::kAvx2},  // the widest is slower: not taken
      {{0, 1.0, 3.0, 2.0}, SimdLevel::kSse41},
      {{0, 3.0, 1.0, 0.98}, SimdLevel::kAvx2},    // 2% faster: within the margin
      {{0, 3.0, 1.0, 0.96}, SimdLevel::kAvx512},  // 4% faster: past it
      {{0, 2.0, 0, 1.0}, SimdLevel::kAvx512},     // an untimed level in between
      {{0, 2.0, 0, 0}, SimdLevel::kSse41},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FastestOf(c.seconds, SimdLevel::kScalar), c.expected)
        << c.seconds[1] << " " << c.seconds[2] << " " << c.seconds[3];
  // With every time at 0 there is nothing to compare, and the second argument comes back as the
  // answer.
  EXPECT_EQ(FastestOf(LevelTimes{}, SimdLevel::kAvx2), SimdLevel::kAvx2);  // nothing timed
}

TEST_F(SimdChoice, AutomaticInstancesTakeTheMeasuredLevel) {
  for (const Model model : {Model::kValue, Model::kLightness, Model::kIntensity}) {
    const SimdLevel measured = MeasuredSimdLevel(model);
    // The levels are compared as numbers, which relies on the enum listing them from narrowest to
    // widest.
    EXPECT_LE(static_cast<int>(measured), static_cast<int>(BestSupportedSimdLevel()));
    // Only fast paths are timed: with one at hand, the scalar path is never the pick.
    if (CpuHas(SimdLevel::kSse41)) {
      EXPECT_NE(measured, SimdLevel::kScalar) << ModelName(model);
    }
    EXPECT_EQ(MakeTransform(model, Parameters{}, std::nullopt)->Level(), measured)
        << ModelName(model);
    EXPECT_EQ(MeasuredSimdLevel(model), measured) << "measured once, then kept";
  }
}

// Both instances are built under "sse4.1" before the environment and the forced level change. They
// must keep SSE4.1, while the one built afterwards gets scalar.
TEST_F(SimdChoice, LevelIsFixedWhenTheInstanceIsBuilt) {
  if (!CpuHas(SimdLevel::kSse41)) GTEST_SKIP() << "no SSE4.1 on this CPU";
  SetEnv("sse4.1");
  const auto value = MakeTransform(Model::kValue, Parameters{}, std::nullopt);
  const auto intensity = MakeTransform(Model::kIntensity, Parameters{}, std::nullopt);
  SetEnv("scalar");
  SetSimdLevel(SimdLevel::kScalar);
  EXPECT_EQ(value->Level(), SimdLevel::kSse41);
  EXPECT_EQ(intensity->Level(), SimdLevel::kSse41);
  EXPECT_EQ(MakeTransform(Model::kLightness, Parameters{}, std::nullopt)->Level(),
            SimdLevel::kScalar);
}

// For lightness and intensity the boundary is one step of 1/512 wide: 8224 fits and 8225 does not,
// 8232 fits and 8233 does not. For value the pair is -0.125 and -1.
TEST_F(SimdChoice, InstancesThatNeedWideArithmeticStayScalar) {
  // One just inside and one just outside the 32-bit range for each model.
  const struct {
    Model model;
    Parameters params;
    bool wide;
  } cases[] = {{Model::kValue, {0, -64.0 / 512, 0, 1}, false},
               {Model::kValue, {0, -1, 0, 1}, true},
               {Model::kLightness, {0, 8224.0 / 512, 0, 1}, false},
               {Model::kLightness, {0, 8225.0 / 512, 0, 1}, true},
               {Model::kIntensity, {0, 1, 0, 8232.0 / 512}, false},
               {Model::kIntensity, {0, 1, 0, 8233.0 / 512}, true}};
  const SimdLevel best = BestSupportedSimdLevel();
  for (const auto& c : cases) {
    // Asking for the highest level shows both rules at once: an instance within range drops only
    // to the CPU's best, while a wide one goes to scalar despite the explicit request.
    const auto t = MakeTransform(c.model, c.params, SimdLevel::kAvx512);
    EXPECT_EQ(t->NeedsWide(), c.wide) << ModelName(c.model) << " sat " << c.params.sat;
    EXPECT_EQ(t->Level(), c.wide ? SimdLevel::kScalar : best) << ModelName(c.model);
  }
}

}  // namespace
}  // namespace tinct
