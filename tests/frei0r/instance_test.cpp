// When an instance builds tables, and that old ones do not pile up.
#include "frei0r/instance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace tinct::frei0r {
namespace {

struct Frame {
  explicit Frame(size_t pixels) : in(pixels), out(pixels) {
    for (size_t i = 0; i < pixels; ++i)
      in[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x2F1D0B + 0x336699);
  }
  std::vector<uint32_t> in, out;
};

TEST(Instance, NoTablesBeforeTheFirstUpdate) {
  Instance inst(Effect::kTinctora, 8, 8);
  inst.SetValue(kHue, 0.7);
  EXPECT_EQ(inst.PublishedTransform(), nullptr);
  Frame f(64);
  inst.Update(f.in.data(), f.out.data());
  ASSERT_NE(inst.PublishedTransform(), nullptr);
  EXPECT_EQ(inst.PublishedTransform()->settings, SettingsFor(Effect::kTinctora, [] {
              HostValues v = DefaultHostValues();
              v[kHue] = 0.7;
              return v;
            }()));
}

TEST(Instance, SameArgumentsKeepTheTables) {
  Instance inst(Effect::kTinctessa, 4, 2);
  Frame f(8);
  inst.SetValue(kHue, 220.0 / 360);
  inst.Update(f.in.data(), f.out.data());
  const std::shared_ptr<const SettingsTransform> first = inst.PublishedTransform();
  // Hosts set every parameter before every frame; values that map to the same arguments
  // (the same value, six significant digits of it, a NaN again) reuse what is there.
  for (double hue : {220.0 / 360, 0.611111, 0.6111111}) {
    inst.SetValue(kHue, hue);
    inst.SetValue(kSat, 0.5);
    inst.Update(f.in.data(), f.out.data());
    EXPECT_EQ(inst.PublishedTransform(), first) << hue;
  }
  inst.SetValue(kCont, std::nan(""));
  inst.Update(f.in.data(), f.out.data());
  const std::shared_ptr<const SettingsTransform> withNaN = inst.PublishedTransform();
  EXPECT_NE(withNaN, first);
  inst.SetValue(kCont, std::nan(""));
  inst.Update(f.in.data(), f.out.data());
  EXPECT_EQ(inst.PublishedTransform(), withNaN);
  // Tinctessa's fifth parameter is sat, the former name of saturation: with saturation set,
  // it changes nothing.
  inst.SetValue(kSat, 0.6);
  inst.Update(f.in.data(), f.out.data());
  const std::shared_ptr<const SettingsTransform> withSat = inst.PublishedTransform();
  EXPECT_NE(withSat, withNaN);
  inst.SetValue(4, 1.0);
  inst.Update(f.in.data(), f.out.data());
  EXPECT_EQ(inst.PublishedTransform(), withSat);
}

TEST(Instance, ValuesChangingEveryFrameKeepOneTableSet) {
  Instance inst(Effect::kTinctivo, 4, 4);
  Frame f(16);
  std::vector<std::weak_ptr<const SettingsTransform>> earlier;
  std::vector<uint32_t> previous;
  for (int frame = 0; frame < 40; ++frame) {
    inst.SetValue(kHue, 0.5 + frame / 360.0);  // a keyframed degree per frame
    inst.Update(f.in.data(), f.out.data());
    EXPECT_NE(f.out, previous);  // each frame really graded anew
    previous = f.out;
    earlier.push_back(inst.PublishedTransform());
  }
  for (size_t i = 0; i + 1 < earlier.size(); ++i) EXPECT_TRUE(earlier[i].expired()) << i;
  EXPECT_FALSE(earlier.back().expired());
}

TEST(Instance, TablesHeldByAFrameInFlightOutliveTheirReplacement) {
  Instance inst(Effect::kTinctora, 2, 2);
  const std::shared_ptr<const SettingsTransform> inFlight = inst.TransformForCurrentValues();
  inst.SetValue(kSat, 0.9);
  const std::shared_ptr<const SettingsTransform> next = inst.TransformForCurrentValues();
  EXPECT_NE(next, inFlight);
  EXPECT_EQ(inFlight->settings, SettingsFor(Effect::kTinctora, DefaultHostValues()));
  EXPECT_EQ(inst.PublishedTransform(), next);
}

// Project files written before name three values sat, bright, cont (indices ownParams on);
// they count while saturation, brightness, contrast hold their defaults, and never over them.
TEST(Instance, FormerNamesCountWhileTheNewNamesHoldTheirDefaults) {
  const struct {
    Effect effect;
    std::vector<std::pair<int, double>> set;  // frei0r index, value
    HostValues means;
  } kCases[] = {
      {Effect::kTinctora, {}, DefaultHostValues()},
      {Effect::kTinctora, {{5, 0.7}, {6, 0.4}, {7, 0.3}}, {0.5, 0.7, 0.4, 0.3, 0.0}},
      {Effect::kTinctora,
       {{0, 0.6}, {1, 0.55}, {5, 0.7}, {6, 0.4}, {4, 1.0}},
       {0.6, 0.55, 0.4, 0.5, 1.0}},
      {Effect::kTinctora, {{5, 0.7}, {1, 0.6}, {7, 0.3}, {3, 0.5}}, {0.5, 0.6, 0.5, 0.3, 0.0}},
      {Effect::kTinctessa, {{4, 0.6}, {5, 0.7}, {1, 0.8}}, {0.5, 0.8, 0.7, 0.5, 0.0}},
      {Effect::kTinctivo, {{6, 0.3}, {2, 0.45}, {5, 0.9}}, {0.5, 0.5, 0.45, 0.3, 0.0}},
  };
  for (const auto& c : kCases) {
    Instance inst(c.effect, 2, 2);
    for (auto [index, value] : c.set) inst.SetValue(index, value);
    EXPECT_EQ(inst.TransformForCurrentValues()->settings, SettingsFor(c.effect, c.means))
        << static_cast<int>(c.effect) << " with " << c.set.size() << " values";
  }
}

}  // namespace
}  // namespace tinct::frei0r
