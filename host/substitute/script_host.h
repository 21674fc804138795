// A substitute frame server: loads plugins as real shared libraries, records what they register,
// binds script arguments through the registered parameter strings and calls the plugin, and
// provides source clips and frames (frames.h, source_clips.h). Used by the CLI and by the tests.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/interface/clip_object.h"
#include "host/interface/host_interface.h"
#include "host/substitute/bind_arguments.h"
#include "host/substitute/host_errors.h"
#include "host/substitute/parameter_string.h"

namespace tinct::host {

struct FunctionInfo {
  std::string name;
  std::string params;                 // the registered parameter string
  std::vector<Parameter> parameters;  // what it declares
};

// How ThrowError leaves the plugin. kException throws a C++ exception through the plugin's frames
// (destructors run). kDiscardFrames jumps straight back to Invoke without running any destructor in
// between, as a host built with another compiler behaves towards a plugin; it is the only way out
// of a Win32 DLL built here, and on Linux it shows that a script error leaks nothing even then.
enum class ErrorUnwinding { kException, kDiscardFrames };

#ifdef _WIN32
constexpr ErrorUnwinding kNativeErrorUnwinding = ErrorUnwinding::kDiscardFrames;
#else
constexpr ErrorUnwinding kNativeErrorUnwinding = ErrorUnwinding::kException;
#endif

class ScriptHost {
 public:
  explicit ScriptHost(ErrorUnwinding unwinding = kNativeErrorUnwinding);
  ~ScriptHost();  // releases everything, then unloads plugins: drop clips from Invoke first
  ScriptHost(const ScriptHost&) = delete;
  ScriptHost& operator=(const ScriptHost&) = delete;

  // dlopen/LoadLibrary, find + call the entry point; throws LoadError.
  void LoadPlugin(const std::string& path);
  // Registrations, in order.
  std::vector<FunctionInfo> Functions() const;
  // The function Invoke calls for `name`, letter case aside: its latest registration. False if
  // none.
  bool Find(const std::string& name, FunctionInfo* out) const;
  // Binds positional + named arguments through the parameter string, calls the creation
  // callback, returns its result. Throws ScriptError for an unknown function and plugin script
  // errors, BindError (bind_arguments.h) for arguments the parameters do not take. Strings
  // passed in need only live for the call.
  AVSValue Invoke(const std::string& name, const std::vector<AVSValue>& positional,
                  const std::vector<NamedArg>& named = {});
  // Thread-safe: frames may be requested from many threads.
  IScriptEnvironment* Environment();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

}  // namespace tinct::host
