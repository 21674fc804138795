// A TINCT_SIMD that names no level fails the creation with a message naming the variable and
// the accepted values, as a wrong --simd fails the CLI (a plugin cannot exit its host). The
// message leads with the variable, so that a host can tell it from the script's own errors, and
// shows the value cut and escaped. It is raised before anything is allocated, so nothing is held
// whichever way the host unwinds.
#include "tests/support/simd_environment.h"

#include <gtest/gtest.h>

#include <string>

#include "core/fast_path/simd_level.h"
#include "plugin_harness.h"

namespace tinct::test {
namespace {

// Under Win32 a host's C++ exception cannot unwind through a DLL built here: hosts there leave by
// discarding frames (as in plugin_script_test).
#ifdef _WIN32
const host::ErrorUnwinding kUnwindings[] = {host::ErrorUnwinding::kDiscardFrames};
#else
const host::ErrorUnwinding kUnwindings[] = {host::ErrorUnwinding::kException,
                                            host::ErrorUnwinding::kDiscardFrames};
#endif

struct EnvironmentCase {
  std::string value, shown;
};

const EnvironmentCase kUnknownValues[] = {
    {"avx3", "avx3"},
    {"sse2", "sse2"},
    {"bogus", "bogus"},
    {std::string(300, 'a'), std::string(32, 'a') + "..."},
    {"avx2\n; rm -rf", "avx2\\n; rm -rf"},
    {"\x1b[31mred", "\\x1B[31mred"},
};

TEST(SimdEnvironment, UnknownLevelFailsTheCreationAndHoldsNothing) {
  const testing::SimdEnvironment environment;
  for (const host::ErrorUnwinding unwinding : kUnwindings) {
    host::ScriptHost host(unwinding);
    host.LoadPlugin(TINCT_PLUGIN_PATH);
    const PClip clip = host::MakeMemoryClip(host::MakeVideoInfo(8, 2, CS_BGR32, 1));
    for (const EnvironmentCase& c : kUnknownValues) {
      testing::SimdEnvironment::Set(c.value.c_str());
      const std::string message = "TINCT_SIMD=\"" + c.shown +
                                  "\" names no SIMD level (expected auto, scalar, sse4.1, avx2 "
                                  "or avx512)";
      for (const char* function : {"Tinctora", "Tinctessa", "Tinctivo"}) {
        const std::string error = ErrorOf(host, function, {clip});
        EXPECT_EQ(error, message) << function;
        EXPECT_TRUE(IsUnknownSimdMessage(error)) << function;
      }
      EXPECT_EQ(clip->RefCount(), 1);
    }
    // Any spelling of a level or of auto works again.
    for (const char* value : {"Auto", "SSE41", "sse4.1", "avx-512", "none", ""}) {
      testing::SimdEnvironment::Set(value);
      EXPECT_TRUE(host.Invoke("Tinctessa", {clip}).AsClip()) << value;
    }
  }
}

// The script's own errors never read as the environment's.
TEST(SimdEnvironment, ScriptErrorsAreNotTakenForIt) {
  const testing::SimdEnvironment environment;
  testing::SimdEnvironment::Set("bogus");
  host::ScriptHost host(kUnwindings[0]);
  host.LoadPlugin(TINCT_PLUGIN_PATH);
  const PClip clip = host::MakeMemoryClip(host::MakeVideoInfo(8, 2, CS_BGR32, 1));
  // The keyword is checked first: its error is the script's.
  const std::string error =
      ErrorOf(host, "Tinctora", {clip, AVSValue(), AVSValue(), AVSValue(), AVSValue(), "bright"});
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(IsUnknownSimdMessage(error)) << error;
  EXPECT_FALSE(IsUnknownSimdMessage("TINCT_SIMD=\"x\" is fine"));
}

}  // namespace
}  // namespace tinct::test
