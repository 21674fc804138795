// The substitute host's two failures, apart from the host itself, so that the parts it is built
// from (the binder, the library loader) need not include it.
#pragma once

#include <stdexcept>

namespace tinct::host {

// A script error: raised by the plugin through ThrowError (text verbatim) or by the host's own
// binding.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The plugin could not be loaded: file missing, not a shared library, no entry point.
class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tinct::host
