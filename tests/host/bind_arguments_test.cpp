// The binder says which argument failed and how, so that a caller can point at it.
#include "host/substitute/bind_arguments.h"

#include <gtest/gtest.h>

#include <string>

#include "host/substitute/source_clips.h"

namespace {

using namespace tinct::host;
using Kind = BindFailure::Kind;
constexpr size_t kNone = BindFailure::kNone;

// The expected failure reads kind, named, argument, parameter. The argument index counts from 0
// within the positional or the named list, as the flag tells, and the parameter index counts from
// 0 in the parameter string.
struct Case {
  const char* what;
  std::vector<AVSValue> positional;
  std::vector<NamedArg> named;
  BindFailure expected;
};

// Comparing words instead of enum values makes a failed expectation readable.
std::string KindName(Kind k) {
  switch (k) {
    case Kind::kTooMany:
      return "too many";
    case Kind::kUnknownName:
      return "unknown name";
    case Kind::kWrongType:
      return "wrong type";
    case Kind::kGivenTwice:
      return "given twice";
    case Kind::kMissing:
      return "missing";
  }
  return "?";
}

TEST(BindArguments, ReportsTheFailingArgumentAndParameter) {
  std::vector<Parameter> params;
  std::string why;
  // Parameters by index: 0 the clip, 1 an unnamed float, 2 x, 3 n, 4 text. The first two have no
  // name in brackets and are required.
  ASSERT_TRUE(ParseParameterString("cf[x]f[n]i[text]s", &params, &why)) << why;
  const PClip clip = MakeMemoryClip(MakeVideoInfo(4, 2, CS_BGR32, 1));
  // Six positional values for five parameters fail at argument 5, which has no parameter, hence
  // kNone. Names ignore letter case: "N" finds n, parameter 3, and 1.5 is no int. The last rows
  // fix the order of checks: each argument on its own, then duplicates, then missing ones. So a
  // bad text at index 2 is reported before the repeated X at index 1.
  const Case cases[] = {
      {"too many positional", {clip, 1, 2, 3, "a", 5}, {}, {Kind::kTooMany, false, 5, kNone}},
      {"positional of the wrong type", {clip, "1"}, {}, {Kind::kWrongType, false, 1, 1}},
      {"clip of the wrong type", {3, 1}, {}, {Kind::kWrongType, false, 0, 0}},
      {"unknown name", {clip, 1}, {{"x", 1}, {"y", 1}}, {Kind::kUnknownName, true, 1, kNone}},
      {"named of the wrong type",
       {clip, 1},
       {{"x", 1}, {"N", 1.5}},
       {Kind::kWrongType, true, 1, 3}},
      {"named after its position", {clip, 1, 2}, {{"X", 3}}, {Kind::kGivenTwice, true, 0, 2}},
      {"two names for one", {clip, 1}, {{"x", 3}, {"X", 4}}, {Kind::kGivenTwice, true, 1, 2}},
      {"missing", {clip}, {}, {Kind::kMissing, false, kNone, 1}},
      {"left out is missing", {clip, AVSValue()}, {}, {Kind::kMissing, false, kNone, 1}},
      // The first argument that is wrong on its own wins, in the order given.
      {"wrong type before too many",
       {clip, "1", 2, 3, "a", 5},
       {},
       {Kind::kWrongType, false, 1, 1}},
      {"positional before named", {clip, "1"}, {{"y", 1}}, {Kind::kWrongType, false, 1, 1}},
      {"named in order", {clip, 1}, {{"n", 1.5}, {"y", 1}}, {Kind::kWrongType, true, 0, 3}},
      {"on its own before given twice",
       {clip, 1},
       {{"x", 1}, {"X", 2}, {"text", 1}},
       {Kind::kWrongType, true, 2, 4}},
      {"given twice before missing",
       {AVSValue(), 1},
       {{"x", 1}, {"x", 2}},
       {Kind::kGivenTwice, true, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      BindArguments("F", params, c.positional, c.named);
      // Reached only when nothing was thrown; without it a case that binds by mistake would pass
      // unnoticed.
      ADD_FAILURE() << "bound";
    } catch (const BindError& e) {
      const BindFailure& f = e.failure();
      EXPECT_EQ(KindName(f.kind), KindName(c.expected.kind)) << e.what();
      EXPECT_EQ(f.named, c.expected.named) << e.what();
      EXPECT_EQ(f.argument, c.expected.argument) << e.what();
      EXPECT_EQ(f.parameter, c.expected.parameter) << e.what();
    }
  }
}

}  // namespace
