/*
 * Drives the substitute script host from outside, using small probe plugins. LoadPlugin opens a
 * library and records the functions it registers; Invoke then finds one by name, binds the
 * arguments to its parameter string and calls it. Failures come back as LoadError from loading and
 * ScriptError from calling, and the tests compare their texts. Clip reference counts are checked
 * after calls and after errors, since a count above the expected one means the host or a result
 * still holds an argument.
 */
#include "host/substitute/script_host.h"

#include <gtest/gtest.h>

#include <string>

#include "host/substitute/source_clips.h"

namespace {

using namespace tinct::host;

// Gives the error text, or "loaded" when nothing was thrown, which matches none of the messages
// searched for.
std::string LoadFailure(const std::string& path) {
  ScriptHost host;
  try {
    host.LoadPlugin(path);
  } catch (const LoadError& e) {
    // A failed load must leave nothing behind. The plugin with the malformed string registers
    // three good functions before the bad one, so those have to be taken back.
    EXPECT_TRUE(host.Functions().empty());
    return e.what();
  }
  return "loaded";
}

TEST(LoadPlugin, ReportsWhatIsWrongWithTheLibrary) {
  EXPECT_NE(LoadFailure("/nonexistent/plugin.so").find("cannot load plugin"), std::string::npos);
  EXPECT_NE(LoadFailure(NOT_A_LIBRARY).find("cannot load plugin"), std::string::npos);
  EXPECT_NE(LoadFailure(PROBE_NO_ENTRY).find("no entry point"), std::string::npos);
  const std::string bad = LoadFailure(PROBE_BAD_PARAMS);
  EXPECT_NE(bad.find("Broken: parameter string \"c[x\""), std::string::npos) << bad;
}

TEST(LoadPlugin, RecordsRegistrationsInOrder) {
  ScriptHost host;
  host.LoadPlugin(PROBE_PLUGIN);
  const std::vector<FunctionInfo> f = host.Functions();
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0].name, "Probe");
  EXPECT_EQ(f[0].params, "cf[x]f[n]i[text]s[flag]b");
  EXPECT_EQ(f[1].name, "Fail");
  EXPECT_EQ(f[2].name, "Echo");
}

class Binding : public ::testing::Test {
 protected:
  void SetUp() override { host.LoadPlugin(PROBE_PLUGIN); }
  std::string Probe(const std::vector<AVSValue>& positional,
                    const std::vector<NamedArg>& named = {}) {
    // The fallback text makes a result of another type show up as a plain mismatch.
    return host.Invoke("Probe", positional, named).AsString("not a string");
  }
  std::string Error(const std::string& function, const std::vector<AVSValue>& positional,
                    const std::vector<NamedArg>& named = {}) {
    // Only ScriptError is turned into text; any other exception escapes and fails the test.
    try {
      host.Invoke(function, positional, named);
    } catch (const ScriptError& e) {
      return e.what();
    }
    return "no error";
  }
  ScriptHost host;
  PClip clip = MakeMemoryClip(MakeVideoInfo(4, 2, CS_BGR32, 1));
};

TEST_F(Binding, FillsSlotsInDeclaredOrderAndLeavesOmittedOnesVoid) {
  // The six slots are the clip, the float, x, n, text and flag, with v for one left out. The int
  // stays an int in a float slot. The final a is the type of args[6], since indexing past the end
  // gives the array itself.
  EXPECT_EQ(Probe({clip, 2}), "c i:2 v v v v | past:a");
  // 1.1 is stored as a 32-bit float, and 17 digits show the value it really has.
  EXPECT_EQ(Probe({clip, 1.1}), "c f:1.1000000238418579 v v v v | past:a");
  EXPECT_EQ(Probe({clip, 0.5, 3.0, 4}), "c f:0.5 f:3 i:4 v v | past:a");
  EXPECT_EQ(Probe({clip, -1}, {{"TEXT", "abc"}, {"x", 7}}), "c i:-1 i:7 v s:abc v | past:a");
  // A void positional value skips x but still uses up its position, so 5 lands in n.
  EXPECT_EQ(Probe({clip, 0.25, AVSValue(), 5}, {{"flag", true}}),
            "c f:0.25 v i:5 v b:true | past:a");
}

TEST_F(Binding, RejectsWhatTheParameterStringDoesNotAllow) {
  struct Case {
    const char* function;
    std::vector<AVSValue> positional;
    std::vector<NamedArg> named;
    const char* message;
  };
  {
    // Messages count positions from 1 and use the declared name where there is one, so a repeated
    // "X" is reported as "x". A void value counts as missing, whereas a null clip is a value of
    // the wrong type. The c in Echo's string is a type letter, not a name, so it cannot be used as
    // one.
    const Case cases[] = {
        {"Nope", {clip}, {}, "unknown function \"Nope\""},
        {"Probe", {clip, 1}, {{"y", 1}}, "Probe: unknown named argument \"y\""},
        {"Probe", {clip, 1}, {{"x", 1}, {"X", 2}}, "Probe: argument \"x\" given more than once"},
        {"Probe", {clip, 1, 2.0}, {{"x", 1}}, "Probe: argument \"x\" given more than once"},
        {"Probe", {clip, 1}, {{"n", 1.5}}, "Probe: argument \"n\" must be an int, not a float"},
        {"Probe", {clip, "1"}, {}, "Probe: argument 2 must be a float, not a string"},
        {"Probe",
         {clip, 1},
         {{"text", 3}},
         "Probe: argument \"text\" must be a string, not an int"},
        {"Probe", {clip, 1}, {{"flag", 1}}, "Probe: argument \"flag\" must be a bool, not an int"},
        {"Probe", {}, {}, "Probe: missing clip argument 1"},
        {"Probe", {AVSValue(), 1}, {}, "Probe: missing clip argument 1"},
        {"Probe", {PClip(), 1}, {}, "Probe: argument 1 must be a clip, not a null clip"},
        {"Probe", {3, 1}, {}, "Probe: argument 1 must be a clip, not an int"},
        {"Probe", {clip}, {}, "Probe: missing argument 2"},
        {"Echo", {clip, 1}, {}, "Echo: too many arguments (2 given, at most 1)"},
        {"Echo", {clip}, {{"c", 1}}, "Echo: unknown named argument \"c\""},
    };
    for (const Case& c : cases) EXPECT_EQ(Error(c.function, c.positional, c.named), c.message);
  }
  // The inner block has ended by now, and with it the cases' own handles to the clip; the one left
  // is the fixture's.
  EXPECT_EQ(clip->RefCount(), 1);  // nothing kept after the errors
}

TEST_F(Binding, FunctionNamesIgnoreLetterCaseResultsHoldTheirClip) {
  {
    const AVSValue result = host.Invoke("eCHO", {clip});
    EXPECT_EQ(result.AsClip().get(), clip.get());
    // One count for the fixture and one for the result: the argument list of the finished call
    // holds none.
    EXPECT_EQ(clip->RefCount(), 2);
  }
  EXPECT_EQ(clip->RefCount(), 1);
}

// The parameter is the way the host gets out of the plugin's function when a script error is
// raised.
class ScriptErrors : public ::testing::TestWithParam<ErrorUnwinding> {};

TEST_P(ScriptErrors, ReachTheCallerVerbatimAndReleaseTheArguments) {
  const PClip clip = MakeMemoryClip(MakeVideoInfo(4, 2, CS_BGR24, 1));
  ScriptHost host(GetParam());
  host.LoadPlugin(PROBE_PLUGIN);
  for (int round = 0; round < 3; ++round) {  // the host stays usable after an error
    try {
      host.Invoke("Fail", {clip}, {{"code", round}});
      ADD_FAILURE() << "no error";
    } catch (const ScriptError& e) {
      // The prefix comes from the plugin's own format string; the host adds nothing to it.
      EXPECT_EQ(std::string(e.what()), "Fail: code " + std::to_string(round) + ", \"quoted\"");
    }
    // Checked in each round because discarded frames run no destructors, so a count leaked on that
    // path would show here.
    EXPECT_EQ(clip->RefCount(), 1);
    EXPECT_EQ(host.Invoke("Probe", {clip, 1}).AsString(""), std::string("c i:1 v v v v | past:a"));
  }
}

#ifdef _WIN32
// Under Win32 a C++ exception thrown by the host cannot unwind through a DLL built here (each
// module has its own DWARF unwinder): the process would terminate. Hosts there leave by discarding
// frames.
const auto kUnwindings = ::testing::Values(ErrorUnwinding::kDiscardFrames);
#else
const auto kUnwindings =
    ::testing::Values(ErrorUnwinding::kException, ErrorUnwinding::kDiscardFrames);
#endif

// Test names may hold only letters, digits and underscores, so the mode is spelled out as a word.
INSTANTIATE_TEST_SUITE_P(BothWays, ScriptErrors, kUnwindings, [](const auto& info) {
  return info.param == ErrorUnwinding::kException ? "Exception" : "DiscardFrames";
});

// With no plugin call in progress there is no call to leave, and the error still has to arrive as
// an ordinary exception.
TEST(ScriptHost, ThrowErrorOutsideACallIsAScriptError) {
  ScriptHost host;
  EXPECT_THROW(host.Environment()->ThrowError("%s", "x"), ScriptError);
}

TEST(ScriptHost, SavedStringsOutliveTheirSource) {
  ScriptHost host;
  std::string s = "hello";
  const char* saved = host.Environment()->SaveString(s.c_str());
  // With a length given, only that many characters are kept, and the result is still terminated.
  const char* part = host.Environment()->SaveString("hello", 2);
  // Overwrites the source, so a host that stored the pointer instead of a copy would fail the next
  // check.
  s = "changed";
  EXPECT_STREQ(saved, "hello");
  EXPECT_STREQ(part, "he");
}

}  // namespace
