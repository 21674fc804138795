#include "vs_session.h"

#include <gtest/gtest.h>

#include <condition_variable>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tinct::vstest {

constexpr const char* kStdPluginId = "com.vapoursynth.std";

#ifdef _WIN32
// The core takes a full Windows path; wine maps the Linux file system to Z:.
std::string PluginPath() {
  // A Linux path such as /build/a.dll becomes Z:\build\a.dll; one that already has a drive letter
  // only gets its slashes turned.
  std::string path = TINCT_PLUGIN_PATH;
  if (path.front() == '/') path = "Z:" + path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// The core is not linked: a host loads it by its path and asks it for the table, as here.
const VSAPI* CoreApi(int version) {
  // Static, so the library is loaded at the first call and stays loaded for later sessions.
  static HMODULE core = LoadLibraryA(TINCT_VS_CORE_PATH);
  if (!core) throw std::runtime_error(std::string("cannot load ") + TINCT_VS_CORE_PATH);
  using GetApi = const VSAPI*(VS_CC*)(int);
  auto get =
      reinterpret_cast<GetApi>(reinterpret_cast<void*>(GetProcAddress(core, "getVapourSynthAPI")));
  if (!get) throw std::runtime_error("no getVapourSynthAPI in the core");
  return get(version);
}
#else
std::string PluginPath() { return TINCT_PLUGIN_PATH; }
const VSAPI* CoreApi(int version) { return getVapourSynthAPI(version); }
#endif

Arg F(std::string name, double v) { return Arg{Arg::kFloat, std::move(name), v, 0, {}}; }
Arg I(std::string name, int64_t v) { return Arg{Arg::kInt, std::move(name), 0, v, {}}; }
Arg D(std::string name, std::string v) {
  return Arg{Arg::kData, std::move(name), 0, 0, std::move(v)};
}
Arg N(std::string name, VSNode* v) { return Arg{Arg::kNode, std::move(name), 0, 0, {}, v}; }

// A threads value of 0 or less keeps the core's own choice of thread count.
Session::Session(int threads, int flags) {
  api = CoreApi(VAPOURSYNTH_API_VERSION);
  if (!api) throw std::runtime_error("getVapourSynthAPI refused this header's API version");
  core = api->createCore(flags);
  // The core keeps this pointer for Log, so a Session must stay at the same address while its core
  // lives.
  api->addLogHandler(Log, nullptr, this, core);
  if (threads > 0) api->setThreadCount(threads, core);
}

Session::~Session() {
  // FreeCore sets core to null, so a test that has already called it doesn't free the core twice.
  if (core) FreeCore();
}

void VS_CC Session::Log(int msgType, const char* msg, void* userData) {
  if (msgType < mtWarning) return;
  Session* s = static_cast<Session*>(userData);
  // The core may log from its worker threads.
  const std::lock_guard<std::mutex> lock(s->logMutex);
  s->warnings.push_back(msg);
}

std::vector<std::string> Session::FreeCore() {
  // Reports of leftovers arrive through Log during this call, so the warnings are read afterwards.
  // Holding logMutex across it would deadlock, because Log takes the same mutex.
  api->freeCore(core);
  core = nullptr;
  const std::lock_guard<std::mutex> lock(logMutex);
  return warnings;
}

std::string Session::LoadTinct() {
  VSMap* args = api->createMap();
  api->mapSetData(args, "path", PluginPath().c_str(), -1, dtUtf8, maReplace);
  VSMap* r = api->invoke(api->getPluginByID(kStdPluginId, core), "LoadPlugin", args);
  const char* e = api->mapGetError(r);
  // The text belongs to the map, so it is copied before freeMap.
  std::string error = e ? e : "";
  api->freeMap(r);
  api->freeMap(args);
  return error;
}

VSPlugin* Session::Tinct() const { return api->getPluginByID("tinct", core); }

Session::Result Session::Invoke(const char* function, VSNode* clip, const std::vector<Arg>& args) {
  return InvokeIn(Tinct(), function, clip, args);
}

Session::Result Session::InvokeStd(const char* function, const std::vector<Arg>& args) {
  return InvokeIn(api->getPluginByID(kStdPluginId, core), function, nullptr, args);
}

Session::Result Session::InvokeNamespace(const char* ns, const char* function, VSNode* clip,
                                         const std::vector<Arg>& args) {
  VSPlugin* plugin = api->getPluginByNamespace(ns, core);
  if (!plugin) return Result{nullptr, std::string("no plugin in the namespace ") + ns};
  return InvokeIn(plugin, function, clip, args);
}

Session::Result Session::InvokeIn(VSPlugin* plugin, const char* function, VSNode* clip,
                                  const std::vector<Arg>& args) {
  Result result;
  if (!plugin) {
    result.error = "plugin not loaded";
    return result;
  }
  VSMap* in = api->createMap();
  if (clip) api->mapSetNode(in, "clip", clip, maAppend);
  for (const Arg& a : args) {
    switch (a.kind) {
      case Arg::kFloat:
        api->mapSetFloat(in, a.name.c_str(), a.f, maAppend);
        break;
      case Arg::kInt:
        api->mapSetInt(in, a.name.c_str(), a.i, maAppend);
        break;
      case Arg::kData:
        api->mapSetData(in, a.name.c_str(), a.data.data(), static_cast<int>(a.data.size()), dtUtf8,
                        maAppend);
        break;
      case Arg::kNode:
        api->mapSetNode(in, a.name.c_str(), a.node, maAppend);
        break;
    }
  }
  VSMap* out = api->invoke(plugin, function, in);
  if (const char* e = api->mapGetError(out)) {
    result.error = e;
  } else {
    int err = 0;
    result.node = api->mapGetNode(out, "clip", 0, &err);
    if (!result.node) result.error = "no clip in the result";
  }
  api->freeMap(out);
  api->freeMap(in);
  return result;
}

namespace {

// State of one Frames call, living on its stack. Once requests are running, m guards left, frames
// and errors.
struct Pending {
  std::mutex m;
  std::condition_variable done;
  int left = 0;
  std::vector<const VSFrame*> frames;
  std::vector<std::string> errors;
};

// Remembers the slot, because frames can finish in any order and the same frame may be requested
// twice.
struct Request {
  Pending* pending;
  size_t index;
};

void VS_CC FrameDone(void* userData, const VSFrame* f, int n, VSNode*, const char* errorMsg) {
  Request* r = static_cast<Request*>(userData);
  Pending& p = *r->pending;
  const std::lock_guard<std::mutex> lock(p.m);
  p.frames[r->index] = f;
  if (!f) p.errors.push_back("frame " + std::to_string(n) + ": " + (errorMsg ? errorMsg : "?"));
  // Notified with the lock still held: the waiter can't return and destroy Pending until this
  // callback has let go of the mutex.
  if (--p.left == 0) p.done.notify_all();
}

}  // namespace

std::vector<const VSFrame*> Session::Frames(VSNode* node, const std::vector<int>& numbers) {
  std::vector<std::pair<VSNode*, int>> requests;
  for (int n : numbers) requests.push_back({node, n});
  return Frames(requests);
}

// Results come in the order of wanted, with null where a frame failed; the caller frees the
// others.
std::vector<const VSFrame*> Session::Frames(const std::vector<std::pair<VSNode*, int>>& wanted) {
  Pending p;
  // The full count is set before the first request, so an early callback can't bring it to zero
  // while others are still to be sent.
  p.left = static_cast<int>(wanted.size());
  p.frames.assign(wanted.size(), nullptr);
  // Sized once and never grown, since the core holds pointers to its elements.
  std::vector<Request> requests(wanted.size());
  if (wanted.empty()) return {};
  for (size_t i = 0; i < wanted.size(); ++i) {
    requests[i] = {&p, i};
    api->getFrameAsync(wanted[i].second, wanted[i].first, FrameDone, &requests[i]);
  }
  std::unique_lock<std::mutex> lock(p.m);
  // The condition is tested before sleeping, so it doesn't matter if every frame was done already.
  p.done.wait(lock, [&] { return p.left == 0; });
  // Failures are reported here, on the calling thread, not from the callbacks.
  for (const std::string& e : p.errors) ADD_FAILURE() << e;
  return p.frames;
}

// Plane 0's size serves for all three planes, as RGB has no subsampling. Each plane is stepped by
// its own stride, while the output rows are packed: at width 2, row 1 starts at byte 6.
std::vector<uint8_t> PackedBgr(const VSAPI* api, const VSFrame* frame) {
  const int w = api->getFrameWidth(frame, 0), h = api->getFrameHeight(frame, 0);
  std::vector<uint8_t> out(size_t{3} * w * h);
  for (int y = 0; y < h; ++y) {
    const uint8_t* r = api->getReadPtr(frame, 0) + y * api->getStride(frame, 0);
    const uint8_t* g = api->getReadPtr(frame, 1) + y * api->getStride(frame, 1);
    const uint8_t* b = api->getReadPtr(frame, 2) + y * api->getStride(frame, 2);
    uint8_t* px = &out[size_t{3} * w * y];
    for (int x = 0; x < w; ++x, px += 3) {
      px[0] = b[x];
      px[1] = g[x];
      px[2] = r[x];
    }
  }
  return out;
}

}  // namespace tinct::vstest
