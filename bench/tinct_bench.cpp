// One run measures tinct's transforms on every level the CPU has, the peers a user would pick
// instead (OpenCV's HSV and HLS round trips), the memory ceiling, the table build and the
// scaling of frames in parallel, then prints the comparison (summary.cpp).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <thread>

#include "core/level_choice.h"
#include "core/transform.h"
#include "frames.h"
#include "summary.h"

namespace tinct::bench {
namespace {

const char* FormatName(int step) { return step == 3 ? "rgb24" : "rgb32"; }

// A typical grade: hue +20 degrees, saturation x1.2, brightness +5 levels, contrast x1.1.
const Parameters kGrade{20, 1.2, 5, 1.1};

FrameView ViewOf(std::vector<uint8_t>& bytes, int step) {
  return FrameView{bytes.data(), ptrdiff_t{kWidth} * step, kWidth * step, kHeight, step};
}

void SetPixelRate(benchmark::State& st) {
  st.counters["Mpix/s"] = benchmark::Counter(double(kPixels) * double(st.iterations()) / 1e6,
                                             benchmark::Counter::kIsRate);
}

// Each iteration adjusts a fresh copy of the frame in place (the copy is not timed).
void BmTinct(benchmark::State& st, const TestFrame* frame, int step, Model model, SimdLevel level) {
  const std::unique_ptr<const Transform> t = MakeTransform(model, kGrade, level);
  if (t->Level() != level) {
    st.SkipWithError("level not taken");
    return;
  }
  const std::vector<uint8_t>& src = frame->Bytes(step);
  std::vector<uint8_t> work = src;
  const FrameView v = ViewOf(work, step);
  for (auto _ : st) {
    st.PauseTiming();
    std::memcpy(work.data(), src.data(), src.size());
    st.ResumeTiming();
    t->Process(v);
    benchmark::ClobberMemory();
  }
  SetPixelRate(st);
}

// OpenCV: BGR(A) -> HSV_FULL or HLS_FULL, the same kind of grade through a 3-channel LUT, back.
void BmOpenCv(benchmark::State& st, const TestFrame* frame, int step, bool hls) {
  cv::Mat src(kHeight, kWidth, step == 3 ? CV_8UC3 : CV_8UC4,
              const_cast<uint8_t*>(frame->Bytes(step).data()));
  cv::Mat lut(1, 256, CV_8UC3);
  const int hueShift = 20 * 256 / 360;  // FULL: hue spans 0..255
  for (int i = 0; i < 256; ++i) {
    cv::Vec3b& e = lut.at<cv::Vec3b>(0, i);
    const uint8_t sat = cv::saturate_cast<uint8_t>(i * 1.2);
    const uint8_t level = cv::saturate_cast<uint8_t>(i * 1.1 + 5);
    e[0] = static_cast<uint8_t>((i + hueShift) & 255);
    e[1] = hls ? level : sat;
    e[2] = hls ? sat : level;
  }
  cv::Mat model, dst;
  const int there = hls ? cv::COLOR_BGR2HLS_FULL : cv::COLOR_BGR2HSV_FULL;
  const int back = hls ? cv::COLOR_HLS2BGR_FULL : cv::COLOR_HSV2BGR_FULL;
  for (auto _ : st) {
    cv::cvtColor(src, model, there);
    cv::LUT(model, lut, model);
    cv::cvtColor(model, dst, back, step);
    benchmark::DoNotOptimize(dst.data);
  }
  SetPixelRate(st);
}

void BmMemcpy(benchmark::State& st, const TestFrame* frame, int step) {
  const std::vector<uint8_t>& src = frame->Bytes(step);
  std::vector<uint8_t> dst(src.size());
  for (auto _ : st) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::ClobberMemory();
  }
  SetPixelRate(st);
}

// The trivial per-pixel pass: one 256-entry table per channel, in place, alpha untouched.
struct TrivialLut {
  std::array<std::array<uint8_t, 256>, 3> t;
  TrivialLut() {
    for (int i = 0; i < 256; ++i)
      t[0][i] = uint8_t(255 - i), t[1][i] = uint8_t(i ^ 0x55), t[2][i] = uint8_t(255 - i);
  }
  void Process(const FrameView& v) const {
    ProcessFrame(v, [this](int b, int g, int r) { return Bgr{t[0][b], t[1][g], t[2][r]}; });
  }
};

void BmTrivial(benchmark::State& st, const TestFrame* frame, int step) {
  std::vector<uint8_t> work = frame->Bytes(step);
  const TrivialLut lut;
  for (auto _ : st) {
    lut.Process(ViewOf(work, step));
    benchmark::ClobberMemory();
  }
  SetPixelRate(st);
}

void BmTableBuild(benchmark::State& st, Model model, SimdLevel level) {
  for (auto _ : st) {
    const std::unique_ptr<const Transform> t = MakeTransform(model, kGrade, level);
    benchmark::DoNotOptimize(t.get());
  }
}

// Frames in parallel: each thread adjusts its own frame in place, sharing one instance as a
// host shares a filter. Hue only, so repeated passes keep the content natural.
const Transform* scalingInstance = nullptr;

void BmScaling(benchmark::State& st, const TestFrame* frame, bool tinct) {
  std::vector<uint8_t> work = frame->Bytes(4);
  const FrameView v = ViewOf(work, 4);
  const TrivialLut lut;
  for (auto _ : st) {
    tinct ? scalingInstance->Process(v) : lut.Process(v);
    benchmark::ClobberMemory();
  }
  SetPixelRate(st);
}

// "value avx2: single/single 3.1 us, read/single 3.4 us, ...", per transform and timed level.
std::vector<std::string> FormChoiceLines() {
  std::vector<std::string> lines;
  const WorkTimes& t = MeasuredTimes();
  const ModelTimes* byModel[3] = {&t.value, &t.lightness, &t.intensity};
  for (int m = 0; m < 3; ++m) {
    for (int l = 1; l < kSimdLevelCount; ++l) {
      const std::vector<FormTime>& forms = byModel[m]->forms[l];
      if (forms.empty()) continue;
      std::string line = std::string(ModelName(static_cast<Model>(m))) + " " +
                         SimdLevelName(static_cast<SimdLevel>(l)) + ":";
      for (const FormTime& f : forms) {
        char figure[64];
        std::snprintf(figure, sizeof figure, " %s/%s %.1f us,",
                      fast_path::CellSourceName(f.forms.hueCodes),
                      m == 2 ? "-" : fast_path::CellSourceName(f.forms.quotients), f.seconds * 1e6);
        line += figure;
      }
      line.pop_back();
      lines.push_back(line);
    }
  }
  return lines;
}

}  // namespace
}  // namespace tinct::bench

int main(int argc, char** argv) {
  using namespace tinct;
  using namespace tinct::bench;
  SummaryInput in;
  // Read before Initialize takes the benchmark flags out; --dll_figures=FILE (kernel_rounds.sh's
  // medians, for the summary's DLL columns) is ours and taken out here.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--benchmark_repetitions=", 24) == 0)
      in.repetitions = std::atoi(argv[i] + 24);
    if (std::strncmp(argv[i], "--dll_figures=", 14) != 0) {
      argv[kept++] = argv[i];
      continue;
    }
    try {
      in.kernel = ReadKernelFigures(argv[i] + 14);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "tinct_bench: --dll_figures: %s\n", e.what());
      return 1;
    }
  }
  argc = kept;
  argv[argc] = nullptr;
  benchmark::Initialize(&argc, argv);
  cv::setNumThreads(0);  // OpenCV runs sequentially: per-core comparison

  const TestFrame frames[] = {FfmpegTestFrame(), GradientFrame()};
  const SimdLevel best = BestSupportedSimdLevel();
  std::vector<SimdLevel> levels;
  for (int l = 0; l <= static_cast<int>(best); ++l) levels.push_back(static_cast<SimdLevel>(l));

  in.bestLevel = SimdLevelName(best);
  in.measuredLevels = std::string("value ") + SimdLevelName(MeasuredSimdLevel(Model::kValue)) +
                      ", lightness " + SimdLevelName(MeasuredSimdLevel(Model::kLightness)) +
                      ", intensity " + SimdLevelName(MeasuredSimdLevel(Model::kIntensity));
  in.formChoices = FormChoiceLines();
  for (const TestFrame& f : frames) in.frames.push_back(f.name);
  for (const SimdLevel l : levels) in.levels.push_back(SimdLevelName(l));

  for (const int step : {4, 3}) {
    for (const TestFrame& f : frames) {
      for (int m = 0; m < 3; ++m)
        for (const SimdLevel l : levels)
          benchmark::RegisterBenchmark(
              (std::string("tinct/") + ModelName(static_cast<Model>(m)) + "/" + f.name + "/" +
               FormatName(step) + "/" + SimdLevelName(l))
                  .c_str(),
              BmTinct, &f, step, static_cast<Model>(m), l)
              ->Unit(benchmark::kMillisecond);
      for (const bool hls : {false, true})
        benchmark::RegisterBenchmark(
            (std::string(hls ? "opencv_hls/" : "opencv_hsv/") + f.name + "/" + FormatName(step))
                .c_str(),
            BmOpenCv, &f, step, hls)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark((std::string("ceiling_memcpy/") + FormatName(step)).c_str(),
                                 BmMemcpy, &frames[0], step)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("ceiling_trivial/") + FormatName(step)).c_str(),
                                 BmTrivial, &frames[0], step)
        ->Unit(benchmark::kMillisecond);
  }
  for (int m = 0; m < 3; ++m)
    for (const SimdLevel l : {SimdLevel::kScalar, best}) {
      benchmark::RegisterBenchmark(
          (std::string("table_build/") + ModelName(static_cast<Model>(m)) + "/" + SimdLevelName(l))
              .c_str(),
          BmTableBuild, static_cast<Model>(m), l)
          ->Unit(benchmark::kMicrosecond);
      if (best == SimdLevel::kScalar) break;
    }

  const std::unique_ptr<const Transform> scaling =
      MakeTransform(Model::kValue, Parameters{20, 1, 0, 1}, best);
  scalingInstance = scaling.get();
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (int t = 1; t < cores; t *= 2) in.threads.push_back(t);
  in.threads.push_back(cores);
  for (const bool tinct : {true, false}) {
    auto* b = benchmark::RegisterBenchmark(tinct ? "scaling_tinct" : "scaling_trivial", BmScaling,
                                           &frames[0], tinct);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
    for (const int t : in.threads) b->Threads(t);
  }

  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSummary(reporter, in);
  benchmark::Shutdown();
  return 0;
}
