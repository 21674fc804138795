// Every deep level against the scalar level on random frames: model, format (9-16-bit
// integers, half, float), planar or packed (step 3 or 4), in place or from a separate source,
// top-down or bottom-up, width (across the 512-pixel chunks), rows, padding, and the four
// arguments (everyday values, or any float or double bits); the samples are the input's bytes,
// so any bits (NaNs, infinities, words above full scale). Every byte of every buffer must
// match the scalar level's, padding and alpha included, and a separate source must stay as it
// was.
//
// Layout: model, format (mod 10: bits 9..16, half, float), shape (bit 0 packed, for integer
// formats; bit 1 step 4; bit 2 bottom-up; bit 3 apart), width (two bytes, big-endian, then
// 1 + mod 1100), height (1 + mod 4), padding (mod 16, in 4-byte units); hue, sat, bright,
// cont, each a selector byte and then: below 16 a float's bits, 16 to 31 a double's
// (big-endian), else a 16-bit step from an everyday value; the rest fills the samples,
// repeated.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/deep/deep_transform.h"
#include "fuzz/fuzz_input_reader.h"
#include "tests/simd/cpu_levels.h"

using namespace tinct;

namespace {

using fuzzing::Reader;

struct Buffers {
  std::vector<uint8_t> plane[3];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  Reader r(data, size);
  const Model model = static_cast<Model>(r.Byte() % 3);
  const int formatChoice = r.Byte() % 10;
  const deep::SampleFormat format =
      formatChoice < 8    ? deep::SampleFormat{deep::Sample::kUint, 9 + formatChoice}
      : formatChoice == 8 ? deep::SampleFormat{deep::Sample::kHalf, 16}
                          : deep::SampleFormat{deep::Sample::kFloat, 32};
  const uint8_t shape = r.Byte();
  const bool packed = (shape & 1) && format.sample == deep::Sample::kUint;
  const int step = shape & 2 ? 4 : 3;
  const bool bottomUp = shape & 4;
  const bool apart = shape & 8;
  const int hiWidth = r.Byte();
  const int width = 1 + (hiWidth << 8 | r.Byte()) % 1100;
  const int height = 1 + r.Byte() % 4;
  const int pad = (r.Byte() % 16) * 4;
  Parameters p;
  p.hue = r.Param(0.05, 0.0);
  p.sat = r.Param(1.0 / 8192, 1.0);
  p.bright = r.Param(1.0 / 64, 0.0);
  p.cont = r.Param(1.0 / 8192, 1.0);

  const int bytes = deep::BytesPerSample(format);
  const int planes = packed ? 1 : 3;
  const ptrdiff_t absPitch = static_cast<ptrdiff_t>(width) * (packed ? step * 2 : bytes) + pad;
  size_t n = 0;
  const uint8_t* fill = r.Rest(&n);
  Buffers original;
  for (int c = 0; c < planes; ++c) {
    original.plane[c].resize(static_cast<size_t>(absPitch) * height);
    for (size_t i = 0; i < original.plane[c].size(); ++i) {
      const size_t k = i + c * original.plane[c].size();
      original.plane[c][i] = n ? fill[k % n] : static_cast<uint8_t>(k * 131);
    }
  }
  Buffers start = original;
  if (apart)
    for (int c = 0; c < planes; ++c)
      for (uint8_t& b : start.plane[c]) b = static_cast<uint8_t>(~b);
  const size_t first = bottomUp ? static_cast<size_t>(absPitch) * (height - 1) : 0;
  const ptrdiff_t pitch = bottomUp ? -absPitch : absPitch;

  auto run = [&](const deep::DeepTransform& t, Buffers& dst) {
    Buffers& src = apart ? original : dst;
    if (packed) {
      t.ProcessPacked({reinterpret_cast<const uint16_t*>(src.plane[0].data() + first), pitch,
                       reinterpret_cast<uint16_t*>(dst.plane[0].data() + first), pitch, width,
                       height, step});
      return;
    }
    deep::PlanarFrame f{};
    for (int c = 0; c < 3; ++c) {
      f.src[c] = src.plane[c].data() + first;
      f.dst[c] = dst.plane[c].data() + first;
      f.srcPitch[c] = f.dstPitch[c] = pitch;
    }
    f.width = width;
    f.height = height;
    t.ProcessPlanar(f);
  };

  Buffers expected = start;
  run(*deep::MakeDeepTransform(model, p, format, SimdLevel::kScalar), expected);
  const Buffers kept = original;
  for (int i = 1; i < kSimdLevelCount; ++i) {
    const SimdLevel level = static_cast<SimdLevel>(i);
    if (!tinct::testing::CpuHas(level)) continue;
    auto t = deep::MakeDeepTransform(model, p, format, level);
    Buffers got = start;
    run(*t, got);
    bool same = t->Level() == level;
    for (int c = 0; c < planes; ++c)
      same = same && got.plane[c] == expected.plane[c] && original.plane[c] == kept.plane[c];
    if (!same) {
      std::fprintf(stderr,
                   "%s differs from scalar: %s %s%d %s step %d %s %dx%d pad %d %s hue %.17g "
                   "sat %.17g bright %.17g cont %.17g\n",
                   SimdLevelName(level), ModelName(model),
                   format.sample == deep::Sample::kUint   ? "u"
                   : format.sample == deep::Sample::kHalf ? "half"
                                                          : "float",
                   format.sample == deep::Sample::kUint ? format.bits : 0,
                   packed ? "packed" : "planar", step, apart ? "apart" : "in place", width, height,
                   pad, bottomUp ? "bottom-up" : "top-down", p.hue, p.sat, p.bright, p.cont);
      std::abort();
    }
  }
  return 0;
}
