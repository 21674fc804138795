// When the instance's memory cannot be had, the script sees a clear error and nothing is held.
// The executable replaces the nothrow allocation for the whole process, the plugin included
// (exported, so the plugin's reference binds to it), and refuses large blocks on request.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "plugin_harness.h"

namespace {
std::atomic<bool> refuseLargeBlocks{false};
}

void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (refuseLargeBlocks.load() && n > (64u << 10)) return nullptr;
  return std::malloc(n ? n : 1);
}

namespace tinct::test {
namespace {

TEST(OutOfMemory, IsAScriptErrorAndHoldsNothing) {
  for (auto unwinding : {host::ErrorUnwinding::kException, host::ErrorUnwinding::kDiscardFrames}) {
    host::ScriptHost host(unwinding);
    host.LoadPlugin(TINCT_PLUGIN_PATH);
    const PClip clip = host::MakeMemoryClip(host::MakeVideoInfo(8, 2, CS_BGR32, 1));
    refuseLargeBlocks = true;
    const std::string tinctora = ErrorOf(host, "Tinctora", {clip});
    const std::string tinctessa = ErrorOf(host, "Tinctessa", {clip});
    const std::string tinctivo = ErrorOf(host, "Tinctivo", {clip});
    refuseLargeBlocks = false;
    EXPECT_EQ(tinctora, "Tinctora: not enough memory for a filter instance");
    EXPECT_EQ(tinctessa, "Tinctessa: not enough memory for a filter instance");
    EXPECT_EQ(tinctivo, "Tinctivo: not enough memory for a filter instance");
    EXPECT_EQ(clip->RefCount(), 1);
    EXPECT_TRUE(host.Invoke("Tinctivo", {clip}).AsClip());  // and it works again
  }
}

}  // namespace
}  // namespace tinct::test
