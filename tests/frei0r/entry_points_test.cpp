// What a host learns from each filter: names, types, parameters, defaults, sizes accepted.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "loaded_filter.h"
#include "tests/support/simd_environment.h"

namespace tinct::frei0r_test {
namespace {

// The names in words, then the former ones that project files written before use (hue and
// lightness were words already).
struct Expected {
  const char* name;
  std::vector<std::string> params;
};

const Expected kFilters[] = {
    {"tinctora",
     {"hue", "saturation", "brightness", "contrast", "lightness", "sat", "bright", "cont"}},
    {"tinctessa", {"hue", "saturation", "brightness", "contrast", "sat", "bright", "cont"}},
    {"tinctivo", {"hue", "saturation", "brightness", "contrast", "sat", "bright", "cont"}},
};

// The lightness switch is text, as the hosts write booleans (see settings.h).
bool IsSwitch(const Expected& e, int i) { return e.params[i] == "lightness"; }

void PrintTo(const Expected& e, std::ostream* os) { *os << e.name; }

class EntryPoints : public ::testing::TestWithParam<Expected> {};

TEST_P(EntryPoints, InfoNamesTheFileAndItsParameters) {
  const Expected& e = GetParam();
  LoadedFilter f(FilterPath(e.name));
  ASSERT_NE(f.get_plugin_info, nullptr);
  f0r_plugin_info_t info{};
  f.get_plugin_info(&info);
  EXPECT_STREQ(info.name, e.name);  // hosts find a filter by its file name
  EXPECT_EQ(info.plugin_type, F0R_PLUGIN_TYPE_FILTER);
  EXPECT_EQ(info.color_model, F0R_COLOR_MODEL_RGBA8888);
  EXPECT_EQ(info.frei0r_version, FREI0R_MAJOR_VERSION);
  ASSERT_EQ(info.num_params, static_cast<int>(e.params.size()));

  // Each explanation carries the mapping to the function's units.
  const char* mappings[] = {"360x - 180", "4x - 1", "512x - 256", "4x - 1"};
  for (int i = 0; i < info.num_params; ++i) {
    f0r_param_info_t p{};
    f.get_param_info(&p, i);
    EXPECT_EQ(p.name, e.params[i]);
    EXPECT_EQ(p.type, IsSwitch(e, i) ? F0R_PARAM_STRING : F0R_PARAM_DOUBLE) << p.name;
    ASSERT_NE(p.explanation, nullptr);
    if (i < 4) {
      EXPECT_NE(std::string(p.explanation).find(mappings[i]), std::string::npos) << p.explanation;
    }
  }
  f0r_param_info_t untouched{"none", 99, nullptr};
  f.get_param_info(&untouched, info.num_params);
  EXPECT_STREQ(untouched.name, "none");
}

// GStreamer makes a property of each parameter under its name in lower case: two names that
// differ in case alone would be one property, and every GStreamer run would warn of it.
TEST_P(EntryPoints, NoTwoParameterNamesEqualIgnoringCase) {
  LoadedFilter f(FilterPath(GetParam().name));
  ASSERT_NE(f.get_param_info, nullptr);
  f0r_plugin_info_t info{};
  f.get_plugin_info(&info);
  ASSERT_GT(info.num_params, 1);
  std::map<std::string, std::string> seen;  // lower case: as the filter names it
  for (int i = 0; i < info.num_params; ++i) {
    f0r_param_info_t p{};
    f.get_param_info(&p, i);
    ASSERT_NE(p.name, nullptr) << "parameter " << i;
    std::string lower = p.name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto [first, fresh] = seen.emplace(lower, p.name);
    EXPECT_TRUE(fresh) << p.name << " (parameter " << i << ") and " << first->second;
  }
}

TEST_P(EntryPoints, DefaultsAreNoChangeAndValuesReadBackAsSet) {
  const Expected& e = GetParam();
  LoadedFilter f(FilterPath(e.name));
  ASSERT_NE(f.construct, nullptr);
  f0r_instance_t inst = f.construct(16, 8);
  ASSERT_NE(inst, nullptr);
  const int n = static_cast<int>(e.params.size());
  for (int i = 0; i < n; ++i) {
    if (IsSwitch(e, i)) {
      f0r_param_string text = nullptr;
      f.get_param_value(inst, &text, i);
      EXPECT_STREQ(text, "no") << e.params[i];
      continue;
    }
    double v = -1;
    f.get_param_value(inst, &v, i);
    EXPECT_EQ(v, 0.5) << e.params[i];
  }
  // Past the documented [0, 1], and NaN: kept as set, nothing clamped.
  const double set[] = {1.75, -0.3, std::nan(""), 0.123456789, 1.0};
  for (int i = 0; i < n; ++i) {
    if (IsSwitch(e, i)) continue;  // Switch below
    double v = set[i % 4];
    f.set_param_value(inst, &v, i);
    double back = 0;
    f.get_param_value(inst, &back, i);
    if (std::isnan(set[i % 4])) {
      EXPECT_TRUE(std::isnan(back));
    } else {
      EXPECT_EQ(back, set[i % 4]);
    }
  }
  double ignored = 0.9;
  f.set_param_value(inst, &ignored, n);  // no such parameter: no effect, no crash
  f.destruct(inst);
}

// The texts hosts write for a boolean: melt passes what the user typed, Kdenlive 1 / 0, ffmpeg
// y / n, GStreamer true / false. Text that is none of them leaves the switch as it was.
TEST(Switch, TextAsHostsWriteIt) {
  LoadedFilter f(FilterPath("tinctora"));
  ASSERT_NE(f.construct, nullptr);
  f0r_instance_t inst = f.construct(4, 4);
  ASSERT_NE(inst, nullptr);
  const struct {
    const char* text;
    const char* reads;
  } kCases[] = {
      {"yes", "yes"}, {"no", "no"},   {"true", "yes"}, {"false", "no"}, {"TRUE", "yes"},
      {"Off", "no"},  {"on", "yes"},  {"n", "no"},     {"y", "yes"},    {"0", "no"},
      {"1", "yes"},   {"0.49", "no"}, {"0.5", "yes"},  {"0.0", "no"},   {"maybe", "no"},
      {"1.0", "yes"}, {"", "yes"},    {"1x", "yes"},   {"nan", "yes"},
  };
  constexpr int kSwitch = 4;
  for (const auto& c : kCases) {
    f0r_param_string text = const_cast<char*>(c.text);
    f.set_param_value(inst, &text, kSwitch);
    f0r_param_string back = nullptr;
    f.get_param_value(inst, &back, kSwitch);
    EXPECT_STREQ(back, c.reads) << "set to \"" << c.text << "\"";
  }
  f0r_param_string none = nullptr;
  f.set_param_value(inst, &none, kSwitch);  // no text at all: as it was, no crash
  f.destruct(inst);
}

TEST_P(EntryPoints, AnySizeFromOneByOneUp) {
  LoadedFilter f(FilterPath(GetParam().name));
  ASSERT_NE(f.construct, nullptr);
  EXPECT_EQ(f.construct(0, 8), nullptr);
  EXPECT_EQ(f.construct(8, 0), nullptr);
  for (auto [w, h] : {std::pair{1u, 1u}, {3u, 1u}, {1u, 5u}, {4100u, 1u}}) {
    f0r_instance_t inst = f.construct(w, h);
    ASSERT_NE(inst, nullptr) << w << "x" << h;
    std::vector<uint32_t> in(static_cast<size_t>(w) * h, 0x80FF2040u),
        out(in.size() + 1, 0xDEADBEEFu);
    double hue = 0.75;
    f.set_param_value(inst, &hue, 0);
    f.update(inst, 0.0, in.data(), out.data());
    EXPECT_NE(out[0], in[0]);
    EXPECT_EQ(out[0] >> 24, 0x80u);      // alpha kept
    EXPECT_EQ(out.back(), 0xDEADBEEFu);  // nothing written past the frame
    f.destruct(inst);
  }
}

// frei0r has no error channel: a TINCT_SIMD that names no level refuses the instance, and says
// why on stderr, instead of letting every frame through unchanged.
TEST_P(EntryPoints, UnknownSimdLevelRefusesTheInstance) {
  LoadedFilter f(FilterPath(GetParam().name));
  ASSERT_NE(f.construct, nullptr);
  const testing::SimdEnvironment environment;
  testing::SimdEnvironment::Set("avx3");
  ::testing::internal::CaptureStderr();
  const f0r_instance_t refused = f.construct(8, 2);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tinct: TINCT_SIMD=\"avx3\" names no SIMD level (expected auto, scalar, sse4.1, avx2 "
            "or avx512)\n");
  EXPECT_EQ(refused, nullptr);
  if (refused) f.destruct(refused);
  testing::SimdEnvironment::Set("sse4.1");
  const f0r_instance_t inst = f.construct(8, 2);
  ASSERT_NE(inst, nullptr);
  f.destruct(inst);
}

INSTANTIATE_TEST_SUITE_P(EachFilter, EntryPoints, ::testing::ValuesIn(kFilters),
                         [](const ::testing::TestParamInfo<Expected>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
}  // namespace tinct::frei0r_test
