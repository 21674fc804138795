/*
 * Turns a script call's positional and named arguments into one value per parameter, in two
 * passes. The first checks each argument alone and notes which parameter each name means; the
 * second fills the slots, then looks for doubled and missing parameters. A doubled or missing
 * argument is therefore reported only once each argument has passed its own check. Failures leave
 * through one throwing helper, so no partly filled result is returned.
 */
#include "host/substitute/bind_arguments.h"

#include "host/interface/ascii_case.h"

namespace tinct::host {
namespace {

const char* TypeName(char type) {
  switch (type) {
    case 'c':
      return "a clip";
    case 'f':
      return "a float";
    case 'i':
      return "an int";
    case 's':
      return "a string";
    case 'b':
      return "a bool";
    case 'a':
      return "an array";
    default:
      return "nothing";
  }
}

// A null clip or null string is refused although its type letter matches.
bool Accepts(char type, const AVSValue& v) {
  switch (type) {
    case 'c':
      return v.IsClip() && v.AsClip();
    case 'f':
      return v.IsFloat();
    case 'i':
      return v.IsInt();
    case 's':
      return v.IsString() && v.AsString(nullptr) != nullptr;
    case 'b':
      return v.IsBool();
    default:
      return false;
  }
}

// Required parameters are described by one-based position, so index 0 gives "argument 1".
std::string Describe(const Parameter& p, size_t index) {
  return p.optional() ? "argument \"" + p.name + "\"" : "argument " + std::to_string(index + 1);
}

// Required parameters are skipped, so they can be given by position only.
size_t ParameterNamed(const std::vector<Parameter>& params, const std::string& name) {
  for (size_t i = 0; i < params.size(); ++i)
    if (params[i].optional() && EqualsIgnoringAsciiCase(params[i].name, name)) return i;
  return BindFailure::kNone;
}

}  // namespace

std::vector<AVSValue> BindArguments(const std::string& function,
                                    const std::vector<Parameter>& params,
                                    const std::vector<AVSValue>& positional,
                                    const std::vector<NamedArg>& named) {
  // Must throw: the code after a call indexes params with values that were just rejected.
  auto fail = [&](const std::string& what, BindFailure::Kind kind, bool isNamed, size_t argument,
                  size_t parameter) {
    throw BindError(function + ": " + what, BindFailure{kind, isNamed, argument, parameter});
  };
  // A void value passes for each type here; if its parameter is required, the last loop reports
  // it.
  auto checkType = [&](const AVSValue& v, bool isNamed, size_t argument, size_t i) {
    if (!v.Defined() || Accepts(params[i].type, v)) return;
    fail(Describe(params[i], i) + " must be " + TypeName(params[i].type) + ", not " +
             (v.IsClip() && !v.AsClip() ? "a null clip" : TypeName(v.GetType())),
         BindFailure::Kind::kWrongType, isNamed, argument, i);
  };

  // Each argument on its own, in the order given.
  for (size_t i = 0; i < positional.size(); ++i) {
    // Also keeps params[i] in range below. With 2 parameters and 4 arguments, index 2 fails, after
    // 0 and 1 were checked.
    if (i == params.size()) {
      fail("too many arguments (" + std::to_string(positional.size()) + " given, at most " +
               std::to_string(params.size()) + ")",
           BindFailure::Kind::kTooMany, false, i, BindFailure::kNone);
    }
    checkType(positional[i], false, i, i);
  }
  std::vector<size_t> target(named.size());
  for (size_t j = 0; j < named.size(); ++j) {
    target[j] = ParameterNamed(params, named[j].name);
    if (target[j] == BindFailure::kNone) {
      fail("unknown named argument \"" + named[j].name + "\"", BindFailure::Kind::kUnknownName,
           true, j, BindFailure::kNone);
    }
    checkType(named[j].value, true, j, target[j]);
  }

  // Then the arguments together: each parameter given once, the required ones given.
  std::vector<AVSValue> slots(params.size());
  std::vector<bool> given(params.size(), false);
  for (size_t i = 0; i < positional.size(); ++i) {
    // given stays false, so a name may still fill this parameter.
    if (!positional[i].Defined()) continue;  // left out
    slots[i] = positional[i];
    given[i] = true;
  }
  for (size_t j = 0; j < named.size(); ++j) {
    const size_t i = target[j];
    if (given[i]) {
      fail("argument \"" + params[i].name + "\" given more than once",
           BindFailure::Kind::kGivenTwice, true, j, i);
    }
    // Set even for a void value, so repeating the name still fails.
    given[i] = true;
    slots[i] = named[j].value;
  }
  for (size_t i = 0; i < params.size(); ++i) {
    if (slots[i].Defined() || params[i].optional()) continue;
    fail(std::string("missing ") + (params[i].type == 'c' ? "clip " : "") + Describe(params[i], i),
         BindFailure::Kind::kMissing, false, BindFailure::kNone, i);
  }
  return slots;
}

}  // namespace tinct::host
