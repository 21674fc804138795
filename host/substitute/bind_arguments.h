// Binding script arguments through a function's parameters into the argument array its creation
// callback receives, and, when that fails, which argument failed and how.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/interface/host_interface.h"
#include "host/substitute/host_errors.h"
#include "host/substitute/parameter_string.h"

namespace tinct::host {

// A script argument given by name.
struct NamedArg {
  std::string name;
  AVSValue value;
};

struct BindFailure {
  enum class Kind {
    kTooMany,      // a positional argument past the last parameter
    kUnknownName,  // a named argument no optional parameter has
    kWrongType,    // an argument its parameter's type does not take
    kGivenTwice,   // a parameter given again, by name after its position or by a second name
    kMissing,      // a required parameter not given
  };
  static constexpr size_t kNone = static_cast<size_t>(-1);
  Kind kind;
  bool named;        // the argument is named[argument], else positional[argument]
  size_t argument;   // kNone for kMissing
  size_t parameter;  // kNone for kTooMany and kUnknownName
};

// A binding error: what() is the message, failure() says where, so that a caller that knows
// where each argument came from (tinct's columns) can point at it.
class BindError : public ScriptError {
 public:
  BindError(const std::string& message, const BindFailure& failure)
      : ScriptError(message), failure_(failure) {}
  const BindFailure& failure() const { return failure_; }

 private:
  BindFailure failure_;
};

// Fills one slot per parameter. Positional arguments go in order, named ones by (case-insensitive)
// name; optional parameters not given stay void so the plugin's defaults apply; a void positional
// argument counts as left out. Integers are accepted for floats (and kept as integers, which
// AsFloat widens exactly). Throws BindError for the first failing argument in the order given
// (positional ones, then named ones), then for a parameter given twice, then for one missing.
std::vector<AVSValue> BindArguments(const std::string& function,
                                    const std::vector<Parameter>& params,
                                    const std::vector<AVSValue>& positional,
                                    const std::vector<NamedArg>& named);

}  // namespace tinct::host
