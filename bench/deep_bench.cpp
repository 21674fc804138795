// The deep core's speed on one core: Mpix/s of each deep format (16- and 10-bit planar, packed
// RGB48 and RGB64, half and float planar), model and level on a 1080p frame, beside the 8-bit
// path (RGB32 and RGB24) at the same level, and the time to build one deep instance. Prints
// Google Benchmark's lines, then a table per model with each format's ratio to 8-bit RGB32.
//
//   deep_bench [--benchmark_filter=...] [other Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/deep/deep_transform.h"
#include "core/transform.h"
#include "frames.h"

namespace tinct::bench {
namespace {

// The 8-bit benchmark program's typical grade: hue +20, saturation x1.2, +5 levels, x1.1.
const Parameters kGrade{20, 1.2, 5, 1.1};

// How a deep frame is laid out; "planar16" and the others name the rows of the table.
struct DeepFormat {
  const char* name;
  deep::SampleFormat format;
  int step;  // 0 planar, else packed samples per pixel
};
const DeepFormat kFormats[] = {
    {"planar16", {deep::Sample::kUint, 16}, 0}, {"planar10", {deep::Sample::kUint, 10}, 0},
    {"rgb48", {deep::Sample::kUint, 16}, 3},    {"rgb64", {deep::Sample::kUint, 16}, 4},
    {"half", {deep::Sample::kHalf, 16}, 0},     {"float", {deep::Sample::kFloat, 32}, 0},
};

// The 8-bit frame's colours on the deep format's scale, the low bits filled by a fixed pattern
// so the frame uses the depth (a lifted frame would only hold multiples of 257).
struct DeepFrame {
  std::vector<uint8_t> planes[3];  // red, green, blue; or one interleaved plane
  std::vector<uint8_t> out[3];
  ptrdiff_t pitch = 0;
};

double Unit(const TestFrame& f, size_t i, int c, int bits) {
  const int v = f.bgr24[i * 3 + 2 - c];  // red first
  const double fine = double((i * 7 + size_t(c) * 3) % 256) / 256.0;
  const double full = (1 << bits) - 1;
  const double x = (v * full / 255.0 + fine) / full;
  return x > 1 ? 1 : x;
}

DeepFrame MakeFrame(const TestFrame& f, const DeepFormat& d) {
  DeepFrame fr;
  if (d.step != 0) {
    fr.pitch = ptrdiff_t{kWidth} * d.step * 2;
    fr.planes[0].resize(size_t(fr.pitch) * kHeight);
    fr.out[0].resize(fr.planes[0].size());
    uint16_t* p = reinterpret_cast<uint16_t*>(fr.planes[0].data());
    const double full = (1 << d.format.bits) - 1;
    for (size_t i = 0; i < kPixels; ++i)
      for (int c = 0; c < d.step; ++c)  // blue, green, red, alpha
        p[i * d.step + c] =
            c == 3 ? 65535 : static_cast<uint16_t>(Unit(f, i, 2 - c, d.format.bits) * full);
    return fr;
  }
  const int bytes = deep::BytesPerSample(d.format);
  fr.pitch = ptrdiff_t{kWidth} * bytes;
  for (int c = 0; c < 3; ++c) {
    fr.planes[c].resize(size_t(fr.pitch) * kHeight);
    fr.out[c].resize(fr.planes[c].size());
    for (size_t i = 0; i < kPixels; ++i) {
      const double x = Unit(f, i, c, d.format.sample == deep::Sample::kUint ? d.format.bits : 16);
      uint8_t* at = fr.planes[c].data() + i * bytes;
      if (d.format.sample == deep::Sample::kFloat) {
        const float v = static_cast<float>(x);
        std::memcpy(at, &v, 4);
      } else {
        const uint16_t v = d.format.sample == deep::Sample::kHalf
                               ? deep::FloatToHalf(static_cast<float>(x))
                               : static_cast<uint16_t>(x * ((1 << d.format.bits) - 1));
        std::memcpy(at, &v, 2);
      }
    }
  }
  return fr;
}

void SetPixelRate(benchmark::State& st) {
  st.counters["Mpix/s"] = benchmark::Counter(double(kPixels) * double(st.iterations()) / 1e6,
                                             benchmark::Counter::kIsRate);
}

// Source to destination, as VapourSynth and a copy-on-write host run it: no copy to untime.
void BmDeep(benchmark::State& st, const DeepFrame* fr, const DeepFormat* d, Model model,
            SimdLevel level) {
  const auto t = deep::MakeDeepTransform(model, kGrade, d->format, level);
  if (t->Level() != level) {
    st.SkipWithError("level not taken");
    return;
  }
  DeepFrame& f = *const_cast<DeepFrame*>(fr);
  for (auto _ : st) {
    if (d->step != 0) {
      t->ProcessPacked({reinterpret_cast<const uint16_t*>(f.planes[0].data()), f.pitch,
                        reinterpret_cast<uint16_t*>(f.out[0].data()), f.pitch, kWidth, kHeight,
                        d->step});
    } else {
      deep::PlanarFrame p{};
      for (int c = 0; c < 3; ++c) {
        p.src[c] = f.planes[c].data();
        p.srcPitch[c] = f.pitch;
        p.dst[c] = f.out[c].data();
        p.dstPitch[c] = f.pitch;
      }
      p.width = kWidth;
      p.height = kHeight;
      t->ProcessPlanar(p);
    }
    benchmark::ClobberMemory();
  }
  SetPixelRate(st);
}

// The 8-bit path in place on a fresh copy of the frame each time (the copy not timed), as the
// 8-bit benchmark program does.
void BmEight(benchmark::State& st, const TestFrame* frame, int step, Model model, SimdLevel level) {
  const std::unique_ptr<const Transform> t = MakeTransform(model, kGrade, level);
  if (t->Level() != level) {
    st.SkipWithError("level not taken");
    return;
  }
  const std::vector<uint8_t>& src = frame->Bytes(step);
  std::vector<uint8_t> work = src;
  const FrameView v{work.data(), ptrdiff_t{kWidth} * step, kWidth * step, kHeight, step};
  for (auto _ : st) {
    st.PauseTiming();
    std::memcpy(work.data(), src.data(), src.size());
    st.ResumeTiming();
    t->Process(v);
    benchmark::ClobberMemory();
  }
  SetPixelRate(st);
}

void BmBuild(benchmark::State& st, Model model, const DeepFormat* d) {
  for (auto _ : st) {
    const auto t = deep::MakeDeepTransform(model, kGrade, d->format);
    benchmark::DoNotOptimize(t.get());
  }
}

// Console output as usual, and each benchmark's figure (the median when repeated) kept by name.
class Collecting : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const bool aggregate = r.run_type == Run::RT_Aggregate;
      if (aggregate && r.aggregate_name != "median") continue;
      const std::string name = r.run_name.function_name;
      Figure& f = figures_[name];
      if (f.median && !aggregate) continue;
      const auto it = r.counters.find("Mpix/s");
      f.mpix = it == r.counters.end() ? 0 : double(it->second);
      f.micros = r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMicrosecond ? 1 : 1e-3);
      f.median = aggregate;
    }
  }
  double Mpix(const std::string& name) const {
    const auto it = figures_.find(name);
    return it == figures_.end() ? 0 : it->second.mpix;
  }
  double Micros(const std::string& name) const {
    const auto it = figures_.find(name);
    return it == figures_.end() ? 0 : it->second.micros;
  }

 private:
  struct Figure {
    double mpix = 0, micros = 0;
    bool median = false;
  };
  std::map<std::string, Figure> figures_;
};

void PrintTable(const Collecting& r, const std::vector<SimdLevel>& levels) {
  std::printf("\n== Deep core, Mpix/s on one core, 1920x1080, source to destination");
  std::printf(" (x = the format's rate / 8-bit RGB32's at that level)\n");
  for (int m = 0; m < 3; ++m) {
    const char* model = ModelName(static_cast<Model>(m));
    std::printf("%-10s %-9s", model, "format");
    for (SimdLevel l : levels) std::printf(" %15s", SimdLevelName(l));
    std::printf("\n");
    std::vector<std::string> rows = {"rgb32", "rgb24"};
    for (const DeepFormat& d : kFormats) rows.push_back(d.name);
    for (const std::string& row : rows) {
      std::printf("%-10s %-9s", "", row.c_str());
      for (SimdLevel l : levels) {
        const std::string lv = SimdLevelName(l);
        const bool eight = row == "rgb32" || row == "rgb24";
        const double v = r.Mpix((eight ? "tinct8/" : "deep/") + row + "/" + model + "/" + lv);
        const double base = r.Mpix(std::string("tinct8/rgb32/") + model + "/" + lv);
        if (v == 0)
          std::printf(" %15s", "-");
        else if (row == "rgb32" || base == 0)
          std::printf(" %8.1f       ", v);
        else
          std::printf(" %8.1f %5.2fx", v, v / base);
      }
      std::printf("\n");
    }
  }
  std::printf("Building one deep instance (no tables), best level:");
  for (int m = 0; m < 3; ++m)
    std::printf(" %s %.2f us%s", ModelName(static_cast<Model>(m)),
                r.Micros(std::string("deep_build/") + ModelName(static_cast<Model>(m))),
                m < 2 ? "," : "\n");
}

}  // namespace
}  // namespace tinct::bench

int main(int argc, char** argv) {
  using namespace tinct;
  using namespace tinct::bench;
  benchmark::Initialize(&argc, argv);
  TestFrame frame;
  try {
    frame = FfmpegTestFrame();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "deep_bench: %s; the gradient frame instead\n", e.what());
    frame = GradientFrame();
  }
  std::vector<DeepFrame> frames;
  for (const DeepFormat& d : kFormats) frames.push_back(MakeFrame(frame, d));

  const SimdLevel best = BestSupportedSimdLevel();
  std::vector<SimdLevel> levels;
  for (int l = 0; l <= static_cast<int>(best); ++l) levels.push_back(static_cast<SimdLevel>(l));
  for (int m = 0; m < 3; ++m) {
    const auto model = static_cast<Model>(m);
    const std::string name = ModelName(model);
    for (SimdLevel l : levels) {
      for (int step : {4, 3})
        benchmark::RegisterBenchmark(("tinct8/" + std::string(step == 4 ? "rgb32/" : "rgb24/") +
                                      name + "/" + SimdLevelName(l))
                                         .c_str(),
                                     BmEight, &frame, step, model, l)
            ->Unit(benchmark::kMillisecond);
      for (size_t f = 0; f < std::size(kFormats); ++f)
        benchmark::RegisterBenchmark(
            ("deep/" + std::string(kFormats[f].name) + "/" + name + "/" + SimdLevelName(l)).c_str(),
            BmDeep, &frames[f], &kFormats[f], model, l)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark(("deep_build/" + name).c_str(), BmBuild, model, &kFormats[0])
        ->Unit(benchmark::kMicrosecond);
  }
  Collecting reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTable(reporter, levels);
  benchmark::Shutdown();
  return 0;
}
