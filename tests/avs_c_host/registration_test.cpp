// Loading through the C entry point: what is registered, and the refusal on an old core.
#include <gtest/gtest.h>

#include <string>

#include "tests/avs_c_host/c_host_fixture.h"

namespace tinct::avs_c_test {
namespace {

TEST(CRegistration, RegistersTheThreeFunctionsInOrderWithTheirParameterStrings) {
  Session s;
  EXPECT_FALSE(s.description().empty());
  const char* expected[3][2] = {{"Tinctora", "c[hue]f[sat]f[bright]f[cont]f[brightness]s"},
                                {"Tinctessa", "c[hue]f[sat]f[bright]f[cont]f"},
                                {"Tinctivo", "c[hue]f[sat]f[bright]f[cont]f"}};
  int i = 0;
  const char *name = nullptr, *params = nullptr;
  AVS_ApplyFunc apply = nullptr;
  void* ud = nullptr;
  for (; standin_registration(s.env(), i, &name, &params, &apply, &ud); ++i) {
    // Stops before a fourth entry would read past the expected table; the check after the loop
    // catches too few.
    ASSERT_LT(i, 3);
    EXPECT_STREQ(name, expected[i][0]);
    EXPECT_STREQ(params, expected[i][1]);
    EXPECT_NE(apply, nullptr);
  }
  EXPECT_EQ(i, 3);
}

// A core version and whether the plugin must work on it. The bugfix number matters only at
// interface 9: 10 with bugfix 0 is accepted, while 9 with bugfix 0 is refused.
struct CoreVersion {
  int interfaceVersion, bugfix;
  bool accepted;
};

class CVersion : public ::testing::TestWithParam<CoreVersion> {};

// avs_new_video_frame_p, which carries the properties, works from 9.1 on.
TEST_P(CVersion, WorksFromInterfaceNinePointOneAndRefusesPolitelyBefore) {
  const CoreVersion v = GetParam();
  Session s(v.interfaceVersion, v.bugfix);
  AVS_Clip* src = s.Source(avs_c::kBgr32, 8, 4);
  for (const char* function : {"Tinctora", "Tinctessa", "Tinctivo"}) {
    AVS_Value r = s.Invoke(function, src, {});
    if (v.accepted) {
      EXPECT_EQ(r.type, 'c') << function;
    } else {
      ASSERT_EQ(r.type, 'e') << function;
      EXPECT_EQ(std::string(r.d.string),
                std::string(function) +
                    ": this AviSynth+ is too old for tinct, which needs the C interface of version "
                    "9.1 or later; please update AviSynth+");
    }
    avs_release_value(r);
  }
  // After three results are released, the session's own reference is the only one left, whether
  // the calls were accepted or refused.
  EXPECT_EQ(standin_clip_count(src), 1);
}

INSTANTIATE_TEST_SUITE_P(Cores, CVersion,
                         ::testing::Values(CoreVersion{12, 0, true}, CoreVersion{10, 0, true},
                                           CoreVersion{9, 1, true}, CoreVersion{9, 0, false},
                                           CoreVersion{8, 0, false}, CoreVersion{3, 0, false}),
                         [](const ::testing::TestParamInfo<CoreVersion>& i) {
                           return "interface" + std::to_string(i.param.interfaceVersion) + "_" +
                                  std::to_string(i.param.bugfix);
                         });

}  // namespace
}  // namespace tinct::avs_c_test
