// The same pixels give the same bytes through the genuine core as through the frame-server
// path: every colour, odd sizes, sizes that vary by frame, arguments by name and by position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calls.h"
#include "test_support.h"

namespace tinct::vstest {
namespace {

// Under the address sanitizer every colour is about bounds, which the numbers do not move.
bool SweptOverAllColours(const std::string& name) {
#if defined(__SANITIZE_ADDRESS__)
  return name == "tinctora_all_numbers" || name == "tinctessa_all_numbers" ||
         name == "tinctivo_all_numbers";
#else
  (void)name;
  return true;
#endif
}

void CheckCall(const CallCase& c, const SourceShape& shape, int threads) {
  Session s(threads);
  LoadTinct(s);
  VSNode* src = MakeSource(s.api, s.core, shape);
  Session::Result r = s.Invoke(c.function, src, c.args);
  s.api->freeNode(src);
  ASSERT_EQ(r.error, "");
  const FrameServerReference ref(c.function, shape, c.args);
  ExpectFramesMatch(s, r.node, shape, ref);
  s.api->freeNode(r.node);
  ExpectCleanShutdown(s);
}

class EveryColour : public ::testing::TestWithParam<CallCase> {};

// 2^24 colours as one 4096 x 4096 frame, or as 16 frames fetched at once on 2 threads.
TEST_P(EveryColour, OneFrame) {
  if (!SweptOverAllColours(GetParam().name))
    GTEST_SKIP() << "not swept under the address sanitizer";
  SourceShape shape;
  shape.width = 4096;
  shape.height = 4096;
  shape.pattern = SourceShape::kAllColours;
  CheckCall(GetParam(), shape, 1);
}

TEST_P(EveryColour, SixteenFrames) {
  if (!SweptOverAllColours(GetParam().name))
    GTEST_SKIP() << "not swept under the address sanitizer";
  SourceShape shape;
  shape.width = 4096;
  shape.height = 256;
  shape.frames = 16;
  shape.pattern = SourceShape::kAllColours;
  CheckCall(GetParam(), shape, 2);
}

INSTANTIATE_TEST_SUITE_P(Calls, EveryColour, ::testing::ValuesIn(Calls()),
                         [](const ::testing::TestParamInfo<CallCase>& i) {
                           return std::string(i.param.name);
                         });

// Widths that leave each plane's stride padded differently, single rows and columns.
TEST(OddSizes, MatchFrameServer) {
  const std::vector<std::pair<int, int>> sizes = {{1, 1},   {2, 3},   {7, 5},   {257, 67},
                                                  {641, 3}, {3, 641}, {4097, 2}};
  for (const CallCase& c : {Calls()[1], Calls()[7], Calls()[9]}) {
    for (const auto& [w, h] : sizes) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(w) + "x" + std::to_string(h));
      SourceShape shape;
      shape.width = w;
      shape.height = h;
      shape.frames = 2;
      shape.seed = static_cast<uint32_t>(w * 1000 + h);
      CheckCall(c, shape, 2);
    }
  }
}

// A clip of constant format whose size changes by frame (the clip itself says 0 x 0).
TEST(VariableSize, EachFrameAtItsOwnSize) {
  SourceShape shape;
  shape.width = 61;
  shape.height = 17;
  shape.frames = 5;
  shape.variableSize = true;
  for (const CallCase& c : {Calls()[2], Calls()[10]}) {
    SCOPED_TRACE(c.name);
    Session s(2);
    LoadTinct(s);
    VSNode* src = MakeSource(s.api, s.core, shape);
    Session::Result r = s.Invoke(c.function, src, c.args);
    s.api->freeNode(src);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(s.api->getVideoInfo(r.node)->width, 0);
    const FrameServerReference ref(c.function, shape, c.args);
    ExpectFramesMatch(s, r.node, shape, ref);
    s.api->freeNode(r.node);
    ExpectCleanShutdown(s);
  }
}

// The C interface takes arguments by name only; a script's positional arguments are matched
// to names in the order the function registered them. Matching them that way here must give
// what the frame server gives for the same values in the same positions.
TEST(Arguments, PositionalInRegisteredOrderMatchFrameServerPositions) {
  struct Positional {
    const char* function;
    std::vector<Arg> values;  // names are filled in from the registration
  };
  const std::vector<Positional> cases = {
      {"Tinctora", {F("", 20), F("", 1.2), F("", 5), F("", 1.1), D("", "lightness")}},
      {"Tinctora", {F("", 120), F("", 0.5)}},
      {"Tinctessa", {F("", -45), F("", 2), F("", -3), F("", 0.9)}},
      {"Tinctivo", {F("", 33), F("", 1.2), F("", -7), F("", 1.1)}},
  };
  SourceShape shape;
  shape.width = 123;
  shape.height = 45;
  shape.frames = 2;
  for (const Positional& p : cases) {
    SCOPED_TRACE(p.function);
    Session s(2);
    LoadTinct(s);
    const std::string signature =
        s.api->getPluginFunctionArguments(s.api->getPluginFunctionByName(p.function, s.Tinct()));
    std::vector<std::string> names;
    for (size_t at = 0; at < signature.size();) {
      const size_t end = signature.find(';', at);
      names.push_back(signature.substr(at, signature.find(':', at) - at));
      at = end + 1;
    }
    ASSERT_EQ(names.front(), "clip");
    std::vector<Arg> named = p.values;
    for (size_t i = 0; i < named.size(); ++i) named[i].name = names.at(i + 1);
    VSNode* src = MakeSource(s.api, s.core, shape);
    Session::Result r = s.Invoke(p.function, src, named);
    s.api->freeNode(src);
    ASSERT_EQ(r.error, "");
    const FrameServerReference ref(p.function, shape, p.values, /*positional=*/true);
    ExpectFramesMatch(s, r.node, shape, ref);
    s.api->freeNode(r.node);
    ExpectCleanShutdown(s);
  }
}

}  // namespace
}  // namespace tinct::vstest
