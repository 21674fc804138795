/*
 * Turns text into one shell word and reads files back as raw bytes.
 */
#include "shell.h"

#include <fstream>
#include <iterator>

namespace tinct::test_support {

std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  // A quote ends the word, is escaped, then reopens it: a'b becomes 'a'\''b'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace tinct::test_support
