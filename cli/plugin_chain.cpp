#include "cli/plugin_chain.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <exception>
#include <new>

#include "cli/checked_clip.h"
#include "cli/errors.h"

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
  for (const std::string& candidate : {dir + "/libtinct.so", dir + "/" TINCT_INSTALLED_PLUGIN_DIR "/libtinct.so"})
    if (Exists(candidate)) return candidate;
  if (Exists(TINCT_DEFAULT_PLUGIN)) return TINCT_DEFAULT_PLUGIN;
  return dir + "/libtinct.so";  // not there: loading it gives the message
}

std::vector<DeclaredParam> ParseParams(const std::string& p) {
  std::vector<DeclaredParam> out;
  for (size_t i = 0; i < p.size();) {
    DeclaredParam param{0, {}};
    if (p[i] == '[') {
      size_t close = p.find(']', i);
      if (close == std::string::npos) break;
      param.name = p.substr(i + 1, close - i - 1);
      i = close + 1;
    }
    if (i >= p.size()) break;
    param.type = p[i++];
    out.push_back(param);
  }
  return out;
}

std::string DescribeFunction(const host::FunctionInfo& f) {
  std::string out = f.name + "(";
  bool first = true;
  for (const DeclaredParam& p : ParseParams(f.params)) {
    if (p.name.empty())
      out += (first ? "" : ", ") + std::string(TypeWord(p.type));
    else
      out += (first ? "[" : " [, ") + p.name + "=" + TypeWord(p.type) + "]";
    first = false;
  }
  return out + ")";
}

namespace {

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool Fits(char type, ScriptValue::Kind kind) {
  switch (type) {
    case 'f': return kind == ScriptValue::Kind::Float || kind == ScriptValue::Kind::Int;
    case 'i': return kind == ScriptValue::Kind::Int;
    case 's': return kind == ScriptValue::Kind::String;
    case 'b': return kind == ScriptValue::Kind::Bool;
    default: return false;
  }
}

const char* KindWord(ScriptValue::Kind k) {
  switch (k) {
    case ScriptValue::Kind::Int: return "an integer";
    case ScriptValue::Kind::Float: return "a float";
    case ScriptValue::Kind::String: return "a string";
    default: return "a bool";
  }
}

// Checks names and types against the registration first, so that the message can point at
// the argument itself; the host's binding has the last word. Returns the function's registered name.
std::string CheckArguments(const ScriptCall& call, const std::vector<host::FunctionInfo>& functions) {
  const host::FunctionInfo* f = nullptr;
  for (const host::FunctionInfo& candidate : functions)
    if (SameName(candidate.name, call.name)) f = &candidate;
  if (!f) {
    std::string known;
    for (const host::FunctionInfo& candidate : functions) known += (known.empty() ? "" : ", ") + candidate.name;
    throw RuntimeError("script error at column " + std::to_string(call.column) + ": unknown function \"" +
                       call.name + "\" (the plugin has " + known + ")");
  }
  const std::vector<DeclaredParam> params = ParseParams(f->params);
  size_t position = 1;  // 0 is the clip from before
  for (const ScriptArg& a : call.args) {
    const std::string where = "script error at column " + std::to_string(a.column) + ": ";
    const DeclaredParam* p = nullptr;
    if (a.name.empty()) {
      if (position >= params.size())
        throw RuntimeError(where + f->name + " takes at most " + std::to_string(params.size() - 1) +
                           " argument" + (params.size() == 2 ? "" : "s") + " after the clip");
      p = &params[position++];
    } else {
      for (const DeclaredParam& q : params)
        if (!q.name.empty() && SameName(q.name, a.name)) p = &q;
      if (!p) {
        std::string names;
        for (const DeclaredParam& q : params)
          if (!q.name.empty()) names += (names.empty() ? "" : ", ") + q.name;
        throw RuntimeError(where + f->name + " has no argument \"" + a.name + "\" (expected one of " + names + ")");
      }
    }
    if (!Fits(p->type, a.value.kind))
      throw RuntimeError(where + "expected " + (p->type == 'i' ? "an integer" : p->type == 'f' ? "a number" : p->type == 's' ? "a string" : p->type == 'b' ? "true or false" : "a clip") +
                         (p->name.empty() ? "" : " for " + p->name) + ", found " + KindWord(a.value.kind));
  }
  return f->name;
}

}  // namespace

PluginChain::PluginChain(const std::string& pluginPath) {
  // tinct runs frames on its own threads: the plugin's filters must not split them again.
  setenv("TINCT_HOST_FRAME_THREADS", "1", 1);
  try {
    host_.LoadPlugin(pluginPath);
  } catch (const host::LoadError& e) {
    throw RuntimeError(std::string("cannot load the plugin: ") + e.what());
  }
}

AppliedChain::AppliedChain(const PClip& source, size_t calls) {
  links_.reserve(calls + 1);
  links_.push_back(source);
}

AppliedChain& AppliedChain::operator=(AppliedChain&& o) noexcept {
  if (this != &o) {
    Release();
    links_ = std::move(o.links_);
  }
  return *this;
}

void AppliedChain::Release() noexcept {
  while (!links_.empty()) links_.pop_back();
}

AppliedChain PluginChain::Apply(const std::vector<ScriptCall>& calls, const PClip& source, bool bands) {
  AppliedChain chain;
  try {
    chain = AppliedChain(source, calls.size());
  } catch (const std::bad_alloc&) {
    throw RuntimeError("not enough memory for a chain of " + std::to_string(calls.size()) + " calls");
  }
  const std::vector<host::FunctionInfo> functions = host_.Functions();
  for (const ScriptCall& call : calls) {
    const std::string name = CheckArguments(call, functions);
    std::vector<AVSValue> positional{AVSValue(chain.Result())};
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
    try {
      const AVSValue result = host_.Invoke(call.name, positional, named);
      if (!result.IsClip() || !result.AsClip()) throw RuntimeError(where + name + " did not return a clip");
      chain.Add(CheckedCall(result.AsClip(), name, call.column, bands));
    } catch (const RuntimeError&) {
      throw;
    } catch (const host::ScriptError& e) {
      throw RuntimeError(where + e.what());
    } catch (const std::bad_alloc&) {
      throw RuntimeError(where + name + ": not enough memory");
    } catch (const std::exception& e) {
      throw RuntimeError(where + name + " failed: " + e.what());
    } catch (...) {
      throw RuntimeError(where + name + " failed with an exception that is not a std::exception");
    }
  }
  return chain;
}

}  // namespace tinct::cli
