// A VapourSynth host in C++, on a core chosen at run time: the genuine core of an installed
// `vapoursynth` wheel, with tinct autoloaded from the plugins folder beside it (as a user's
// `pip install vapoursynth-tinct` has it), or loaded by path.
//
//   vs_driver CORE [--load PLUGIN] version     tinct's plugin version as the core reports it
//   vs_driver CORE [--load PLUGIN] checksums   a hash of the output of each byte test's call over
//                                              all 16,777,216 colours, as vapoursynth_checksums
//                                              prints them (its first lines)
//
// CORE is libvapoursynth.so.4 (libvapoursynth.dll on Windows). Without --load the core
// autoloads its plugins and tinct must be among them; the path it was loaded from is printed.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/vapoursynth_host/calls.h"
#include "tests/vapoursynth_host/frame_hash.h"
#include "tests/vapoursynth_host/source_clip.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tinct::vstest {

// calls.h's argument helpers (vs_session.cpp has them with the GoogleTest session, which this
// host does without).
Arg F(std::string name, double v) { return Arg{Arg::kFloat, std::move(name), v, 0, {}}; }
Arg I(std::string name, int64_t v) { return Arg{Arg::kInt, std::move(name), 0, v, {}}; }
Arg D(std::string name, std::string v) {
  return Arg{Arg::kData, std::move(name), 0, 0, std::move(v)};
}

}  // namespace tinct::vstest

namespace {

using namespace tinct::vstest;
using GetApi = const VSAPI*(VS_CC*)(int);

#ifdef _WIN32
// The core takes full Windows paths; under wine a Linux path is drive Z:.
std::string NativePath(std::string path) {
  if (!path.empty() && path.front() == '/') path = "Z:" + path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

GetApi LoadCore(const std::string& path) {
  HMODULE core = LoadLibraryA(NativePath(path).c_str());
  if (!core) return nullptr;
  return reinterpret_cast<GetApi>(
      reinterpret_cast<void*>(GetProcAddress(core, "getVapourSynthAPI")));
}
#else
std::string NativePath(std::string path) { return path; }

GetApi LoadCore(const std::string& path) {
  void* core = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!core) {
    std::fprintf(stderr, "vs_driver: %s\n", dlerror());
    return nullptr;
  }
  return reinterpret_cast<GetApi>(dlsym(core, "getVapourSynthAPI"));
}
#endif

struct Core {
  const VSAPI* api = nullptr;
  VSCore* core = nullptr;
  VSPlugin* tinct = nullptr;
  std::string error;
};

Core Open(const std::string& corePath, const char* plugin) {
  Core c;
  const GetApi get = LoadCore(corePath);
  if (!get) {
    c.error = "cannot load the core " + corePath;
    return c;
  }
  c.api = get(VAPOURSYNTH_API_VERSION);
  if (!c.api) {
    c.error = "the core refused API version 4";
    return c;
  }
  c.core = c.api->createCore(plugin ? ccfDisableAutoLoading : 0);
  if (plugin) {
    VSMap* args = c.api->createMap();
    c.api->mapSetData(args, "path", NativePath(plugin).c_str(), -1, dtUtf8, maReplace);
    VSMap* r =
        c.api->invoke(c.api->getPluginByID("com.vapoursynth.std", c.core), "LoadPlugin", args);
    if (const char* e = c.api->mapGetError(r)) c.error = std::string("LoadPlugin: ") + e;
    c.api->freeMap(r);
    c.api->freeMap(args);
  }
  c.tinct = c.api->getPluginByID("tinct", c.core);
  if (!c.tinct && c.error.empty())
    c.error = plugin ? "tinct did not register" : "the core did not autoload tinct";
  return c;
}

VSNode* Invoke(const Core& c, const CallCase& call, VSNode* clip, std::string& error) {
  VSMap* in = c.api->createMap();
  c.api->mapSetNode(in, "clip", clip, maAppend);
  for (const Arg& a : call.args) {
    if (a.kind == Arg::kFloat)
      c.api->mapSetFloat(in, a.name.c_str(), a.f, maAppend);
    else if (a.kind == Arg::kInt)
      c.api->mapSetInt(in, a.name.c_str(), a.i, maAppend);
    else
      c.api->mapSetData(in, a.name.c_str(), a.data.data(), static_cast<int>(a.data.size()), dtUtf8,
                        maAppend);
  }
  VSMap* out = c.api->invoke(c.tinct, call.function, in);
  VSNode* node = nullptr;
  if (const char* e = c.api->mapGetError(out))
    error = e;
  else
    node = c.api->mapGetNode(out, "clip", 0, nullptr);
  c.api->freeMap(out);
  c.api->freeMap(in);
  return node;
}

int Checksums(const Core& c) {
  SourceShape all;
  all.width = 4096;
  all.height = 4096;
  all.pattern = SourceShape::kAllColours;
  int failures = 0;
  for (const CallCase& call : Calls()) {
    VSNode* src = MakeSource(c.api, c.core, all);
    std::string error;
    VSNode* node = Invoke(c, call, src, error);
    c.api->freeNode(src);
    std::printf("%s %dx%d x1", call.name, all.width, all.height);
    if (!node) {
      std::printf(": error %s\n", error.c_str());
      ++failures;
      continue;
    }
    char message[256] = "";
    const VSFrame* f = c.api->getFrame(0, node, message, sizeof message);
    if (f) {
      std::printf(" %016llx\n", static_cast<unsigned long long>(HashFrame(c.api, f)));
      c.api->freeFrame(f);
    } else {
      std::printf(": frame error %s\n", message);
      ++failures;
    }
    c.api->freeNode(node);
  }
  return failures;
}

}  // namespace

int main(int argc, char** argv) {
  const char* plugin = nullptr;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--load") == 0 && i + 1 < argc)
      plugin = argv[++i];
    else
      rest.push_back(argv[i]);
  }
  if (rest.size() != 2 || (rest[1] != "version" && rest[1] != "checksums")) {
    std::fprintf(stderr, "usage: vs_driver CORE [--load PLUGIN] version|checksums\n");
    return 2;
  }
  Core c = Open(rest[0], plugin);
  if (!c.error.empty()) {
    std::fprintf(stderr, "vs_driver: %s\n", c.error.c_str());
    return 1;
  }
  int failures = 0;
  if (rest[1] == "version") {
    const int v = c.api->getPluginVersion(c.tinct);
    std::printf("tinct %d.%d\n", v >> 16, v & 0xffff);
    std::printf("loaded from %s\n", c.api->getPluginPath(c.tinct));
  } else {
    failures = Checksums(c);
  }
  c.api->freeCore(c.core);
  if (LiveSources() != 0) {
    std::fprintf(stderr, "vs_driver: %d source instances never freed\n", LiveSources());
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
