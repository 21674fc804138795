/*
 * Feeds script text to ParseScript and checks what comes back: the chain of calls with their
 * arguments and 1-based columns, or a ScriptSyntaxError for text that is refused. The tables share
 * one rule for numbers: plain digits make a 32-bit Int, a decimal point or an exponent makes a
 * 32-bit Float, and a value too large for its type is an error, not clamped. Accepted edge values
 * sit in one table and their refused neighbours in the last one, so a change to a limit has to be
 * made in both.
 */
#include "cli/script.h"

#include <gtest/gtest.h>

namespace tinct::cli {
namespace {

using Kind = ScriptValue::Kind;

TEST(Script, ChainOfCallsWithNamedAndPositionalArguments) {
  auto calls = ParseScript(
      "  Tinctivo(sat=0.5) .Tinctessa( 10 , -2.5e1, cont = +1.1 "
      ").Tinctora(brightness=\"Value\")\n");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].name, "Tinctivo");
  // Columns count from 1 and include leading blanks: two spaces put the name at 3, and its eight
  // letters and the parenthesis put the argument at 12.
  EXPECT_EQ(calls[0].column, 3);
  ASSERT_EQ(calls[0].args.size(), 1u);
  EXPECT_EQ(calls[0].args[0].name, "sat");
  EXPECT_EQ(calls[0].args[0].value.kind, Kind::Float);
  EXPECT_EQ(calls[0].args[0].value.f, 0.5f);
  EXPECT_EQ(calls[0].args[0].column, 12);

  const auto& b = calls[1].args;
  ASSERT_EQ(b.size(), 3u);
  // A positional argument is told from a named one by its empty name.
  EXPECT_EQ(b[0].name, "");
  EXPECT_EQ(b[0].value.kind, Kind::Int);
  EXPECT_EQ(b[0].value.i, 10);
  // The exponent makes this a Float although -2.5e1 is the whole number -25.
  EXPECT_EQ(b[1].value.kind, Kind::Float);
  EXPECT_EQ(b[1].value.f, -25.0f);
  EXPECT_EQ(b[2].name, "cont");
  EXPECT_EQ(b[2].value.f, 1.1f);  // narrowed to the host's 32-bit float

  ASSERT_EQ(calls[2].args.size(), 1u);
  EXPECT_EQ(calls[2].args[0].value.kind, Kind::String);
  EXPECT_EQ(calls[2].args[0].value.s, "Value");
}

TEST(Script, NumbersAtTheEdges) {
  struct Case {
    const char* text;
    Kind kind;
    double value;
  };
  // A tiny value such as 1e-60 underflows to zero and is accepted, unlike one that is too large.
  // The -0.0 row cannot tell the sign of the zero, since -0.0 == 0.0.
  const Case cases[] = {
      {"2147483647", Kind::Int, 2147483647.0},
      {"-2147483648", Kind::Int, -2147483648.0},
      {".25", Kind::Float, 0.25},
      {"-0.0", Kind::Float, 0.0},
      {"3e38", Kind::Float, 3e38f},
      {"1e-60", Kind::Float, 0.0},
      {"1E2", Kind::Float, 100.0},
      // Judged after rounding to float: the usual spelling of the largest float, and one
      // just above it that still rounds to it.
      {"3.4028235e38", Kind::Float, 3.4028234663852886e38},
      {"-3.4028235e38", Kind::Float, -3.4028234663852886e38},
      {"3.40282356e38", Kind::Float, 3.4028234663852886e38},
  };
  for (const Case& c : cases) {
    auto calls = ParseScript(std::string("F(") + c.text + ")");
    ASSERT_EQ(calls[0].args.size(), 1u) << c.text;
    const ScriptValue& v = calls[0].args[0].value;
    EXPECT_EQ(v.kind, c.kind) << c.text;
    // A double holds each 32-bit integer and float exactly, so one column of expected values
    // serves both kinds without a tolerance.
    EXPECT_EQ(c.kind == Kind::Int ? static_cast<double>(v.i) : static_cast<double>(v.f), c.value)
        << c.text;
  }
}

TEST(Script, CallsWithoutParenthesesAndBooleans) {
  auto calls = ParseScript("Tinctora.Tinctivo()");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[0].args.empty());
  // The missing parentheses take no space: eight letters and the dot put the second name at column
  // 10.
  EXPECT_EQ(calls[1].column, 10);
  calls = ParseScript("F(true, x=false)");
  EXPECT_EQ(calls[0].args[0].value.kind, Kind::Bool);
  EXPECT_TRUE(calls[0].args[0].value.b);
  EXPECT_FALSE(calls[0].args[1].value.b);
}

TEST(Script, ErrorsNameTheColumnAndWhatWasExpected) {
  struct Case {
    const char* text;
    int column;
    // A part of the message is enough, as the check is a substring search.
    const char* message;
  };
  // The column is where parsing could not go on, which may lie inside a token: in hue=-inf the
  // sign at 14 is taken and 'inf' at 15 is refused. An unclosed string is reported at its opening
  // quote, and a malformed or out-of-range number at its start. 3.4028236e38 lies past the
  // midpoint between the largest float and 2^128, so it rounds to infinity.
  const Case cases[] = {
      {"", 1, "expected a function call, found the end of the script"},
      {"   ", 4, "expected a function call"},
      {"Tinctora(hue=20", 16, "expected ',' or ')', found the end of the script"},
      {"Tinctora(hue=20 sat=2)", 17, "expected ',' or ')', found 'sat'"},
      {"Tinctora(hue=)", 14, "expected a number, a double-quoted string, true or false, found ')'"},
      {"Tinctora(hue=inf)", 14, "found 'inf'"},
      {"Tinctora(hue=nan)", 14, "found 'nan'"},
      {"Tinctora(hue=-inf)", 15, "expected a number, found 'inf'"},
      {"Tinctora(hue=1e39)", 14, "number 1e39 is not a finite 32-bit float"},
      {"Tinctora(hue=3.4028236e38)", 14, "number 3.4028236e38 is not a finite 32-bit float"},
      {"Tinct\xC3\xB6ra", 6, "found '\xC3\xB6'"},
      {"Tinctora(\x7F)", 10, "found '\\x7F'"},
      {"Tinctora(\xFF)", 10, "found '\\xFF'"},
      {"Tinctora(hue=1e999)", 14, "number 1e999 is not a finite 32-bit float"},
      {"Tinctora(hue=2147483648)", 14, "number 2147483648 is out of range for a 32-bit integer"},
      {"Tinctora(hue=1.2.3)", 14, "malformed number '1.2.3'"},
      {"Tinctora(hue=12abc)", 14, "malformed number '12abc'"},
      {"Tinctora(hue=0x10)", 14, "malformed number '0x10'"},
      {"Tinctora(hue=1.)", 16, "expected a digit after the decimal point"},
      {"Tinctora(hue=1e)", 16, "expected the digits of an exponent"},
      {"Tinctora(hue=--1)", 15, "expected a number"},
      {"Tinctora(brightness=\"value)", 21, "string not closed"},
      {"Tinctora(hue=1, 2)", 17, "expected a named argument (name=value) after a named one"},
      {"Tinctora(hue=1, hue=2)", 17, "argument 'hue' given twice"},
      {"Tinctora(hue)", 10,
       "expected a number, a double-quoted string, true or false, found 'hue'"},
      {"Tinctora().", 12, "expected a function name, found the end of the script"},
      {"Tinctora() x", 12, "expected '.' and a further call, or the end of the script, found 'x'"},
      {"9Tinctora()", 1, "expected a function name"},
      {"Tinctora(,)", 10, "expected a number"},
  };
  for (const Case& c : cases) {
    try {
      ParseScript(c.text);
      // Reached when nothing was thrown. The failure is not fatal, so the remaining rows still
      // run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ScriptSyntaxError& e) {
      EXPECT_EQ(e.column(), c.column) << c.text << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.text << ": " << e.what();
      // rfind with start position 0 can match at the very beginning alone, which makes this a
      // prefix test.
      EXPECT_EQ(std::string(e.what()).rfind("column " + std::to_string(c.column) + ": ", 0), 0u)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace tinct::cli
