// A host of ours around the genuine VapourSynth core, driven from C++ with no Python: a core
// with the plugin loaded through std.LoadPlugin, invocation by argument names, frames fetched
// the way a host fetches them, and the core's own report of what was left unfreed.
#pragma once

#include <VapourSynth4.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tinct::vstest {

// One script argument, as a C host puts it into the argument map.
struct Arg {
  enum Kind { kFloat, kInt, kData, kNode } kind;
  std::string name;
  double f = 0;
  int64_t i = 0;
  std::string data;        // may hold NUL bytes
  VSNode* node = nullptr;  // not owned: the map takes a reference of its own
};
Arg F(std::string name, double v);
Arg I(std::string name, int64_t v);
Arg D(std::string name, std::string v);
Arg N(std::string name, VSNode* v);

// The plugin built here, as the core is given it: std.LoadPlugin's path.
std::string PluginPath();

class Session {
 public:
  // threads 0: the core's default. Autoloading is off unless asked for, so only what a test
  // loads is there.
  explicit Session(int threads = 0, int flags = ccfDisableAutoLoading);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const VSAPI* api;
  VSCore* core;

  // std.LoadPlugin on the plugin built here; the error text, or "" on success.
  std::string LoadTinct();
  VSPlugin* Tinct() const;

  struct Result {
    VSNode* node = nullptr;  // owned by the caller
    std::string error;       // "" when a clip came back
  };
  // tinct.<function>(clip, args...): takes a reference of its own to clip (which may be null).
  Result Invoke(const char* function, VSNode* clip, const std::vector<Arg>& args);
  // std.<function>(args...), for the core's own clips.
  Result InvokeStd(const char* function, const std::vector<Arg>& args);
  // core.<ns>.<function>(clip, args...), any loaded plugin by its namespace (clip may be null).
  Result InvokeNamespace(const char* ns, const char* function, VSNode* clip,
                         const std::vector<Arg>& args);

  // Frames n of node requested all at once through getFrameAsync, as a host does; every
  // reference returned is the caller's. Fails the test on a frame error.
  std::vector<const VSFrame*> Frames(VSNode* node, const std::vector<int>& numbers);
  // The same for frames of several nodes, all in flight together.
  std::vector<const VSFrame*> Frames(const std::vector<std::pair<VSNode*, int>>& requests);

  // Frees the core and returns what it logged as left behind ("Core freed but ..."), with any
  // warning or worse logged during the session.
  std::vector<std::string> FreeCore();

 private:
  static void VS_CC Log(int msgType, const char* msg, void* userData);
  Result InvokeIn(VSPlugin* plugin, const char* function, VSNode* clip,
                  const std::vector<Arg>& args);
  std::mutex logMutex;
  std::vector<std::string> warnings;
};

// The frame's three planes as interleaved blue, green, red rows of width x 3 bytes, no padding:
// the layout the frame-server path works in.
std::vector<uint8_t> PackedBgr(const VSAPI* api, const VSFrame* frame);

}  // namespace tinct::vstest
