#include "cli/plugin_chain.h"

#include <unistd.h>

#include <cstdlib>

#include "cli/errors.h"

#ifndef TINCT_DEFAULT_PLUGIN
#define TINCT_DEFAULT_PLUGIN ""
#endif

namespace tinct::cli {

namespace {

bool Exists(const std::string& path) { return !path.empty() && access(path.c_str(), F_OK) == 0; }

std::string ExecutableDir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  std::string exe(buf, static_cast<size_t>(n));
  return exe.substr(0, exe.find_last_of('/'));
}

const char* TypeWord(char t) {
  switch (t) {
    case 'c': return "clip";
    case 'f': return "float";
    case 'i': return "int";
    case 's': return "string";
    case 'b': return "bool";
    default: return "any";
  }
}

}  // namespace

std::string FindPlugin(const std::string& option) {
  if (!option.empty()) return option;
  if (const char* env = std::getenv("TINCT_PLUGIN"); env && *env) return env;
  const std::string dir = ExecutableDir();
  for (const std::string& candidate : {dir + "/libtinct.so", dir + "/../lib/tinct/libtinct.so"})
    if (Exists(candidate)) return candidate;
  if (Exists(TINCT_DEFAULT_PLUGIN)) return TINCT_DEFAULT_PLUGIN;
  return dir + "/libtinct.so";  // not there: loading it gives the message
}

std::string DescribeFunction(const host::FunctionInfo& f) {
  std::string out = f.name + "(";
  bool first = true;
  const std::string& p = f.params;
  for (size_t i = 0; i < p.size();) {
    std::string name;
    if (p[i] == '[') {
      size_t close = p.find(']', i);
      if (close == std::string::npos) break;
      name = p.substr(i + 1, close - i - 1);
      i = close + 1;
    }
    if (i >= p.size()) break;
    const char* type = TypeWord(p[i++]);
    if (name.empty())
      out += (first ? "" : ", ") + std::string(type);
    else
      out += (first ? "[" : " [, ") + name + "=" + type + "]";
    first = false;
  }
  return out + ")";
}

PluginChain::PluginChain(const std::string& pluginPath) {
  try {
    host_.LoadPlugin(pluginPath);
  } catch (const host::LoadError& e) {
    throw RuntimeError(std::string("cannot load the plugin: ") + e.what());
  }
}

PClip PluginChain::Apply(const std::vector<ScriptCall>& calls, const PClip& source) {
  PClip clip = source;
  for (const ScriptCall& call : calls) {
    std::vector<AVSValue> positional{AVSValue(clip)};
    std::vector<host::NamedArg> named;
    for (const ScriptArg& a : call.args) {
      AVSValue v;
      switch (a.value.kind) {
        case ScriptValue::Kind::Int: v = AVSValue(a.value.i); break;
        case ScriptValue::Kind::Float: v = AVSValue(a.value.f); break;
        case ScriptValue::Kind::Bool: v = AVSValue(a.value.b); break;
        case ScriptValue::Kind::String: v = AVSValue(a.value.s.c_str()); break;
      }
      if (a.name.empty())
        positional.push_back(v);
      else
        named.push_back({a.name, v});
    }
    const std::string where = "script error at column " + std::to_string(call.column) + ": ";
    AVSValue result;
    try {
      result = host_.Invoke(call.name, positional, named);
    } catch (const host::ScriptError& e) {
      throw RuntimeError(where + e.what());
    }
    if (!result.IsClip() || !result.AsClip()) throw RuntimeError(where + call.name + " did not return a clip");
    clip = result.AsClip();
  }
  return clip;
}

}  // namespace tinct::cli
