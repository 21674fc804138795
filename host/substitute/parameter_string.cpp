#include "host/substitute/parameter_string.h"

#include <cstring>

namespace tinct::host {
namespace {

bool IsTypeLetter(char c) { return c && std::strchr("cfisb", c) != nullptr; }

const char* TypeName(char type) {
  switch (type) {
    case 'c': return "a clip";
    case 'f': return "a float";
    case 'i': return "an int";
    case 's': return "a string";
    case 'b': return "a bool";
    case 'a': return "an array";
    default: return "nothing";
  }
}

bool Accepts(char type, const AVSValue& v) {
  switch (type) {
    case 'c': return v.IsClip() && v.AsClip();
    case 'f': return v.IsFloat();
    case 'i': return v.IsInt();
    case 's': return v.IsString() && v.AsString(nullptr) != nullptr;
    case 'b': return v.IsBool();
    default: return false;
  }
}

bool SameNameIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

std::string Describe(const Parameter& p, size_t index) {
  return p.optional() ? "argument \"" + p.name + "\"" : "argument " + std::to_string(index + 1);
}

}  // namespace

bool ParseParameterString(const std::string& text, std::vector<Parameter>* out, std::string* why) {
  out->clear();
  for (size_t i = 0; i < text.size();) {
    Parameter p{0, {}};
    if (text[i] == '[') {
      const size_t close = text.find(']', i);
      if (close == std::string::npos || close == i + 1) {
        *why = "unterminated or empty name at " + std::to_string(i);
        return false;
      }
      p.name = text.substr(i + 1, close - i - 1);
      i = close + 1;
    }
    if (i >= text.size() || !IsTypeLetter(text[i])) {
      *why = "expected a type letter (c, f, i, s, b) at " + std::to_string(i);
      return false;
    }
    p.type = text[i++];
    if (!p.optional() && !out->empty() && out->back().optional()) {
      *why = "a required parameter follows an optional one";
      return false;
    }
    out->push_back(std::move(p));
  }
  return true;
}

std::vector<AVSValue> BindArguments(const std::string& function, const std::vector<Parameter>& params,
                                    const std::vector<AVSValue>& positional,
                                    const std::vector<NamedArg>& named) {
  auto fail = [&](const std::string& what) { throw ScriptError(function + ": " + what); };
  if (positional.size() > params.size()) {
    fail("too many arguments (" + std::to_string(positional.size()) + " given, at most " +
         std::to_string(params.size()) + ")");
  }
  std::vector<AVSValue> slots(params.size());
  std::vector<bool> given(params.size(), false);
  for (size_t i = 0; i < positional.size(); ++i) {
    if (!positional[i].Defined()) continue;  // left out
    slots[i] = positional[i];
    given[i] = true;
  }
  for (const NamedArg& arg : named) {
    size_t i = 0;
    while (i < params.size() && !(params[i].optional() && SameNameIgnoringAsciiCase(params[i].name, arg.name))) ++i;
    if (i == params.size()) fail("unknown named argument \"" + arg.name + "\"");
    if (given[i]) fail("argument \"" + params[i].name + "\" given more than once");
    given[i] = true;
    slots[i] = arg.value;
  }
  for (size_t i = 0; i < params.size(); ++i) {
    const Parameter& p = params[i];
    if (!given[i] || !slots[i].Defined()) {
      if (!p.optional()) fail(std::string("missing ") + (p.type == 'c' ? "clip " : "") + Describe(p, i));
      slots[i] = AVSValue();
      continue;
    }
    if (!Accepts(p.type, slots[i])) {
      fail(Describe(p, i) + " must be " + TypeName(p.type) + ", not " +
           (slots[i].IsClip() && !slots[i].AsClip() ? "a null clip" : TypeName(slots[i].GetType())));
    }
  }
  return slots;
}

}  // namespace tinct::host
