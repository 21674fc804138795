// One run measures tinct's transforms on every level the CPU has, the peers a user would pick
// instead (OpenCV's HSV round trip written three ways, and HLS), the bound of each level (the
// cheapest pass of the same shape: one table lookup per channel) with memcpy, the table build
// and the scaling of frames in parallel, then prints the comparison (summary.cpp).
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
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/level_choice.h"
#include "core/transform.h"
#include "frames.h"
#include "lut_bound.h"
#include "summary.h"

namespace tinct::bench {
namespace {

const char* FormatName(int step) { return step == 3 ? "rgb24" : "rgb32"; }

// A typical grade: hue +20 degrees, saturation x1.2, brightness +5 levels, contrast x1.1.
const Parameters kGrade{20, 1.2, 5, 1.1};

// The view points into the vector's storage, so the vector must outlive it and not be resized.
// Rows are tight: 1920 * 3 = 5760 bytes for both the stride and the row at step 3.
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
  // The transform may report another level than the one asked for. Its speed would then stand
  // under the wrong name, so the run is marked as an error, which CollectingReporter leaves out.
  if (t->Level() != level) {
    st.SkipWithError("level not taken");
    return;
  }
  const std::vector<uint8_t>& src = frame->Bytes(step);
  std::vector<uint8_t> work = src;
  const FrameView v = ViewOf(work, step);
  for (auto _ : st) {
    st.PauseTiming();
    // Without a fresh copy the grade would be applied to its own result, and the content would
    // drift further with each iteration.
    std::memcpy(work.data(), src.data(), src.size());
    st.ResumeTiming();
    t->Process(v);
    benchmark::ClobberMemory();
  }
  SetPixelRate(st);
}

// OpenCV's HSV_FULL round trip with the same kind of grade: hue +20 degrees (FULL: hue spans
// 0..255, so it wraps as a byte), saturation x1.2 and value x1.1 + 5, saturating.
struct OpenCvGrade {
  cv::Mat hue, sat, level, all;  // 1x256 tables, 8-bit; `all` has three channels
  OpenCvGrade()
      : hue(1, 256, CV_8U), sat(1, 256, CV_8U), level(1, 256, CV_8U), all(1, 256, CV_8UC3) {
    const int hueShift = 20 * 256 / 360;
    for (int i = 0; i < 256; ++i) {
      hue.at<uint8_t>(i) = static_cast<uint8_t>((i + hueShift) & 255);
      sat.at<uint8_t>(i) = cv::saturate_cast<uint8_t>(i * 1.2);
      level.at<uint8_t>(i) = cv::saturate_cast<uint8_t>(i * 1.1 + 5);
      all.at<cv::Vec3b>(i) =
          cv::Vec3b(hue.at<uint8_t>(i), sat.at<uint8_t>(i), level.at<uint8_t>(i));
    }
  }
};

// The ways a user would write it. kLut3: one 3-channel cv::LUT on the HSV image (slow in
// OpenCV 4.6). kSplitConvert: split, a 1-channel LUT for the hue, saturating convertTo for
// saturation and value, merge. kSplitLut: split, a 1-channel LUT per channel, merge. kForEach:
// the three tables read in place by Mat::forEach, no split or merge.
// kNone: the two conversions alone, no grade: not a peer, the floor any middle adds to.
enum class CvWay { kLut3, kSplitConvert, kSplitLut, kForEach, kNone };
constexpr CvWay kCvWays[] = {CvWay::kLut3, CvWay::kSplitConvert, CvWay::kSplitLut, CvWay::kForEach,
                             CvWay::kNone};
const char* CvWayName(CvWay w) {
  switch (w) {
    case CvWay::kLut3:
      return "opencv_hsv_lut3";
    case CvWay::kSplitConvert:
      return "opencv_hsv_split_convert";
    case CvWay::kSplitLut:
      return "opencv_hsv_split_lut";
    case CvWay::kForEach:
      return "opencv_hsv_foreach";
    case CvWay::kNone:
      return "opencv_hsv_no_grade";
  }
  return "?";
}

struct OpenCvRoundTrip {
  const OpenCvGrade grade;
  cv::Mat model, planes[3];
  void Run(const cv::Mat& src, cv::Mat& dst, CvWay way, int step) {
    cv::cvtColor(src, model, cv::COLOR_BGR2HSV_FULL);
    if (way == CvWay::kNone) {
    } else if (way == CvWay::kLut3) {
      cv::LUT(model, grade.all, model);
    } else if (way == CvWay::kForEach) {
      const uint8_t* h = grade.hue.ptr<uint8_t>();
      const uint8_t* s = grade.sat.ptr<uint8_t>();
      const uint8_t* v = grade.level.ptr<uint8_t>();
      model.forEach<cv::Vec3b>(
          [h, s, v](cv::Vec3b& p, const int*) { p = cv::Vec3b(h[p[0]], s[p[1]], v[p[2]]); });
    } else {
      cv::split(model, planes);
      cv::LUT(planes[0], grade.hue, planes[0]);
      if (way == CvWay::kSplitConvert) {
        planes[1].convertTo(planes[1], -1, 1.2, 0);
        planes[2].convertTo(planes[2], -1, 1.1, 5);
      } else {
        cv::LUT(planes[1], grade.sat, planes[1]);
        cv::LUT(planes[2], grade.level, planes[2]);
      }
      cv::merge(planes, 3, model);
    }
    cv::cvtColor(model, dst, cv::COLOR_HSV2BGR_FULL, step);
  }
};

cv::Mat MatOf(const TestFrame& frame, int step) {
  return cv::Mat(kHeight, kWidth, step == 3 ? CV_8UC3 : CV_8UC4,
                 const_cast<uint8_t*>(frame.Bytes(step).data()));
}

void BmOpenCv(benchmark::State& st, const TestFrame* frame, int step, CvWay way) {
  const cv::Mat src = MatOf(*frame, step);
  OpenCvRoundTrip trip;
  cv::Mat dst;
  for (auto _ : st) {
    trip.Run(src, dst, way, step);
    benchmark::DoNotOptimize(dst.data);
  }
  SetPixelRate(st);
}

// The old HLS_FULL round trip with a 3-channel LUT, for the peers' table.
void BmOpenCvHls(benchmark::State& st, const TestFrame* frame, int step) {
  const cv::Mat src = MatOf(*frame, step);
  const OpenCvGrade g;
  cv::Mat lut(1, 256, CV_8UC3);
  for (int i = 0; i < 256; ++i)
    lut.at<cv::Vec3b>(i) =
        cv::Vec3b(g.hue.at<uint8_t>(i), g.level.at<uint8_t>(i), g.sat.at<uint8_t>(i));
  cv::Mat model, dst;
  for (auto _ : st) {
    cv::cvtColor(src, model, cv::COLOR_BGR2HLS_FULL);
    cv::LUT(model, lut, model);
    cv::cvtColor(model, dst, cv::COLOR_HLS2BGR_FULL, step);
    benchmark::DoNotOptimize(dst.data);
  }
  SetPixelRate(st);
}

// The faster ways count only if their bytes are within 1 level of the 3-channel LUT's (the same
// grade; convertTo rounds half to even where saturate_cast of a double may not). Returns the
// largest difference seen per way; throws past 1.
std::vector<std::string> CheckOpenCvWays(const TestFrame* frames, size_t count) {
  std::vector<std::string> lines;
  OpenCvRoundTrip trip;
  for (const CvWay way : {CvWay::kSplitConvert, CvWay::kSplitLut, CvWay::kForEach}) {
    double worst = 0;
    for (size_t f = 0; f < count; ++f)
      for (const int step : {4, 3}) {
        cv::Mat reference, out;
        trip.Run(MatOf(frames[f], step), reference, CvWay::kLut3, step);
        trip.Run(MatOf(frames[f], step), out, way, step);
        worst = std::max(worst, cv::norm(reference, out, cv::NORM_INF));
      }
    if (worst > 1)
      throw std::runtime_error(std::string(CvWayName(way)) + " differs from the 3-channel LUT by " +
                               std::to_string(worst) + " levels");
    lines.push_back(std::string(CvWayName(way)) + ": at most " + std::to_string(int(worst)) +
                    " level(s) from opencv_hsv_lut3 on every frame and format");
  }
  return lines;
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

// Tables with no pattern, so that a channel read through another's table shows.
ChannelTables BoundTables() {
  ChannelTables c;
  uint32_t x = 12345;
  for (auto& table : c.t)
    for (uint8_t& e : table) {
      x = x * 1103515245u + 12345u;
      e = uint8_t(x >> 23);
    }
  return c;
}

// Every pass gives the scalar pass's bytes, rows of odd widths (vector tails) included.
void CheckLutPasses(const TestFrame& frame) {
  const ChannelTables tables = BoundTables();
  for (const int step : {4, 3})
    for (const int width : {kWidth, kWidth - 3, 61, 7}) {
      std::vector<uint8_t> expected = frame.Bytes(step);
      const FrameView v{expected.data(), ptrdiff_t{kWidth} * step, width * step, kHeight, step};
      RunLutPass(LutPass::kScalar, tables, v);
      for (const LutPass p : kLutPasses) {
        if (!LutPassSupported(p)) continue;
        std::vector<uint8_t> got = frame.Bytes(step);
        RunLutPass(p, tables, FrameView{got.data(), v.pitch, v.rowSize, v.height, step});
        if (got != expected)
          throw std::runtime_error(std::string("bound pass ") + LutPassName(p) +
                                   " differs from the scalar pass (step " + std::to_string(step) +
                                   ", width " + std::to_string(width) + ")");
      }
    }
}

void BmLutPass(benchmark::State& st, const TestFrame* frame, int step, LutPass pass) {
  std::vector<uint8_t> work = frame->Bytes(step);
  const ChannelTables tables = BoundTables();
  for (auto _ : st) {
    RunLutPass(pass, tables, ViewOf(work, step));
    benchmark::ClobberMemory();
  }
  SetPixelRate(st);
}

// The instance is destroyed at the end of each iteration, so freeing the tables is timed too.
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
  const ChannelTables tables = BoundTables();
  for (auto _ : st) {
    tinct ? scalingInstance->Process(v) : RunLutPass(LutPass::kScalar, tables, v);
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
  // The level columns build each instance on its level, as TINCT_SIMD would have them built:
  // with the variable set, say what an instance without a level takes, to show they agree.
  if (const char* env = std::getenv("TINCT_SIMD"); env && *env) {
    in.defaultLevels =
        std::string("TINCT_SIMD=") + env + ": an instance built without a level takes";
    for (int m = 0; m < 3; ++m)
      in.defaultLevels += std::string(m ? ", " : " ") + ModelName(static_cast<Model>(m)) + " " +
                          SimdLevelName(MakeTransform(static_cast<Model>(m), kGrade)->Level());
  }
  for (const TestFrame& f : frames) in.frames.push_back(f.name);
  try {
    in.peerChecks = CheckOpenCvWays(frames, 2);
    for (const TestFrame& f : frames) CheckLutPasses(f);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tinct_bench: %s\n", e.what());
    return 1;
  }
  for (const LutPass p : kLutPasses)
    if (LutPassSupported(p) && LutPassLevel(p) <= best)
      in.boundPasses.push_back({LutPassName(p), SimdLevelName(LutPassLevel(p))});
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
      for (const CvWay way : kCvWays)
        benchmark::RegisterBenchmark(
            (std::string(CvWayName(way)) + "/" + f.name + "/" + FormatName(step)).c_str(), BmOpenCv,
            &f, step, way)
            ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(
          (std::string("opencv_hls_lut3/") + f.name + "/" + FormatName(step)).c_str(), BmOpenCvHls,
          &f, step)
          ->Unit(benchmark::kMillisecond);
      for (const LutPass p : kLutPasses)
        if (LutPassSupported(p) && LutPassLevel(p) <= best)
          benchmark::RegisterBenchmark(
              (std::string("bound_lut/") + LutPassName(p) + "/" + f.name + "/" + FormatName(step))
                  .c_str(),
              BmLutPass, &f, step, p)
              ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark((std::string("ceiling_memcpy/") + FormatName(step)).c_str(),
                                 BmMemcpy, &frames[0], step)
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
    auto* b = benchmark::RegisterBenchmark(tinct ? "scaling_tinct" : "scaling_lut", BmScaling,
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
