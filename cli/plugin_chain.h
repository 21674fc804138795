// The plugin, seen only through the substitute host: its registrations, and the script's
// chain of calls built on a source clip.
#pragma once

#include <string>
#include <vector>

#include "cli/script.h"
#include "host/substitute/script_host.h"

namespace tinct::cli {

// The plugin to load: the --plugin option if given, else $TINCT_PLUGIN, else libtinct.so
// beside the executable, else the installed one (lib/tinct under the executable's prefix),
// else the path the build put it at.
std::string FindPlugin(const std::string& option);

struct DeclaredParam {
  char type;         // 'c', 'f', 'i', 's', 'b'
  std::string name;  // empty: positional only
};
// The parameters a registered parameter string declares, in order.
std::vector<DeclaredParam> ParseParams(const std::string& params);

// "Tinctora(clip [, hue=float] [, sat=float] ...)" from a registered parameter string.
std::string DescribeFunction(const host::FunctionInfo& f);

class PluginChain {
 public:
  explicit PluginChain(const std::string& pluginPath);  // throws RuntimeError
  std::vector<host::FunctionInfo> Functions() const { return host_.Functions(); }
  IScriptEnvironment* Environment() { return host_.Environment(); }

  // Applies each call to the clip the previous one returned, `source` first. Script errors,
  // the host's and the plugin's (text verbatim), come back as RuntimeError naming the column.
  PClip Apply(const std::vector<ScriptCall>& calls, const PClip& source);

 private:
  host::ScriptHost host_;  // clips from Apply must be released before this goes
};

}  // namespace tinct::cli
