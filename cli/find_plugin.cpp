/*
 * Picks the plugin path by trying places in order and returning the first that applies. A
 * non-empty option or environment value is returned without a look at the disk, so a mistyped one
 * does not fall through to another plugin; the later candidates must exist.
 */
#include "cli/find_plugin.h"

#include <unistd.h>

#include <cstdlib>

#ifndef TINCT_DEFAULT_PLUGIN
#define TINCT_DEFAULT_PLUGIN ""
#endif
#ifndef TINCT_INSTALLED_PLUGIN_DIR
#define TINCT_INSTALLED_PLUGIN_DIR "../lib/tinct"
#endif

namespace tinct::cli {
namespace {

bool Exists(const std::string& path) { return !path.empty() && access(path.c_str(), F_OK) == 0; }

std::string ExecutableDir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  // readlink adds no terminating NUL, so the length it returns bounds the string.
  std::string exe(buf, static_cast<size_t>(n));
  return exe.substr(0, exe.find_last_of('/'));
}

}  // namespace

std::string FindPlugin(const std::string& option) {
  if (!option.empty()) return option;
  if (const char* env = std::getenv("TINCT_PLUGIN"); env && *env) return env;
  const std::string dir = ExecutableDir();
  for (const std::string& candidate :
       {dir + "/libtinct.so", dir + "/" TINCT_INSTALLED_PLUGIN_DIR "/libtinct.so"})
    if (Exists(candidate)) return candidate;
  if (Exists(TINCT_DEFAULT_PLUGIN)) return TINCT_DEFAULT_PLUGIN;
  return dir + "/libtinct.so";  // not there: loading it gives the message
}

}  // namespace tinct::cli
