// Command-line parsing: arguments separated by NUL bytes either parse or fail with a usage
// error, and what parses is consistent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/errors.h"
#include "cli/options.h"

using namespace tinct::cli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args{"tinct"};
  std::string current;
  for (size_t i = 0; i < size && args.size() < 32; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  if (!current.empty()) args.push_back(current);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  try {
    const Options o = ParseOptions(static_cast<int>(args.size()), argv.data());
    // --help, --version and --list win over the rest; a run must have checked it all.
    if (o.mode != Options::Mode::Run && o.mode != Options::Mode::Info) return 0;
    if (o.rawIn && (o.rawWidth <= 0 || o.rawHeight <= 0)) std::abort();
    if (o.threads < 0 || o.rateNum <= 0 || o.rateDen <= 0) std::abort();
    if (o.frame >= 0 && o.maxFrames >= 0) std::abort();
    if (!o.rawIn && (o.rawWidth || o.rateNum != 25 || o.rawFormat != "bgra")) std::abort();
  } catch (const UsageError&) {
  }
  return 0;
}
