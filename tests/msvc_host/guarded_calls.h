// How the host reports, and how it calls into the DLL: every call runs under structured exception
// handling, so a script error comes back as the real host gets it (the plugin's frames left
// without running their destructors) and a crash ends only the running case, saying where.
#pragma once

#include "host_abi.h"
#include "win32_imports.h"

namespace msvc_host {

// The case being run, named at the start of every report line.
void BeginCase(const char* name);
// What a crash report adds about the host's state (the environment's last calls).
void SetCrashContext(const char* (*describe)());
// "<case>: <reason>" on one line; the case then fails.
void Fail(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// One check: fails the case with the formatted reason unless ok. Returns ok.
bool Check(bool ok, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int Failures();
int Checks();
// Reports and ends the process at once with a failure status: nothing after it can be trusted.
[[noreturn]] void Abort(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A short formatted text (step names, descriptions) in its own storage.
class Text {
 public:
  Text(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  operator const char*() const { return text; }

 private:
  char text[256];
};

// The plugin: loaded once per case; where its image lies, for crash addresses.
typedef const char*(__stdcall* PluginInit)(IScriptEnvironment* env);
struct Plugin {
  const char* path;
  void* module;
  PluginInit init;
};
Plugin LoadPluginOrAbort(const char* path);

// What the step in progress is called ("calling Tinctora's callback", ...).
const char* CurrentStep();

// The host's own script error: ThrowError formats the text, then raises this code.
constexpr unsigned long kScriptErrorCode = 0xE0544E54;
[[noreturn]] void RaiseScriptError(const char* message);
// Text of the last script error caught.
const char* LastScriptError();

enum class Outcome { kReturned, kScriptError };

// Filter expression and handler of Guarded: any exception is taken; anything but a script error
// is reported with its code and address (relative to the DLL when inside it) and ends the case.
int TakeException(ExceptionPointers* info);
Outcome Caught(const char* outerStep);
const char* EnterStep(const char* step);  // returns the step it replaces
void LeaveStep(const char* outerStep);

// Runs body() as one named step of the case, every exception caught.
template <class Body>
Outcome Guarded(const char* step, Body&& body) {
  const char* outer = EnterStep(step);
  __try {
    body();
  } __except (TakeException(static_cast<ExceptionPointers*>(_exception_info()))) {
    return Caught(outer);
  }
  LeaveStep(outer);
  return Outcome::kReturned;
}

// Guarded, for a step with no business raising a script error: one fails the case. True when
// body returned.
template <class Body>
bool RunStep(const char* step, Body&& body) {
  if (Guarded(step, static_cast<Body&&>(body)) == Outcome::kReturned) return true;
  Fail("%s raised a script error: %s", step, LastScriptError());
  return false;
}

}  // namespace msvc_host
