// Creation errors come back as the output map's error, with the frame-server texts after the
// function's name; formats other than RGB24 are named with what to do. After any error the
// source is released: the core, freed, reports nothing left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace tinct::vstest {
namespace {

constexpr const char* kConvert = "convert it with core.resize.Point(clip, format=vs.RGB24)";
const std::string kInvalid =
    "Tinctora: invalid \"brightness\" parameter (must be brightness=\"value\", or \"lightness\")";

struct ErrorCase {
  const char* name;
  const char* function;
  int format;  // a preset for std.BlankClip; 0: a variable-format BlankClip; -1: no clip at all
  std::vector<Arg> args;
  std::string expected;
};

std::ostream& operator<<(std::ostream& os, const ErrorCase& c) { return os << c.name; }

const std::vector<ErrorCase>& Cases() {
  static const std::vector<ErrorCase> cases = {
      {"yuv",
       "Tinctora",
       pfYUV420P8,
       {},
       std::string("Tinctora: Tinctora requires RGB input; the clip is YUV420P8: ") + kConvert},
      {"gray_tinctessa_names_tinctora",
       "Tinctessa",
       pfGray8,
       {},
       std::string("Tinctessa: Tinctora requires RGB input; the clip is Gray8: ") + kConvert},
      {"yuv16_tinctivo",
       "Tinctivo",
       pfYUV444P16,
       {},
       std::string("Tinctivo: Tinctivo requires RGB input; the clip is YUV444P16: ") + kConvert},
      {"rgb48",
       "Tinctora",
       pfRGB48,
       {},
       std::string("Tinctora: RGB48 is not supported, only RGB24: ") + kConvert},
      {"rgb30",
       "Tinctessa",
       pfRGB30,
       {},
       std::string("Tinctessa: RGB30 is not supported, only RGB24: ") + kConvert},
      {"rgbs",
       "Tinctivo",
       pfRGBS,
       {},
       std::string("Tinctivo: RGBS is not supported, only RGB24: ") + kConvert},
      {"rgbh",
       "Tinctora",
       pfRGBH,
       {},
       std::string("Tinctora: RGBH is not supported, only RGB24: ") + kConvert},
      {"variable_format",
       "Tinctora",
       0,
       {},
       std::string("Tinctora: Tinctora requires RGB input; the clip's format varies from frame to "
                   "frame: ") +
           kConvert},
      // The format is checked before the keyword.
      {"yuv_and_bad_keyword",
       "Tinctora",
       pfYUV420P8,
       {D("brightness", "bright")},
       std::string("Tinctora: Tinctora requires RGB input; the clip is YUV420P8: ") + kConvert},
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
    blank.push_back(c.format == 0 ? I("varformat", 1) : I("format", c.format));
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
