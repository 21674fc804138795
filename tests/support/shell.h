// Building shell commands from tests, and reading what they wrote.
#pragma once

#include <string>

namespace tinct::test_support {

// s as one single-quoted shell word, whatever it holds.
std::string ShellQuote(const std::string& s);
// The whole file's bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

}  // namespace tinct::test_support
