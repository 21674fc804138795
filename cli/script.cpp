/*
 * Parses the script by recursive descent, with one cursor moving over the text: Chain reads calls,
 * Call its arguments, Argument an optional name and a value. A method starts with the cursor on
 * its first character and leaves it past what it read, and the caller skips the spaces between.
 * The first error throws with its column, so no partial result gets out. Only the form is judged
 * here: whether a function exists or takes such arguments is not checked.
 */
#include "cli/script.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "cli/printable.h"

namespace tinct::cli {

ScriptSyntaxError::ScriptSyntaxError(int column, const std::string& message)
    : std::runtime_error("column " + std::to_string(column) + ": " + message), column_(column) {}

namespace {

// The cast matters: a negative char passed to isalpha is undefined behaviour, and UTF-8 bytes are
// negative where char is signed.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class Parser {
 public:
  explicit Parser(const std::string& text) : t_(text) {}

  // A trailing dot, as in "A().", fails inside Call, which then finds no function name.
  std::vector<ScriptCall> Chain() {
    std::vector<ScriptCall> calls;
    SkipSpace();
    if (AtEnd()) Fail("expected a function call");
    calls.push_back(Call());
    SkipSpace();
    while (Peek() == '.') {
      ++p_;
      SkipSpace();
      calls.push_back(Call());
      SkipSpace();
    }
    if (!AtEnd()) Fail("expected '.' and a further call, or the end of the script");
    return calls;
  }

 private:
  bool AtEnd() const { return p_ >= t_.size(); }
  // The '\0' at the end matches none of the characters tested for, so callers can look ahead
  // without a bounds check.
  char Peek() const { return AtEnd() ? '\0' : t_[p_]; }
  // Counts bytes, not characters: a two-byte UTF-8 letter earlier in the script moves later
  // columns by two.
  int Column() const { return static_cast<int>(p_) + 1; }
  void SkipSpace() {
    while (!AtEnd() && std::isspace(static_cast<unsigned char>(t_[p_]))) ++p_;
  }

  // Quotes what stands at the cursor: one whole UTF-8 character, or a run of word characters and
  // dots up to 20 bytes. At "foo.bar(1)" it gives 'foo.bar'.
  std::string Found() const {
    if (AtEnd()) return "the end of the script";
    size_t end = p_ + Utf8Length(t_, p_);
    if (IsIdentChar(t_[p_]) || t_[p_] == '.')
      while (end < t_.size() && end - p_ < 20 && (IsIdentChar(t_[end]) || t_[end] == '.')) ++end;
    return "'" + Printable(t_.substr(p_, end - p_)) + "'";
  }

  // Both the column and the quoted text come from the cursor, so it must be on the offending text
  // before this is called.
  [[noreturn]] void Fail(const std::string& expected) const {
    throw ScriptSyntaxError(Column(), expected + ", found " + Found());
  }

  std::string Identifier() {
    size_t start = p_;
    while (!AtEnd() && IsIdentChar(t_[p_])) ++p_;
    return t_.substr(start, p_ - start);
  }

  ScriptCall Call() {
    ScriptCall call;
    call.column = Column();
    if (!IsIdentStart(Peek())) Fail("expected a function name");
    call.name = Identifier();
    SkipSpace();
    if (Peek() != '(') return call;  // a call without arguments may omit the parentheses
    ++p_;
    SkipSpace();
    if (Peek() == ')') {
      ++p_;
      return call;
    }
    for (;;) {
      // Argument sees the ones already read, to check order and duplicates. After a comma another
      // argument is required, so "f(1,)" fails there at the ')'.
      call.args.push_back(Argument(call.args));
      SkipSpace();
      if (Peek() == ',') {
        ++p_;
        SkipSpace();
        continue;
      }
      if (Peek() == ')') {
        ++p_;
        return call;
      }
      Fail("expected ',' or ')'");
    }
  }

  ScriptArg Argument(const std::vector<ScriptArg>& before) {
    ScriptArg arg;
    arg.column = Column();
    if (IsIdentStart(Peek())) {
      size_t start = p_;
      std::string name = Identifier();
      SkipSpace();
      // Only a following '=' makes the word a name. Otherwise the cursor goes back to the word,
      // for Value to read it or for the error to point at it.
      if (Peek() != '=') {
        p_ = start;
        if (name == "true" || name == "false") {
          // Looking at the last argument is enough: once one is named, no positional one gets past
          // this test, so "f(a=1, true)" is refused.
          if (!before.empty() && !before.back().name.empty())
            Fail("expected a named argument (name=value) after a named one");
          arg.value = Value();
          return arg;
        }
        Fail("expected a number, a double-quoted string, true or false");
      }
      ++p_;
      SkipSpace();
      arg.name = name;
      // Names are compared exactly, so "sat" and "Sat" count as different arguments.
      for (const ScriptArg& b : before)
        if (b.name == name)
          throw ScriptSyntaxError(arg.column, "argument '" + name + "' given twice");
    } else if (!before.empty() && !before.back().name.empty()) {
      Fail("expected a named argument (name=value) after a named one");
    }
    arg.value = Value();
    return arg;
  }

  ScriptValue Value() {
    if (Peek() == '"') return String();
    char c = Peek();
    if (IsDigit(c) || c == '.' || c == '-' || c == '+') return Number();
    if (IsIdentStart(c)) {
      size_t start = p_;
      std::string word = Identifier();
      if (word == "true" || word == "false") {
        ScriptValue v;
        v.kind = ScriptValue::Kind::Bool;
        v.b = word == "true";
        return v;
      }
      p_ = start;
    }
    Fail("expected a number, a double-quoted string, true or false");
  }

  ScriptValue String() {
    // Kept so that an unclosed string is reported at its opening quote, not at the end of the
    // script. There are no escapes: a backslash is an ordinary character and the next quote ends
    // the string.
    int column = Column();
    size_t start = ++p_;
    while (!AtEnd() && t_[p_] != '"') ++p_;
    if (AtEnd())
      throw ScriptSyntaxError(column,
                              "string not closed: expected '\"' before the end of the script");
    ScriptValue v;
    v.kind = ScriptValue::Kind::String;
    v.s = t_.substr(start, p_ - start);
    ++p_;
    return v;
  }

  // [+-] digits [. digits] [e [+-] digits], or [+-] . digits [exponent]; nothing else
  // (no inf, nan, hex, or digits running into letters).
  ScriptValue Number() {
    int column = Column();
    size_t start = p_;
    if (Peek() == '-' || Peek() == '+') ++p_;
    size_t intDigits = 0, fracDigits = 0;
    while (IsDigit(Peek())) ++p_, ++intDigits;
    bool isFloat = false;
    if (Peek() == '.' && p_ + 1 < t_.size() && IsDigit(t_[p_ + 1])) {
      isFloat = true;
      ++p_;
      while (IsDigit(Peek())) ++p_, ++fracDigits;
    } else if (Peek() == '.') {
      ++p_;
      Fail("expected a digit after the decimal point");
    }
    if (intDigits == 0 && fracDigits == 0) Fail("expected a number");
    if (Peek() == 'e' || Peek() == 'E') {
      isFloat = true;
      ++p_;
      if (Peek() == '-' || Peek() == '+') ++p_;
      if (!IsDigit(Peek())) Fail("expected the digits of an exponent");
      while (IsDigit(Peek())) ++p_;
    }
    // Takes in the rest of the run so that the message shows all of it: "1.2.3" stops being a
    // number at the second dot but is reported whole.
    if (IsIdentChar(Peek()) || Peek() == '.') {
      while (IsIdentChar(Peek()) || Peek() == '.' || Peek() == '+' || Peek() == '-') ++p_;
      throw ScriptSyntaxError(column, "malformed number '" + t_.substr(start, p_ - start) + "'");
    }

    std::string literal = t_.substr(start, p_ - start);
    const char* first = literal.c_str();
    // from_chars does not accept a leading plus sign.
    if (*first == '+') ++first;
    const char* last = literal.c_str() + literal.size();
    ScriptValue v;
    // A decimal point or an exponent makes a float, whatever the value: "10" is an Int, "1e1" a
    // Float.
    if (!isFloat) {
      int64_t value = 0;
      // Read as 64 bits so that 2147483648 parses and then fails the comparison with the 32-bit
      // maximum. A literal too long even for 64 bits is caught by r.ec.
      auto r = std::from_chars(first, last, value);
      if (r.ec != std::errc() || r.ptr != last || value < std::numeric_limits<int32_t>::min() ||
          value > std::numeric_limits<int32_t>::max())
        throw ScriptSyntaxError(column,
                                "number " + literal + " is out of range for a 32-bit integer");
      v.kind = ScriptValue::Kind::Int;
      v.i = static_cast<int32_t>(value);
      return v;
    }
    // strtof in the "C" locale tinct runs in, so the range is judged after rounding to float
    // (3.4028235e38 is the largest float); the literal is already known to be well formed.
    char* end = nullptr;
    const float value = std::strtof(first, &end);
    if (end != last || !std::isfinite(value))
      throw ScriptSyntaxError(column, "number " + literal + " is not a finite 32-bit float");
    v.kind = ScriptValue::Kind::Float;
    v.f = value;  // values below the float range become 0
    return v;
  }

  // A reference, so the text must outlive the parser. ParseScript uses the parser within one
  // expression, and the calls returned hold their own copies.
  const std::string& t_;
  size_t p_ = 0;
};

}  // namespace

std::vector<ScriptCall> ParseScript(const std::string& text) { return Parser(text).Chain(); }

}  // namespace tinct::cli
