// A small plugin for testing the host on its own: it reports how the host bound its arguments,
// raises script errors on request, and returns its clip. Built three ways: PROBE_NO_ENTRY leaves
// the entry point out, PROBE_BAD_PARAMS registers a malformed parameter string.
#include <cstdio>
#include <string>

#include "host/interface/host_interface.h"

#ifndef PROBE_NO_ENTRY
namespace {

std::string DescribeValue(const AVSValue& v) {
  char buf[64];
  switch (v.GetType()) {
    case 'c':
      return "c";
    case 'i':
      std::snprintf(buf, sizeof buf, "i:%d", v.AsInt(0));
      return buf;
    case 'f':
      std::snprintf(buf, sizeof buf, "f:%.17g", v.AsFloat(0.0f));
      return buf;
    case 's':
      return std::string("s:") + v.AsString("");
    case 'b':
      return v.AsBool(false) ? "b:true" : "b:false";
    case 'v':
      return "v";
    default:
      return std::string(1, v.GetType());
  }
}

// "<slot> <slot> ... | past:<type of args[size]>"
AVSValue Probe(const AVSValue& args, void*, IScriptEnvironment* env) {
  std::string out;
  for (int i = 0; i < args.ArraySize(); ++i) out += DescribeValue(args[i]) + " ";
  out += "| past:";
  out += args[args.ArraySize()].GetType();
  return AVSValue(env->SaveString(out.c_str()));
}

// Raises a formatted script error from a frame that owns nothing.
AVSValue Fail(const AVSValue& args, void*, IScriptEnvironment* env) {
  env->ThrowError("Fail: code %d, \"%s\"", args[1].AsInt(7), "quoted");
  return AVSValue();
}

AVSValue Echo(const AVSValue& args, void*, IScriptEnvironment*) { return args[0]; }

}  // namespace

#ifdef _WIN32
#define PROBE_EXPORT
#define PROBE_ENTRY AvisynthPluginInit2
#else
#define PROBE_EXPORT __attribute__((visibility("default")))
#define PROBE_ENTRY tinct_substitute_host_init
#endif
extern "C" PROBE_EXPORT const char* AVSC_CC PROBE_ENTRY(IScriptEnvironment* env) {
  env->AddFunction("Probe", "cf[x]f[n]i[text]s[flag]b", AsApplyFunc<Probe>, nullptr);
  env->AddFunction("Fail", "c[code]i", AsApplyFunc<Fail>, nullptr);
  env->AddFunction("Echo", "c", AsApplyFunc<Echo>, nullptr);
#ifdef PROBE_BAD_PARAMS
  env->AddFunction("Broken", "c[x", AsApplyFunc<Echo>, nullptr);
#endif
  return nullptr;
}
#else
extern "C" int NotAnEntryPoint() { return 0; }
#endif
