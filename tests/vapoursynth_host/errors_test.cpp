// Creation errors come back as the output map's error, with the frame-server texts after the
// function's name. After any error the source is released: the core, freed, reports nothing
// left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace tinct::vstest {
namespace {

// Formats refused, and what their messages tell, are remedies_test.cpp's.
constexpr const char* kYuvRefused =
    "Tinctora: Tinctora requires RGB input; the clip is YUV420P8: convert it with "
    "core.resize.Bicubic(clip, format=vs.RGB24, matrix_in_s=\"170m\") (frame 0 carries no "
    "_Matrix, so BT.601 is assumed, as usual at 34 x 10; name the clip's own matrix if it "
    "differs)";
const std::string kInvalid =
    "Tinctora: invalid \"brightness\" parameter (must be brightness=\"value\", or \"lightness\")";

struct ErrorCase {
  const char* name;
  const char* function;
  int format;  // a preset for std.BlankClip; -1: no clip at all
  std::vector<Arg> args;
  std::string expected;
};

std::ostream& operator<<(std::ostream& os, const ErrorCase& c) { return os << c.name; }

const std::vector<ErrorCase>& Cases() {
  static const std::vector<ErrorCase> cases = {
      // The format is checked before the keyword.
      {"yuv_and_bad_keyword", "Tinctora", pfYUV420P8, {D("brightness", "bright")}, kYuvRefused},
      {"empty_keyword", "Tinctora", pfRGB24, {D("brightness", "")}, kInvalid},
      {"parameter_name_as_keyword", "Tinctora", pfRGB24, {D("brightness", "bright")}, kInvalid},
      {"keyword_with_more", "Tinctora", pfRGB24, {D("brightness", "values")}, kInvalid},
      {"keyword_cut_short", "Tinctora", pfRGB24, {D("brightness", "lightnes")}, kInvalid},
      {"keyword_with_nul",
       "Tinctora",
       pfRGB24,
       {D("brightness", std::string("value\0x", 7))},
       kInvalid},
      // The core's own checks, before the plugin is called: pinned as the core words them.
      {"brightness_not_taken_by_tinctessa",
       "Tinctessa",
       pfRGB24,
       {D("brightness", "value")},
       "Tinctessa: no argument(s) named brightness"},
      {"integer_for_float",
       "Tinctora",
       pfRGB24,
       {I("hue", 20)},
       "Tinctora: argument hue is not of the correct type"},
      {"text_for_float",
       "Tinctivo",
       pfRGB24,
       {D("sat", "2")},
       "Tinctivo: argument sat is not of the correct type"},
      {"no_clip", "Tinctora", -1, {F("hue", 1)}, "Tinctora: argument clip is required"},
  };
  return cases;
}

class CreationErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CreationErrors, MessageAndNothingLeft) {
  const ErrorCase& c = GetParam();
  Session s;
  LoadTinct(s);
  VSNode* clip = nullptr;
  if (c.format >= 0) {
    std::vector<Arg> blank = {I("width", 34), I("height", 10)};
    blank.push_back(I("format", c.format));
    Session::Result b = s.InvokeStd("BlankClip", blank);
    ASSERT_EQ(b.error, "");
    clip = b.node;
  }
  const Session::Result r = s.Invoke(c.function, clip, c.args);
  s.api->freeNode(clip);
  EXPECT_EQ(r.node, nullptr);
  s.api->freeNode(r.node);
  EXPECT_EQ(r.error, c.expected);
  ExpectCleanShutdown(s);
}

INSTANTIATE_TEST_SUITE_P(Cases, CreationErrors, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ErrorCase>& i) {
                           return std::string(i.param.name);
                         });

// An error leaves nothing of ours behind either: our own source is freed with the last reference.
TEST(CreationErrors, OwnSourceReleasedAfterAnError) {
  Session s;
  LoadTinct(s);
  VSNode* src = MakeSource(s.api, s.core, SourceShape{});
  const Session::Result r = s.Invoke("Tinctora", src, {D("brightness", "hsv")});
  EXPECT_EQ(r.error, kInvalid);
  EXPECT_EQ(LiveSources(), 1);
  s.api->freeNode(src);
  EXPECT_EQ(LiveSources(), 0);
  ExpectCleanShutdown(s);
}

}  // namespace
}  // namespace tinct::vstest
