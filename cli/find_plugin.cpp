#include "cli/find_plugin.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cli/errors.h"

#ifndef TINCT_PLUGIN_FROM_BIN
#define TINCT_PLUGIN_FROM_BIN "../lib/tinct"
#endif

namespace tinct::cli {
namespace {

// The folder of the running executable, links resolved (the kernel's own record of it), so a
// link to tinct on the PATH still finds the plugin of the tinct it points to.
std::string ExecutableDir() {
  char buf[PATH_MAX + 1];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buf - 1)
    throw RuntimeError(std::string("cannot tell where tinct is (/proc/self/exe: ") +
                       (n < 0 ? std::strerror(errno) : "too long") +
                       "); name the plugin with --plugin or TINCT_PLUGIN");
  const std::string exe(buf, static_cast<size_t>(n));
  return exe.substr(0, exe.find_last_of('/'));
}

// `dir` (a real path: no links in it) joined with a relative path, "." and ".." taken out;
// lexically right because no component of `dir` is a link.
std::string Join(const std::string& dir, const std::string& relative) {
  std::string out = dir;
  for (size_t start = 0; start <= relative.size();) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    const std::string part = relative.substr(start, end - start);
    if (part == "..")
      out = out.substr(0, out.find_last_of('/'));
    else if (!part.empty() && part != ".")
      out += "/" + part;
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string FindPlugin(const std::string& option) {
  if (!option.empty()) return option;
  // An empty TINCT_PLUGIN is taken as unset (as an empty PATH entry is nothing): a variable
  // cleared with TINCT_PLUGIN= gives the default. --plugin '' is refused when it is parsed.
  if (const char* env = std::getenv("TINCT_PLUGIN"); env && *env) return env;
  return Join(ExecutableDir(), TINCT_PLUGIN_FROM_BIN "/libtinct.so");
}

}  // namespace tinct::cli
