// What a parameter change costs a frei0r filter: update on a 1080p frame with the values as they
// were (tables reused) and with a value changed before every frame (tables built in update), in
// one run; and the table build alone. The difference of the first two is what a host that
// keyframes a parameter pays per frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "frames.h"
#include "frei0r/instance.h"

namespace tinct::bench {
namespace {

using frei0r::Effect;
using frei0r::Instance;

struct Filter {
  const char* name;
  Effect model;
  double lightness;
};
const Filter kFilters[] = {
    {"tinctora", Effect::kTinctora, 0.0},
    {"tinctora_lightness", Effect::kTinctora, 1.0},
    {"tinctivo", Effect::kTinctivo, 0.0},
};

const std::vector<uint32_t>& Frame() {
  static const std::vector<uint32_t> words = [] {
    const TestFrame f = FfmpegTestFrame();
    std::vector<uint32_t> w(kPixels);
    std::memcpy(w.data(), f.bgra.data(), f.bgra.size());
    return w;
  }();
  return words;
}

void SetRates(benchmark::State& st) {
  st.counters["frames/s"] =
      benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
  st.counters["Mpix/s"] = benchmark::Counter(double(kPixels) * double(st.iterations()) / 1e6,
                                             benchmark::Counter::kIsRate);
}

void BmUpdate(benchmark::State& st, Filter filter, bool changeEveryFrame) {
  const std::vector<uint32_t>& in = Frame();
  std::vector<uint32_t> out(in.size());
  Instance inst(filter.model, kWidth, kHeight);
  inst.SetValue(frei0r::kLightness, filter.lightness);
  inst.SetValue(frei0r::kSat, 0.55);
  inst.Update(in.data(), out.data());  // first tables out of the loop
  int n = 0;
  for (auto _ : st) {
    // Every host sets each value before each frame; a keyframed hue moves a degree a frame.
    inst.SetValue(frei0r::kHue, changeEveryFrame ? 0.5 + (++n % 360) / 360.0 : 0.55);
    inst.Update(in.data(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  SetRates(st);
}

// As a host streams frames: each update reads a frame the host's thread has just written (as
// a demuxer's read leaves it) and writes an output not in cache, four of each in turn (64 MiB,
// more than the L3 holds). The host's writing is not timed.
void BmUpdateStreamed(benchmark::State& st, Filter filter) {
  const std::vector<uint32_t>& source = Frame();
  constexpr int kFrames = 4;
  std::vector<std::vector<uint32_t>> in(kFrames, source), out(kFrames, source);
  Instance inst(filter.model, kWidth, kHeight);
  inst.SetValue(frei0r::kLightness, filter.lightness);
  inst.SetValue(frei0r::kSat, 0.55);
  inst.SetValue(frei0r::kHue, 0.55);
  inst.Update(in[0].data(), out[0].data());
  int k = 0;
  for (auto _ : st) {
    k = (k + 1) % kFrames;
    st.PauseTiming();
    std::memcpy(in[k].data(), source.data(), source.size() * 4);
    st.ResumeTiming();
    inst.Update(in[k].data(), out[k].data());
    benchmark::DoNotOptimize(out[k].data());
  }
  SetRates(st);
}

void BmTableBuild(benchmark::State& st, Filter filter) {
  frei0r::HostValues values = frei0r::DefaultHostValues();
  values[frei0r::kLightness] = filter.lightness;
  int n = 0;
  for (auto _ : st) {
    values[frei0r::kHue] = 0.5 + (++n % 360) / 360.0;
    auto tables =
        frei0r::MakeSettingsTransform(filter.model, frei0r::SettingsFor(filter.model, values));
    benchmark::DoNotOptimize(tables.get());
  }
}

int Register() {
  for (const Filter& f : kFilters) {
    benchmark::RegisterBenchmark((std::string("frei0r_update/") + f.name + "/values_kept").c_str(),
                                 BmUpdate, f, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        (std::string("frei0r_update/") + f.name + "/hue_changed_every_frame").c_str(), BmUpdate, f,
        true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("frei0r_update/") + f.name + "/streamed").c_str(),
                                 BmUpdateStreamed, f)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((std::string("frei0r_table_build/") + f.name).c_str(),
                                 BmTableBuild, f)
        ->Unit(benchmark::kMillisecond);
  }
  return 0;
}
const int registered = Register();

}  // namespace
}  // namespace tinct::bench

BENCHMARK_MAIN();
