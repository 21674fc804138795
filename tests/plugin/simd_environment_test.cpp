// A TINCT_SIMD that names no level is a script error naming the accepted values, as a wrong
// --simd is for the CLI (a plugin cannot exit its host); it is raised before anything is
// allocated, so nothing is held whichever way the host unwinds.
#include "tests/support/simd_environment.h"

#include <gtest/gtest.h>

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

TEST(SimdEnvironment, UnknownLevelIsAScriptErrorAndHoldsNothing) {
  const testing::SimdEnvironment environment;
  for (const host::ErrorUnwinding unwinding : kUnwindings) {
    host::ScriptHost host(unwinding);
    host.LoadPlugin(TINCT_PLUGIN_PATH);
    const PClip clip = host::MakeMemoryClip(host::MakeVideoInfo(8, 2, CS_BGR32, 1));
    testing::SimdEnvironment::Set("avx3");
    for (const char* function : {"Tinctora", "Tinctessa", "Tinctivo"}) {
      EXPECT_EQ(
          ErrorOf(host, function, {clip}),
          "invalid value 'avx3' for TINCT_SIMD (expected auto, scalar, sse4.1, avx2 or avx512)")
          << function;
    }
    EXPECT_EQ(clip->RefCount(), 1);
    testing::SimdEnvironment::Set("Auto");
    EXPECT_TRUE(host.Invoke("Tinctessa", {clip}).AsClip());  // and it works again
  }
}

}  // namespace
}  // namespace tinct::test
