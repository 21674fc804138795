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

// Three planes, red, green, blue, each a buffer of its own sized exactly (so the address
// sanitizer sees a read or write past any plane), with its own pitch; padding holds the sentinel.
struct Planes {
  Planes(int width, int height, const int (&pitches)[3], uint32_t seed)
      : width(width), height(height) {
    for (int c = 0; c < 3; ++c) {
      pitch[c] = pitches[c];
      bytes[c].assign(size_t(std::abs(pitch[c])) * (height - 1) + size_t(width), kSentinel);
    }
    uint32_t x = seed;
    for (int y = 0; y < height; ++y)
      for (int i = 0; i < width; ++i) {
        x = x * 1664525u + 1013904223u;
        const int kind = (x >> 28) & 7;
        uint8_t v[3];
        for (uint8_t& b : v) {
          x = x * 1664525u + 1013904223u;
          b = static_cast<uint8_t>(x >> 24);
        }
        if (kind == 0) v[1] = v[2] = v[0];    // grey
        if (kind == 1) v[2] = 0, v[0] = 255;  // saturated
        if (kind == 2) v[1] = v[0];           // two channels tie
        for (int c = 0; c < 3; ++c) *at(c, y, i) = v[c];
      }
  }
  uint8_t* at(int c, int y, int i) {
    const size_t first = pitch[c] < 0 ? size_t(-pitch[c]) * (height - 1) : 0;
    return bytes[c].data() + first + ptrdiff_t(y) * pitch[c] + i;
  }
  bool operator==(const Planes& o) const {
    return bytes[0] == o.bytes[0] && bytes[1] == o.bytes[1] && bytes[2] == o.bytes[2];
  }

  int width, height;
  int pitch[3];
  std::vector<uint8_t> bytes[3];
};

// A view writing `out`, reading `in` (which may be out itself: in place).
PlanarFrameView PlanarView(Planes& in, Planes& out) {
  PlanarFrameView v{};
  for (int c = 0; c < 3; ++c) {
    v.src[c] = in.at(c, 0, 0);
    v.srcPitch[c] = in.pitch[c];
    v.dst[c] = out.at(c, 0, 0);
    v.dstPitch[c] = out.pitch[c];
  }
  v.width = in.width;
  v.height = in.height;
  return v;
}

// What planes read from `source` and written over `before` must hold: each pixel from
// TransformPixel, every other byte as it was.
Planes ExpectedPlanes(const Transform& t, Planes& source, const Planes& before) {
  Planes out = before;
  for (int y = 0; y < source.height; ++y)
    for (int i = 0; i < source.width; ++i) {
      const Bgr c = t.TransformPixel(*source.at(2, y, i), *source.at(1, y, i), *source.at(0, y, i));
      *out.at(0, y, i) = c.r, *out.at(1, y, i) = c.g, *out.at(2, y, i) = c.b;
    }
  return out;
}

// Plane pitches: each plane its own, padded or tight, top-down or bottom-up; the destination's
// differ from the source's. Added to the width; a negative pad makes the pitch negative.
struct PlanePitches {
  const char* name;
  int source[3], destination[3];
};
constexpr PlanePitches kPlanePitches[] = {
    {"tight", {0, 0, 0}, {0, 0, 0}},
    {"own_pads", {5, 64, 1}, {3, 0, 17}},
    {"bottom_up_source", {-3, -40, -1}, {9, 2, 0}},
    {"mixed_signs", {7, -1, 64}, {-5, 0, -33}},
};

int PitchOf(int width, int pad) { return pad < 0 ? -(width - pad) : width + pad; }

TEST_P(FrameLayout, PlanesInPlaceAndFromASourceMatchThePixels) {
  const SimdLevel level = GetParam();
  if (!CpuHas(level)) GTEST_SKIP() << SimdLevelName(level) << " not supported by this CPU";
  const int maxWidth = 2 * Lanes(level) + 1;
  for (const Model model : {Model::kValue, Model::kLightness, Model::kIntensity}) {
    for (const Parameters& p : {Parameters{-75, 1.4, -12, 1.15}, Parameters{200, 0.6, 30, 0.8}}) {
      const auto fast = MakeTransform(model, p, level);
      const auto scalar = MakeTransform(model, p, SimdLevel::kScalar);
      ASSERT_EQ(fast->Level(), level);
      for (const PlanePitches& pp : kPlanePitches)
        for (int width = 1; width <= maxWidth; ++width)
          for (const bool inPlace : {true, false}) {
            SCOPED_TRACE(std::string(ModelName(model)) + " pitches " + pp.name + " width " +
                         std::to_string(width) + (inPlace ? " in place" : " from a source"));
            int sp[3], dp[3];
            for (int c = 0; c < 3; ++c) {
              sp[c] = PitchOf(width, pp.source[c]);
              dp[c] = PitchOf(width, pp.destination[c]);
            }
            Planes source(width, 3, sp, 31u * width + 7);
            // Out of place, the destination starts as other bytes, padding included.
            Planes before = inPlace ? source : Planes(width, 3, dp, 5u + width);
            if (!inPlace)
              for (auto& plane : before.bytes)
                for (uint8_t& b : plane) b = uint8_t(~b);
            const Planes expected = ExpectedPlanes(*scalar, source, before);
            ASSERT_FALSE(expected == before);
            for (const Transform* t : {scalar.get(), fast.get()}) {
              SCOPED_TRACE(SimdLevelName(t->Level()));
              Planes in = source, out = before;
              t->ProcessPlanar(PlanarView(inPlace ? out : in, out));
              ASSERT_TRUE(out == expected);
              if (!inPlace) {
                ASSERT_TRUE(in == source) << "the source was written";
              }
            }
          }
    }
  }
}

// The whole parameter table on larger random planes, the wide path's cases included: planes and
// the packed layout give the same pixels on every path.
TEST_P(FrameLayout, WholeParameterTableOnPlanesMatchesPacked) {
  const SimdLevel level = GetParam();
  if (!CpuHas(level)) GTEST_SKIP() << SimdLevelName(level) << " not supported by this CPU";
  const int width = 509, height = 16;
  for (const Model model : {Model::kValue, Model::kLightness, Model::kIntensity})
    for (const testing::ParamCase& pc : testing::ParamCases(model)) {
      SCOPED_TRACE(std::string(ModelName(model)) + " " + pc.name);
      const auto fast = MakeTransform(model, pc.params, level);
      const auto scalar = MakeTransform(model, pc.params, SimdLevel::kScalar);
      ASSERT_EQ(fast->Level(), fast->NeedsWide() ? SimdLevel::kScalar : level);
      const int pitches[3] = {width + 3, -(width + 64), width};
      Planes planes(width, height, pitches, 777u);
      // The same pixels packed, through the scalar path.
      Frame packed(width, height, 3, width * 3, 1u);
      for (int y = 0; y < height; ++y)
        for (int i = 0; i < width; ++i)
          for (int c = 0; c < 3; ++c) packed.at(y, i)[2 - c] = *planes.at(c, y, i);
      scalar->Process(packed.view());
      Planes in = planes, out = planes;
      fast->ProcessPlanar(PlanarView(in, out));
      for (int y = 0; y < height; ++y)
        for (int i = 0; i < width; ++i)
          for (int c = 0; c < 3; ++c)
            ASSERT_EQ(*out.at(c, y, i), packed.at(y, i)[2 - c])
                << "plane " << c << " row " << y << " pixel " << i;
      ASSERT_TRUE(in == planes);
    }
}

TEST_P(FrameLayout, EmptyPlanesAreLeftAlone) {
  const SimdLevel level = GetParam();
  if (!CpuHas(level)) GTEST_SKIP() << SimdLevelName(level) << " not supported by this CPU";
  const auto fast = MakeTransform(Model::kValue, Parameters{30, 2, 0, 1}, level);
  uint8_t bytes[3][16];
  for (auto& plane : bytes)
    for (uint8_t& b : plane) b = kSentinel;
  for (const int shape : {0, 1, 2}) {
    PlanarFrameView v{};
    for (int c = 0; c < 3; ++c) {
      v.src[c] = bytes[c];
      v.dst[c] = bytes[c];
      v.srcPitch[c] = v.dstPitch[c] = 16;
    }
    v.width = shape == 0 ? 0 : 16;
    v.height = shape == 1 ? 0 : shape == 2 ? -2 : 1;
    fast->ProcessPlanar(v);
  }
  for (const auto& plane : bytes)
    for (const uint8_t b : plane) EXPECT_EQ(b, kSentinel);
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
