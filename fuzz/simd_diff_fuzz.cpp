// Every fast path against the scalar path on random frames: model, parameters (everyday
// values, or any float or double bits), pixel type, channel order, in place or from a separate
// source, width, rows, pitch padding and direction, and the form of hue codes and quotients.
// Every byte of the buffer must match, padding and alpha included.
//
// Layout: model, shape (bit 0 four-byte pixels, 1 bottom-up, 2 red first, 3 apart, bits 4..7
// the forms: 0 as measured, else the (n - 1)-th the level offers, cyclically), width, height,
// padding; hue, sat, bright, cont, each a selector byte and then: below 16 a float's bits, 16 to
// 31 a double's (big-endian), else a 16-bit step from an everyday value; the rest fills the
// frame, repeated. switch_point_seeds.cpp writes the corpus's switch-point seeds this way.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/transform.h"
#include "fuzz/fuzz_input_reader.h"
#include "tests/simd/cpu_levels.h"
#include "tests/simd/forced_forms.h"

using namespace tinct;
using fuzzing::Reader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  Reader r(data, size);
  const Model model = static_cast<Model>(r.Byte() % 3);
  const uint8_t shape = r.Byte();
  const int step = shape & 1 ? 4 : 3;
  const bool bottomUp = shape & 2;
  const ChannelOrder order = shape & 4 ? ChannelOrder::kRgb : ChannelOrder::kBgr;
  const bool apart = shape & 8;  // read from original, written over other bytes
  const int formsChoice = shape >> 4;
  const int width = 1 + r.Byte() % 70;
  const int height = 1 + r.Byte() % 5;
  const int pad = r.Byte() % 80;
  Parameters p;
  p.hue = r.Param(0.05, 0.0);
  p.sat = r.Param(1.0 / 8192, 1.0);
  p.bright = r.Param(1.0 / 64, 0.0);
  p.cont = r.Param(1.0 / 8192, 1.0);

  const int absPitch = width * step + pad;
  const ptrdiff_t pitch = bottomUp ? -absPitch : absPitch;
  std::vector<uint8_t> original(static_cast<size_t>(absPitch) * height);
  size_t n = 0;
  const uint8_t* fill = r.Rest(&n);
  for (size_t i = 0; i < original.size(); ++i)
    original[i] = n ? fill[i % n] : static_cast<uint8_t>(i * 131);
  const size_t first = bottomUp ? static_cast<size_t>(absPitch) * (height - 1) : 0;
  auto view = [&](std::vector<uint8_t>& bytes) {
    FrameView v{bytes.data() + first, pitch, width * step, height, step, order};
    if (apart) {
      v.source = original.data() + first;
      v.sourcePitch = pitch;
    }
    return v;
  };
  std::vector<uint8_t> start = original;
  if (apart)
    for (uint8_t& b : start) b = static_cast<uint8_t>(~b);

  std::vector<uint8_t> expected = start;
  MakeTransform(model, p, SimdLevel::kScalar)->Process(view(expected));
  for (SimdLevel level : {SimdLevel::kSse41, SimdLevel::kAvx2, SimdLevel::kAvx512}) {
    if (!tinct::testing::CpuHas(level)) continue;
    std::unique_ptr<const Transform> fast;
    if (formsChoice == 0) {
      fast = MakeTransform(model, p, level);
    } else {
      const std::vector<fast_path::Forms> offered = tinct::testing::OfferedForms(model, level);
      const tinct::testing::ForcedForms forced({offered[(formsChoice - 1) % offered.size()]});
      fast = MakeTransform(model, p, level);
    }
    std::vector<uint8_t> got = start;
    fast->Process(view(got));
    if (got != expected) {
      std::fprintf(stderr,
                   "%s differs from scalar: %s step %d %s %s %dx%d pad %d %s forms %d hue %.17g "
                   "sat %.17g bright %.17g cont %.17g\n",
                   SimdLevelName(level), ModelName(model), step,
                   order == ChannelOrder::kRgb ? "red first" : "blue first",
                   apart ? "apart" : "in place", width, height, pad,
                   bottomUp ? "bottom-up" : "top-down", formsChoice, p.hue, p.sat, p.bright,
                   p.cont);
      std::abort();
    }
  }
  return 0;
}
