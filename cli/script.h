// The script: a chain of calls in the frame server's call syntax,
//   Tinctivo(sat=0.5).Tinctessa(10, cont=1.1)
// each call applied to the clip the one before it returns.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tinct::cli {

struct ScriptValue {
  enum class Kind { Int, Float, String, Bool } kind = Kind::Int;
  bool b = false;
  int32_t i = 0;
  float f = 0.0f;  // the host's floats are 32-bit
  std::string s;
};

struct ScriptArg {
  std::string name;  // empty for a positional argument
  ScriptValue value;
  int column = 0;
};

struct ScriptCall {
  std::string name;
  int column = 0;  // 1-based column of the function name
  std::vector<ScriptArg> args;
};

// A syntax error; what() is "column N: expected X, found Y".
class ScriptSyntaxError : public std::runtime_error {
 public:
  ScriptSyntaxError(int column, const std::string& message);
  int column() const { return column_; }

 private:
  int column_;
};

// Throws ScriptSyntaxError for anything outside the grammar, for numbers that do not fit
// (32-bit integers, finite 32-bit floats) and for an empty script.
std::vector<ScriptCall> ParseScript(const std::string& text);

}  // namespace tinct::cli
