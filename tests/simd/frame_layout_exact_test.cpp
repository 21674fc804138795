// Loop tails, padded and bottom-up pitches, alpha and padding bytes, both channel orders, in place
// and from a separate source: every fast path against the scalar path on frames in buffers sized
// exactly, so the address sanitizer sees any overrun.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/transform.h"
#include "cpu_levels.h"
#include "parameter_table.h"

namespace tinct {
namespace {

using testing::CpuHas;

constexpr uint8_t kSentinel = 0xC3;

int Lanes(SimdLevel level) {
  return level == SimdLevel::kAvx512 ? 16 : level == SimdLevel::kAvx2 ? 8 : 4;
}

// height rows of width pixels, |pitch| apart, the last row ending the buffer. Colour bytes are
// pseudo-random with some greys and saturated colours; alpha and padding hold the sentinel.
struct Frame {
  Frame(int width, int height, int step, int pitch, uint32_t seed)
      : width(width),
        height(height),
        step(step),
        pitch(pitch),
        bytes(size_t(std::abs(pitch)) * (height - 1) + size_t(width) * step, kSentinel) {
    uint32_t x = seed;
    for (int y = 0; y < height; ++y)
      for (int i = 0; i < width; ++i) {
        uint8_t* p = at(y, i);
        x = x * 1664525u + 1013904223u;
        const int kind = (x >> 28) & 7;
        for (int k = 0; k < 3; ++k) {
          x = x * 1664525u + 1013904223u;
          p[k] = static_cast<uint8_t>(x >> 24);
        }
        if (kind == 0) p[1] = p[2] = p[0];    // grey
        if (kind == 1) p[0] = 0, p[2] = 255;  // saturated
        if (kind == 2) p[1] = p[2];           // two channels tie
      }
  }
  uint8_t* at(int y, int i) {
    const size_t first = pitch < 0 ? size_t(-pitch) * (height - 1) : 0;
    return bytes.data() + first + ptrdiff_t(y) * pitch + size_t(i) * step;
  }
  FrameView view() { return FrameView{at(0, 0), pitch, width * step, height, step}; }

  int width, height, step, pitch;
  std::vector<uint8_t> bytes;
};

}  // namespace
void PrintTo(SimdLevel l, std::ostream* os) { *os << SimdLevelName(l); }
namespace {

class FrameLayout : public ::testing::TestWithParam<SimdLevel> {};

TEST_P(FrameLayout, EveryWidthPitchAndFormatMatchesScalar) {
  const SimdLevel level = GetParam();
  if (!CpuHas(level)) GTEST_SKIP() << SimdLevelName(level) << " not supported by this CPU";
  const int maxWidth = 2 * Lanes(level) + 1;
  for (const Model model : {Model::kValue, Model::kLightness, Model::kIntensity}) {
    for (const testing::ParamCase& pc : testing::ParamCases(model)) {
      const std::string name = pc.name;
      if (name != "defaults" && name != "combined" && name != "bright_255") continue;
      const auto fast = MakeTransform(model, pc.params, level);
      const auto scalar = MakeTransform(model, pc.params, SimdLevel::kScalar);
      ASSERT_EQ(fast->Level(), level);
      for (const int step : {3, 4})
        for (int width = 1; width <= maxWidth; ++width)
          for (const int pad : {0, 5, 64}) {
            const int absPitch = width * step + pad;
            for (const int pitch : {absPitch, -absPitch}) {
              SCOPED_TRACE(std::string(ModelName(model)) + " " + pc.name + " step " +
                           std::to_string(step) + " width " + std::to_string(width) + " pitch " +
                           std::to_string(pitch));
              Frame ref(width, 3, step, pitch, 7u * width + step + pitch);
              Frame got = ref;
              scalar->Process(ref.view());
              fast->Process(got.view());
              ASSERT_EQ(got.bytes, ref.bytes);
              // The scalar path leaves padding and alpha alone, so equality covers them. Away
              // from the defaults the frame must change, or the comparison would show nothing.
              if (name != "defaults") {
                ASSERT_NE(got.bytes, Frame(width, 3, step, pitch, 7u * width + step + pitch).bytes);
              }
            }
          }
    }
  }
}

TEST_P(FrameLayout, PaddingAndAlphaKeepTheirBytes) {
  const SimdLevel level = GetParam();
  if (!CpuHas(level)) GTEST_SKIP() << SimdLevelName(level) << " not supported by this CPU";
  const int width = 2 * Lanes(level) + 1;
  const auto fast = MakeTransform(Model::kValue, Parameters{90, 1.5, 20, 1.2}, level);
  Frame f(width, 4, 4, -(width * 4 + 7), 99);
  fast->Process(f.view());
  for (int y = 0; y < 4; ++y) {
    for (int i = 0; i < width; ++i)
      ASSERT_EQ(f.at(y, i)[3], kSentinel) << "alpha " << y << "," << i;
    if (y > 0) {  // the bytes between this row's end and the next row in memory
      for (int k = 0; k < 7; ++k) ASSERT_EQ(f.at(y, width)[k], kSentinel) << "padding row " << y;
    }
  }
}

TEST_P(FrameLayout, EmptyFramesAreLeftAlone) {
  const SimdLevel level = GetParam();
  if (!CpuHas(level)) GTEST_SKIP() << SimdLevelName(level) << " not supported by this CPU";
  const auto fast = MakeTransform(Model::kIntensity, Parameters{30, 2, 0, 1}, level);
  uint8_t bytes[16];
  for (uint8_t& b : bytes) b = kSentinel;
  for (const FrameView v : {FrameView{bytes, 16, 0, 2, 4}, FrameView{bytes, 16, 2, 2, 3},
                            FrameView{bytes, 16, 16, 0, 4}, FrameView{bytes, 16, 16, -3, 4}})
    fast->Process(v);
  for (const uint8_t b : bytes) EXPECT_EQ(b, kSentinel);
}

// The whole parameter table on a larger random frame (the all-colours sweep takes a subset).
TEST_P(FrameLayout, WholeParameterTableOnRandomPixels) {
  const SimdLevel level = GetParam();
  if (!CpuHas(level)) GTEST_SKIP() << SimdLevelName(level) << " not supported by this CPU";
  for (const Model model : {Model::kValue, Model::kLightness, Model::kIntensity})
    for (const testing::ParamCase& pc : testing::ParamCases(model))
      for (const int step : {3, 4}) {
        SCOPED_TRACE(std::string(ModelName(model)) + " " + pc.name + " step " +
                     std::to_string(step));
        const auto fast = MakeTransform(model, pc.params, level);
        const auto scalar = MakeTransform(model, pc.params, SimdLevel::kScalar);
        ASSERT_EQ(fast->Level(), fast->NeedsWide() ? SimdLevel::kScalar : level);
        Frame ref(509, 64, step, 509 * step + 3, 12345u + step);
        Frame got = ref;
        scalar->Process(ref.view());
        fast->Process(got.view());
        ASSERT_EQ(got.bytes, ref.bytes);
      }
}

struct Layout {
  const char* name;
  int step;
  ChannelOrder order;
};
constexpr Layout kLayouts[] = {{"rgb24", 3, ChannelOrder::kBgr},
                               {"bgra", 4, ChannelOrder::kBgr},
                               {"rgba", 4, ChannelOrder::kRgb},
                               {"rgb_3_bytes", 3, ChannelOrder::kRgb}};

// Source and destination pitches; 0 for the destination: in place.
struct Pitches {
  int source, destination;
};

// What a frame read from `source` and written over `before` must hold: each whole pixel from
// TransformPixel in the layout's order, alpha from the source, every other byte as it was.
std::vector<uint8_t> Expected(const Transform& t, Frame& source, const Frame& before,
                              ChannelOrder order) {
  Frame out = before;
  const int bi = order == ChannelOrder::kRgb ? 2 : 0;
  for (int y = 0; y < source.height; ++y)
    for (int i = 0; i < source.width; ++i) {
      const uint8_t* in = source.at(y, i);
      uint8_t* p = out.at(y, i);
      const Bgr c = t.TransformPixel(in[bi], in[1], in[2 - bi]);
      p[bi] = c.b, p[1] = c.g, p[2 - bi] = c.r;
      if (source.step == 4) p[3] = in[3];
    }
  return out.bytes;
}

TEST_P(FrameLayout, EveryLayoutInPlaceAndFromASourceMatchesThePixels) {
  const SimdLevel level = GetParam();
  if (!CpuHas(level)) GTEST_SKIP() << SimdLevelName(level) << " not supported by this CPU";
  const int maxWidth = 2 * Lanes(level) + 1;
  for (const Model model : {Model::kValue, Model::kLightness, Model::kIntensity}) {
    for (const Parameters& p : {Parameters{-75, 1.4, -12, 1.15}, Parameters{200, 0.6, 30, 0.8}}) {
      const auto fast = MakeTransform(model, p, level);
      const auto scalar = MakeTransform(model, p, SimdLevel::kScalar);
      ASSERT_EQ(fast->Level(), level);
      for (const Layout& l : kLayouts)
        for (int width = 1; width <= maxWidth; ++width) {
          const int tight = width * l.step;
          for (const Pitches pitches :
               {Pitches{tight, tight}, Pitches{tight + 5, -(tight + 64)},
                Pitches{-(tight + 3), tight}, Pitches{tight + 7, 0}, Pitches{-(tight + 9), 0}}) {
            SCOPED_TRACE(std::string(ModelName(model)) + " " + l.name + " width " +
                         std::to_string(width) + " pitches " + std::to_string(pitches.source) +
                         ", " + std::to_string(pitches.destination));
            const bool inPlace = pitches.destination == 0;
            Frame source(width, 3, l.step, pitches.source, 31u * width + l.step);
            if (l.step == 4) {  // alpha a byte of its own per pixel, unlike the sentinel
              for (int y = 0; y < 3; ++y)
                for (int i = 0; i < width; ++i) source.at(y, i)[3] = uint8_t(y * 40 + i * 7 + 1);
            }
            // Out of place, the destination starts as other bytes, padding and alpha included.
            Frame before = source;
            if (!inPlace) {
              before = Frame(width, 3, l.step, pitches.destination, 5u + width);
              for (uint8_t& b : before.bytes) b = uint8_t(~b);
            }
            const std::vector<uint8_t> expected = Expected(*scalar, source, before, l.order);
            ASSERT_NE(expected, before.bytes);
            for (const Transform* t : {scalar.get(), fast.get()}) {
              SCOPED_TRACE(SimdLevelName(t->Level()));
              Frame in = source, out = before;
              FrameView v = out.view();
              v.order = l.order;
              if (!inPlace) {
                v.source = in.at(0, 0);
                v.sourcePitch = in.pitch;
              }
              t->Process(v);
              ASSERT_EQ(out.bytes, expected);
              if (!inPlace) {
                ASSERT_EQ(in.bytes, source.bytes) << "the source was written";
              }
            }
          }
        }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, FrameLayout,
                         ::testing::Values(SimdLevel::kSse41, SimdLevel::kAvx2, SimdLevel::kAvx512),
                         [](const auto& info) {
                           std::string n = SimdLevelName(info.param);
                           for (char& ch : n)
                             if (ch == '.') ch = '_';
                           return n;
                         });

}  // namespace
}  // namespace tinct
