// One case's host: the loaded plugin and the environment, and the calls a host makes with them
// (creation callbacks, GetFrame, releasing), each under a guard named after what it does.
#pragma once

#include "frame_calls.h"
#include "guarded_calls.h"
#include "host_abi.h"
#include "host_environment.h"
#include "source_clip.h"

namespace msvc_host {

struct Session {
  Plugin plugin;
  HostEnvironment* env;
  const char* initResult;  // what the entry point returned
};
// Loads the DLL and calls its entry point with a fresh environment.
Session StartSession(const char* dllPath);

// Storage that a callee constructs a returned object in. Filled with 0xCC first, so a callee
// that leaves a byte unwritten (half of AVSValue's 16-bit type, say) shows it every time.
template <class T>
struct InPlace {
  InPlace() { memset(raw, 0xCC, sizeof raw); }
  T* get() { return reinterpret_cast<T*>(raw); }
  alignas(T) unsigned char raw[sizeof(T)];
};

// The arguments of a script call, as the host binds them for a creation callback: Tinctora's
// six, the others' five; whatever the script left out is void.
class CallArgs {
 public:
  CallArgs(const char* function, IClip* clip, const NumberArg numbers[4], const char* brightness);
  CallArgs(const CallArgs&) = delete;
  CallArgs& operator=(const CallArgs&) = delete;

  const char* function;
  AVSValue values[6];
  int count;
};

// What a creation callback returned, held as the host holds it.
class Created {
 public:
  // Calls the function's callback with the arguments passed by value as one array.
  Created(Session& session, const CallArgs& args);
  Created(const Created&) = delete;
  Created& operator=(const Created&) = delete;
  ~Created() { Release(); }

  // The filter; null (and the case failed) unless a proper clip value came back.
  IClip* Filter();
  // The same, with a script error also failing the case, reported under `call`.
  IClip* FilterOf(const char* call);
  const AVSValue* Value() { return held ? result.get() : nullptr; }
  // Lets go of the value, under a guard: for the last handle, the filter is deleted.
  void Release();

  const char* function;
  Outcome outcome;

 private:
  InPlace<AVSValue> result;
  bool held = false;
  bool checked = false;
};

// Frame n of a clip asked for as the host does; a null handle after a script error (reported).
PVideoFrame GetFrameOf(Session& session, IClip* clip, int n, const char* clipName);

// A source clip held by the host (one count).
PClip NewSource(const SourceOptions& options);

constexpr const char* kFunctions[3] = {"Tinctora", "Tinctessa", "Tinctivo"};
constexpr NumberArg kDefaults[4] = {kNo, kNo, kNo, kNo};

// A call as a script would read, for reports: Tinctora(hue=120, sat=1.50000, brightness="VALUE")
// (integers without a decimal point, floats with one).
Text CallText(const char* function, const NumberArg numbers[4], const char* brightness);

// Row bytes of two frames of the same geometry equal.
bool SameRows(const PVideoFrame& a, const PVideoFrame& b);
unsigned RowsHash(const PVideoFrame& frame);

}  // namespace msvc_host
