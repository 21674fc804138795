// The two kinds of failure tinct reports, each as one line on stderr.
#pragma once

#include <stdexcept>

namespace tinct::cli {

// Wrong command line: exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Anything that goes wrong while running (input, output, script, plugin): exit status 1.
class RuntimeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tinct::cli
