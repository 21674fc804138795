// The plugin, seen only through the substitute host: its registrations, and the script's
// chain of calls built on a source clip.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/script.h"
#include "host/substitute/script_host.h"

namespace tinct::cli {

// "Tinctora(clip [, hue=float] [, sat=float] ...)" from a registered parameter string.
std::string DescribeFunction(const host::FunctionInfo& f);

// The clips of one applied script, the source first, each call's result checked (see
// checked_clip.h). Released last first, one at a time: each call's clip holds the one before it,
// and letting the last go in one step would release the whole chain recursively, which a long
// chain, a small stack or a stack that cannot grow near the memory limit does not survive.
class AppliedChain {
 public:
  AppliedChain() = default;
  explicit AppliedChain(const PClip& source, size_t calls);
  AppliedChain(AppliedChain&& o) noexcept : links_(std::move(o.links_)) {}
  AppliedChain& operator=(AppliedChain&& o) noexcept;
  ~AppliedChain() { Release(); }

  void Add(const PClip& clip) { links_.push_back(clip); }  // room made by the constructor
  PClip Result() const { return links_.empty() ? PClip() : links_.back(); }
  size_t Calls() const { return links_.empty() ? 0 : links_.size() - 1; }
  void Release() noexcept;

 private:
  std::vector<PClip> links_;
};

class PluginChain {
 public:
  explicit PluginChain(const std::string& pluginPath);  // throws RuntimeError
  std::vector<host::FunctionInfo> Functions() const { return host_.Functions(); }
  IScriptEnvironment* Environment() { return host_.Environment(); }

  // Applies each call to the clip the previous one returned, `source` first. Script errors,
  // the host's and the plugin's (text verbatim), come back as RuntimeError naming the column;
  // so does any other failure of a call. `bands`: frames will be row bands of one picture.
  AppliedChain Apply(const std::vector<ScriptCall>& calls, const PClip& source, bool bands = false);

 private:
  host::ScriptHost host_;  // clips from Apply must be released before this goes
};

}  // namespace tinct::cli
