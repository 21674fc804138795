// The library as the genuine core loads it: by std.LoadPlugin and by autoloading from
// VAPOURSYNTH_EXTRA_PLUGIN_PATH; what it registers, exactly.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include "temp_dir.h"
#endif

#include <cstdlib>
#include <map>
#include <string>

#include "test_support.h"

namespace tinct::vstest {
namespace {

TEST(Loading, RegistersTheThreeFunctions) {
  Session s;
  LoadTinct(s);
  VSPlugin* p = s.Tinct();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(s.api->getPluginNamespace(p)), "tinct");
  EXPECT_EQ(std::string(s.api->getPluginID(p)), "tinct");
  EXPECT_EQ(s.api->getPluginByNamespace("tinct", s.core), p);
  const std::map<std::string, std::string> expected = {
      {"Tinctora",
       "clip:vnode;hue:float:opt;sat:float:opt;bright:float:opt;cont:float:opt;brightness:data:"
       "opt;"},
      {"Tinctessa", "clip:vnode;hue:float:opt;sat:float:opt;bright:float:opt;cont:float:opt;"},
      {"Tinctivo", "clip:vnode;hue:float:opt;sat:float:opt;bright:float:opt;cont:float:opt;"},
  };
  std::map<std::string, std::string> seen;
  for (VSPluginFunction* f = s.api->getNextPluginFunction(nullptr, p); f;
       f = s.api->getNextPluginFunction(f, p)) {
    seen[s.api->getPluginFunctionName(f)] = s.api->getPluginFunctionArguments(f);
    EXPECT_EQ(std::string(s.api->getPluginFunctionReturnType(f)), "clip:vnode;");
  }
  EXPECT_EQ(seen, expected);
  ExpectCleanShutdown(s);
}

#ifdef _WIN32
// The DLL's folder holds nothing but what the build put there: no AviSynth.dll. The DLL must
// load all the same, and must not pull AviSynth.dll in.
TEST(Loading, WithoutAviSynth) {
  ASSERT_EQ(GetModuleHandleA("AviSynth.dll"), nullptr);
  Session s;
  LoadTinct(s);
  EXPECT_EQ(GetModuleHandleA("AviSynth.dll"), nullptr);
  ASSERT_NE(s.Tinct(), nullptr);
  ExpectCleanShutdown(s);
}

// The folder of the DLL as the one extra path, with autoloading on (the core's own plugins
// folder too, as for a user).
TEST(Loading, AutoloadedFromTheExtraPluginPath) {
  const std::string path = PluginPath();
  const std::string dir = path.substr(0, path.rfind('\\'));
  ASSERT_EQ(_putenv_s("VAPOURSYNTH_EXTRA_PLUGIN_PATH", dir.c_str()), 0);
  Session s(0, 0);
  ASSERT_EQ(_putenv_s("VAPOURSYNTH_EXTRA_PLUGIN_PATH", ""), 0);
  VSPlugin* p = s.Tinct();
  ASSERT_NE(p, nullptr);
  std::string expected = path;  // the core gives the path with '/' separators
  for (char& c : expected)
    if (c == '\\') c = '/';
  EXPECT_EQ(std::string(s.api->getPluginPath(p)), expected);
#else
TEST(Loading, AutoloadedFromTheExtraPluginPath) {
  const test_support::TempDir dir("vapoursynth");
  const std::string link = dir.path() + "/libtinct.so";
  ASSERT_EQ(symlink(TINCT_PLUGIN_PATH, link.c_str()), 0);
  ASSERT_EQ(setenv("VAPOURSYNTH_EXTRA_PLUGIN_PATH", dir.path().c_str(), 1), 0);
  Session s(0, 0);
  unsetenv("VAPOURSYNTH_EXTRA_PLUGIN_PATH");
  VSPlugin* p = s.Tinct();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(s.api->getPluginPath(p)).rfind(dir.path(), 0), 0u)
      << s.api->getPluginPath(p);
#endif
  VSNode* src = MakeSource(s.api, s.core, SourceShape{});
  const Session::Result r = s.Invoke("Tinctivo", src, {F("hue", 10)});
  s.api->freeNode(src);
  EXPECT_EQ(r.error, "");
  s.api->freeNode(r.node);
  ExpectCleanShutdown(s);
}

}  // namespace
}  // namespace tinct::vstest
