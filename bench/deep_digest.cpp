// Digests of the deep core's output over every 8-bit colour lifted to each deep format, plus the
// inputs that take the other branches (integers above full scale, every half bit pattern, float
// NaN, infinities, negative zero, subnormals, out-of-range values) and random words, for several
// grades, every model and every level this CPU has. A change meant only to speed the core up
// must leave every line as it was: run this program built on the old core and on the new one and
// compare the outputs (one line per case: "format model grade level digest").
//
// Rows are a prime width, so every level's tail is taken, and the destination's padding past the
// width is part of the digest (nothing may be written there).
//
//   deep_digest [--levels-of-scalar]   (the second: every level's line names "scalar" if equal)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/deep/deep_transform.h"

using namespace tinct;
using namespace tinct::deep;

namespace {

constexpr int kWidth = 1021;  // prime: not a multiple of any level's lanes
constexpr int kPad = 8;       // samples of padding per destination row, filled with a marker

uint64_t Fnv(uint64_t h, const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}

uint32_t FloatBits(float v) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Pixels as three channel words (uint16 samples or float bits), red, green, blue.
struct Pixels {
  std::vector<uint32_t> c[3];
  void Add(uint32_t r, uint32_t g, uint32_t b) {
    c[0].push_back(r);
    c[1].push_back(g);
    c[2].push_back(b);
  }
  size_t Size() const { return c[0].size(); }
};

Pixels UintPixels(int bits) {
  Pixels p;
  const uint32_t full = (1u << bits) - 1;
  for (uint32_t r = 0; r < 256; ++r)
    for (uint32_t g = 0; g < 256; ++g)
      for (uint32_t b = 0; b < 256; ++b)
        p.Add((r * full + 127) / 255, (g * full + 127) / 255, (b * full + 127) / 255);
  std::mt19937 rng(bits);
  for (int i = 0; i < 200000; ++i) p.Add(rng() & 0xffff, rng() & 0xffff, rng() & 0xffff);
  for (uint32_t v = 0; v < 65536; v += 7) p.Add(v, full, 65535 - v);  // above full scale
  return p;
}

Pixels HalfPixels() {
  Pixels p;
  for (uint32_t r = 0; r < 256; ++r)
    for (uint32_t g = 0; g < 256; ++g)
      for (uint32_t b = 0; b < 256; ++b)
        p.Add(FloatToHalf(r / 255.0f), FloatToHalf(g / 255.0f), FloatToHalf(b / 255.0f));
  std::mt19937 rng(99);
  for (uint32_t v = 0; v < 65536; ++v) {  // every pattern in each channel
    const uint32_t x = rng() & 0xffff, y = rng() & 0x3fff;
    p.Add(v, x, y);
    p.Add(y, v, x);
    p.Add(x, y, v);
  }
  for (int i = 0; i < 200000; ++i) p.Add(rng() & 0x3fff, rng() & 0x3fff, rng() & 0x3fff);
  return p;
}

Pixels FloatPixels() {
  Pixels p;
  for (uint32_t r = 0; r < 256; ++r)
    for (uint32_t g = 0; g < 256; ++g)
      for (uint32_t b = 0; b < 256; ++b)
        p.Add(FloatBits(r / 255.0f), FloatBits(g / 255.0f), FloatBits(b / 255.0f));
  const uint32_t special[] = {0x7fc00000u, 0xffc00000u, 0x7f800001u, 0x7f800000u, 0xff800000u,
                              0x80000000u, 0x00000001u, 0x00800000u, 0x3f800001u, 0x40000000u,
                              0xbf800000u, 0x3f7fffffu, 0x33800000u, 0x3effffffu, 0x3f000000u};
  for (uint32_t a : special)
    for (uint32_t b : special)
      for (uint32_t c : special) p.Add(a, b, c);
  std::mt19937 rng(7);
  for (int i = 0; i < 200000; ++i) p.Add(rng(), rng(), rng());  // every kind of float
  for (int i = 0; i < 200000; ++i)
    p.Add(FloatBits(std::ldexp(float(rng() >> 8), -24) * 1.2f - 0.1f),
          FloatBits(std::ldexp(float(rng() >> 8), -24) * 1.2f - 0.1f),
          FloatBits(std::ldexp(float(rng() >> 8), -24) * 1.2f - 0.1f));
  return p;
}

struct Grade {
  const char* name;
  Parameters p;
};
const Grade kGrades[] = {{"typical", {20, 1.2, 5, 1.1}},
                         {"identity", {0, 1, 0, 1}},
                         {"strong", {200, -0.7, -40, 2.5}},
                         {"extreme", {359.99, 3, 300, -1.5}}};

struct Case {
  std::string format;  // "uint10", "half", "float", "rgb48_16", "rgb64_12"
  SampleFormat sf;
  int step;  // 0 planar, 3 or 4 packed
  const Pixels* pixels;
};

// One frame through one transform, in place or not; the digest of the destination (with its
// padding) and, for packed frames, of the alpha it carried.
uint64_t Digest(const DeepTransform& t, const Case& c, bool inPlace) {
  const size_t n = c.pixels->Size();
  const int height = static_cast<int>((n + kWidth - 1) / kWidth);
  const int bytes = BytesPerSample(c.sf);
  uint64_t h = 0xcbf29ce484222325ull;
  if (c.step == 0) {
    const ptrdiff_t pitch = ptrdiff_t{kWidth + kPad} * bytes;
    std::vector<uint8_t> src[3], dst[3];
    PlanarFrame fr{};
    for (int ch = 0; ch < 3; ++ch) {
      src[ch].assign(size_t(pitch) * height, 0);
      dst[ch].assign(size_t(pitch) * height, 0xa5);
      for (size_t i = 0; i < size_t(kWidth) * height; ++i) {
        const uint32_t v = c.pixels->c[ch][i < n ? i : i % n];
        uint8_t* at = src[ch].data() + (i / kWidth) * pitch + (i % kWidth) * bytes;
        if (bytes == 4)
          std::memcpy(at, &v, 4);
        else {
          const uint16_t w = static_cast<uint16_t>(v);
          std::memcpy(at, &w, 2);
        }
      }
      for (int y = 0; y < height; ++y)  // the source's padding marked too (in place: kept)
        std::memset(src[ch].data() + y * pitch + kWidth * bytes, 0x5a, kPad * bytes);
      fr.src[ch] = src[ch].data();
      fr.srcPitch[ch] = pitch;
      fr.dst[ch] = inPlace ? src[ch].data() : dst[ch].data();
      fr.dstPitch[ch] = pitch;
    }
    fr.width = kWidth;
    fr.height = height;
    t.ProcessPlanar(fr);
    for (int ch = 0; ch < 3; ++ch) {
      const std::vector<uint8_t>& out = inPlace ? src[ch] : dst[ch];
      h = Fnv(h, out.data(), out.size());
    }
    return h;
  }
  const ptrdiff_t pitch = ptrdiff_t{kWidth * c.step + kPad} * 2;
  std::vector<uint16_t> src(size_t(pitch / 2) * height, 0x5a5a), dst(src.size(), 0xa5a5);
  std::mt19937 rng(3);
  for (size_t i = 0; i < size_t(kWidth) * height; ++i) {
    const size_t k = i < n ? i : i % n;
    uint16_t* px = src.data() + (i / kWidth) * (pitch / 2) + (i % kWidth) * c.step;
    px[0] = static_cast<uint16_t>(c.pixels->c[2][k]);
    px[1] = static_cast<uint16_t>(c.pixels->c[1][k]);
    px[2] = static_cast<uint16_t>(c.pixels->c[0][k]);
    if (c.step == 4) px[3] = static_cast<uint16_t>(rng());
  }
  PackedFrame fr{src.data(), pitch, inPlace ? src.data() : dst.data(), pitch, kWidth,
                 height,     c.step};
  t.ProcessPacked(fr);
  const std::vector<uint16_t>& out = inPlace ? src : dst;
  return Fnv(h, out.data(), out.size() * 2);
}

}  // namespace

int main(int argc, char** argv) {
  const bool asScalar = argc > 1 && std::strcmp(argv[1], "--levels-of-scalar") == 0;
  std::vector<std::unique_ptr<Pixels>> store;
  std::vector<Case> cases;
  for (int bits = 9; bits <= 16; ++bits) {
    store.push_back(std::make_unique<Pixels>(UintPixels(bits)));
    cases.push_back({"uint" + std::to_string(bits), {Sample::kUint, bits}, 0, store.back().get()});
    if (bits == 16 || bits == 12 || bits == 10) {
      cases.push_back(
          {"rgb48_" + std::to_string(bits), {Sample::kUint, bits}, 3, store.back().get()});
      cases.push_back(
          {"rgb64_" + std::to_string(bits), {Sample::kUint, bits}, 4, store.back().get()});
    }
  }
  store.push_back(std::make_unique<Pixels>(HalfPixels()));
  cases.push_back({"half", {Sample::kHalf, 16}, 0, store.back().get()});
  store.push_back(std::make_unique<Pixels>(FloatPixels()));
  cases.push_back({"float", {Sample::kFloat, 32}, 0, store.back().get()});

  const int best = static_cast<int>(BestSupportedSimdLevel());
  const Model models[] = {Model::kValue, Model::kLightness, Model::kIntensity};
  struct Job {
    const Case* c;
    Model model;
    const Grade* grade;
    int level;
    bool inPlace;
    uint64_t digest;
  };
  std::vector<Job> jobs;
  for (const Case& c : cases)
    for (Model m : models)
      for (const Grade& g : kGrades)
        for (int l = 0; l <= best; ++l)
          for (bool inPlace : {false, true}) jobs.push_back({&c, m, &g, l, inPlace, 0});
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < threads; ++w)
    pool.emplace_back([&, w] {
      for (size_t j = w; j < jobs.size(); j += threads) {
        Job& job = jobs[j];
        const auto t = MakeDeepTransform(job.model, job.grade->p, job.c->sf,
                                         static_cast<SimdLevel>(job.level));
        job.digest = Digest(*t, *job.c, job.inPlace);
      }
    });
  for (std::thread& t : pool) t.join();
  for (const Job& j : jobs)
    std::printf("%s %s %s %s %s %016llx\n", j.c->format.c_str(), ModelName(j.model), j.grade->name,
                j.inPlace ? "inplace" : "copy",
                asScalar ? "scalar" : SimdLevelName(static_cast<SimdLevel>(j.level)),
                static_cast<unsigned long long>(j.digest));
  return 0;
}
