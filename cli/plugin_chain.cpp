#include "cli/plugin_chain.h"

#include <exception>
#include <new>

#include "cli/checked_clip.h"
#include "cli/errors.h"
#include "core/fast_path/simd_level.h"
#include "host/substitute/bind_arguments.h"

namespace tinct::cli {

namespace {

const char* TypeWord(char t) {
  switch (t) {
    case 'c':
      return "clip";
    case 'f':
      return "float";
    case 'i':
      return "int";
    case 's':
      return "string";
    case 'b':
      return "bool";
    default:
      return "any";
  }
}

}  // namespace

std::string DescribeFunction(const host::FunctionInfo& f) {
  std::string out = f.name + "(";
  bool first = true;
  for (const host::Parameter& p : f.parameters) {
    // A parameter without a name is shown bare, as one that must be given; a named one goes in
    // brackets with its comma inside, so the text still reads correctly with that part left out.
    if (p.name.empty())
      out += (first ? "" : ", ") + std::string(TypeWord(p.type));
    else
      out += (first ? "[" : " [, ") + p.name + "=" + TypeWord(p.type) + "]";
    first = false;
  }
  return out + ")";
}

namespace {

const char* KindWord(ScriptValue::Kind k) {
  switch (k) {
    case ScriptValue::Kind::Int:
      return "an integer";
    case ScriptValue::Kind::Float:
      return "a float";
    case ScriptValue::Kind::String:
      return "a string";
    default:
      return "a bool";
  }
}

// The function a call names, as registered.
host::FunctionInfo FindFunction(const host::ScriptHost& host, const ScriptCall& call) {
  host::FunctionInfo f;
  if (host.Find(call.name, &f)) return f;
  std::string known;
  for (const host::FunctionInfo& candidate : host.Functions())
    known += (known.empty() ? "" : ", ") + candidate.name;
  // The lookup failed, so the message lists the registered names for the user to compare with.
  throw RuntimeError("script error at column " + std::to_string(call.column) +
                     ": unknown function \"" + call.name + "\" (the plugin has " + known + ")");
}

// The script's argument a binding failure is about: the host counts positional arguments from
// the clip before (0), and a call's named arguments follow its positional ones (script.h). Null
// for the clip, and for failures about the call as a whole (given twice, missing), which keep
// the host's words.
const ScriptArg* FailedArgument(const ScriptCall& call, const host::BindFailure& failure) {
  using Kind = host::BindFailure::Kind;
  if (failure.kind != Kind::kTooMany && failure.kind != Kind::kUnknownName &&
      failure.kind != Kind::kWrongType)
    return nullptr;
  if (!failure.named && failure.argument == 0) return nullptr;
  size_t positional = 0;
  while (positional < call.args.size() && call.args[positional].name.empty()) ++positional;
  // With f(1, 2, hue=3), positional is 2: the host's positional argument 2 is args[1], as the clip
  // took number 0, and its named argument 0 is args[2].
  const size_t index = failure.named ? positional + failure.argument : failure.argument - 1;
  // An index outside the call yields null, and Apply then falls back to the host's text.
  return index < call.args.size() ? &call.args[index] : nullptr;
}

const char* ExpectedWord(char type) {
  switch (type) {
    case 'i':
      return "an integer";
    case 'f':
      return "a number";
    case 's':
      return "a string";
    case 'b':
      return "true or false";
    default:
      return "a clip";
  }
}

// What tinct says about an argument the binding failed on, at that argument's column.
std::string ArgumentMessage(const host::FunctionInfo& f, const host::BindFailure& failure,
                            const ScriptArg& a) {
  const std::string where = "script error at column " + std::to_string(a.column) + ": ";
  const std::vector<host::Parameter>& params = f.parameters;
  switch (failure.kind) {
    case host::BindFailure::Kind::kTooMany:
      // The clip counts among the parameters but not among what the user writes: four parameters
      // give "at most 3 arguments", two give "1 argument".
      return where + f.name + " takes at most " + std::to_string(params.size() - 1) + " argument" +
             (params.size() == 2 ? "" : "s") + " after the clip";
    case host::BindFailure::Kind::kUnknownName: {
      std::string names;
      for (const host::Parameter& q : params)
        if (q.optional()) names += (names.empty() ? "" : ", ") + q.name;
      return where + f.name + " has no argument \"" + a.name + "\" (expected one of " + names + ")";
    }
    // FailedArgument lets three kinds through, so what remains here is a wrong type.
    default: {
      const host::Parameter& p = params[failure.parameter];
      return where + "expected " + ExpectedWord(p.type) + (p.name.empty() ? "" : " for " + p.name) +
             ", found " + KindWord(a.value.kind);
    }
  }
}

}  // namespace

PluginChain::PluginChain(const std::string& pluginPath) {
  // tinct runs frames on its own threads: the plugin's filters must not split them again.
  setenv("TINCT_HOST_FRAME_THREADS", "1", 1);
  try {
    host_.LoadPlugin(pluginPath);
  } catch (const host::LoadError& e) {
    // The host's "cannot load plugin "PATH": why" reads as tinct's own sentence.
    const std::string what = e.what(), host = "cannot load plugin ";
    throw RuntimeError(what.rfind(host, 0) == 0
                           ? "cannot load the plugin " + what.substr(host.size())
                           : "cannot load the plugin: " + what);
  }
}

AppliedChain::AppliedChain(const PClip& source, size_t calls) {
  // Room for the source and one clip per call is taken at once, so Add does not reallocate and a
  // refusal surfaces here, where Apply can report the chain's length.
  links_.reserve(calls + 1);
  links_.push_back(source);
}

AppliedChain& AppliedChain::operator=(AppliedChain&& o) noexcept {
  if (this != &o) {
    // The old clips go through Release, because the vector's own move assignment would not promise
    // to destroy them last to first. Without the self-check above, this would empty the chain
    // being assigned.
    Release();
    links_ = std::move(o.links_);
  }
  return *this;
}

// Popping from the back fixes the order, which clear() would not. Dropping the source first would
// free nothing, since later clips still hold it, and the final clip would then take the rest down
// with it.
void AppliedChain::Release() noexcept {
  while (!links_.empty()) links_.pop_back();
}

AppliedChain PluginChain::Apply(const std::vector<ScriptCall>& calls, const PClip& source,
                                bool bands) {
  AppliedChain chain;
  try {
    chain = AppliedChain(source, calls.size());
  } catch (const std::bad_alloc&) {
    throw RuntimeError("not enough memory for a chain of " + std::to_string(calls.size()) +
                       " calls");
  }
  for (const ScriptCall& call : calls) {
    const host::FunctionInfo f = FindFunction(host_, call);
    const std::string& name = f.name;
    std::vector<AVSValue> positional{AVSValue(chain.Result())};
    std::vector<host::NamedArg> named;
    for (const ScriptArg& a : call.args) {
      AVSValue v;
      switch (a.value.kind) {
        case ScriptValue::Kind::Int:
          v = AVSValue(a.value.i);
          break;
        case ScriptValue::Kind::Float:
          v = AVSValue(a.value.f);
          break;
        case ScriptValue::Kind::Bool:
          v = AVSValue(a.value.b);
          break;
        case ScriptValue::Kind::String:
          v = AVSValue(a.value.s.c_str());
          break;
      }
      if (a.name.empty())
        positional.push_back(v);
      else
        named.push_back({a.name, v});
    }
    const std::string where = "script error at column " + std::to_string(call.column) + ": ";
    try {
      const AVSValue result = host_.Invoke(call.name, positional, named);
      if (!result.IsClip() || !result.AsClip())
        throw RuntimeError(where + name + " did not return a clip");
      chain.Add(CheckedCall(result.AsClip(), name, call.column, bands));
    } catch (const RuntimeError&) {
      throw;
    } catch (const host::BindError& e) {
      const ScriptArg* a = FailedArgument(call, e.failure());
      throw RuntimeError(a ? ArgumentMessage(f, e.failure(), *a) : where + e.what());
    } catch (const host::ScriptError& e) {
      // The plugin refusing TINCT_SIMD: the command's environment is wrong, not the script.
      if (IsUnknownSimdMessage(e.what())) throw UsageError(e.what());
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
