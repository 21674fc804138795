// Running a program from a test with a time limit, so that a program that would wait for ever
// (on a FIFO no one writes, say) fails the test instead of stalling the suite.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tinct::clitest {

struct BoundedOptions {
  std::string workDir;                                   // empty: the test's own
  std::vector<std::pair<std::string, std::string>> env;  // set (over the test's environment)
  std::vector<std::string> unset;                        // removed from it
  std::string fd3;                                       // a file opened for reading as fd 3
  double seconds = 30;                                   // then it is killed
};

struct BoundedResult {
  int status = -1;  // exit status, or 128 + signal
  bool timedOut = false;
  std::string out, err;
};

BoundedResult RunBounded(const std::string& exe, const std::vector<std::string>& args,
                         const BoundedOptions& options = {});

}  // namespace tinct::clitest
