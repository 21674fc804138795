#include "summary.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace tinct::bench {
namespace {

std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown CPU";
}

const char* Mark(bool met) { return met ? "met" : "MISSED"; }

}  // namespace

void CollectingReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    const bool median = run.run_type == Run::RT_Aggregate;
    if (median && run.aggregate_name != "median") continue;
    std::string name = run.run_name.function_name;
    if (run.threads > 1) name += "/threads:" + std::to_string(run.threads);
    Figure& f = figures_[name];
    if (f.median && !median) continue;
    const auto it = run.counters.find("Mpix/s");
    f.mpix = it != run.counters.end() ? it->second.value : 0;
    f.micros = run.GetAdjustedRealTime() *
               (run.time_unit == benchmark::kMicrosecond ? 1
                : run.time_unit == benchmark::kMillisecond ? 1e3
                : run.time_unit == benchmark::kNanosecond ? 1e-3 : 1e6);
    f.median = median;
  }
}

double CollectingReporter::Mpix(const std::string& name) const {
  const auto it = figures_.find(name);
  return it == figures_.end() ? 0 : it->second.mpix;
}

double CollectingReporter::Micros(const std::string& name) const {
  const auto it = figures_.find(name);
  return it == figures_.end() ? 0 : it->second.micros;
}

void PrintSummary(const CollectingReporter& r, const SummaryInput& in) {
  std::printf("\n== tinct speed summary: %s, %s of %d run%s, 1920x1080 frames\n", CpuModel().c_str(),
              in.repetitions > 1 ? "medians" : "one", in.repetitions, in.repetitions > 1 ? "s" : "");
  std::printf("   best level on this CPU: %s; OpenCV single-threaded; Mpix/s unless noted\n\n",
              in.bestLevel.c_str());

  std::printf("%-9s %-6s %-10s", "frame", "format", "transform");
  for (const std::string& l : in.levels) std::printf(" %8s", l.c_str());
  std::printf(" %9s %11s %10s %10s\n", "OpenCV", "slowest/CV", "best/CV", "best/ceil");
  bool allFast3x = true, anyFast = false;
  for (const char* fmt : {"rgb32", "rgb24"}) {
    const double ceiling = r.Mpix(std::string("ceiling_trivial/") + fmt);
    for (const std::string& frame : in.frames) {
      const double cv = r.Mpix("opencv_hsv/" + frame + "/" + fmt);
      for (const char* model : {"value", "lightness", "intensity"}) {
        std::printf("%-9s %-6s %-10s", frame.c_str(), fmt, model);
        double best = 0, slowest = 0;
        for (const std::string& l : in.levels) {
          const double v = r.Mpix(std::string("tinct/") + model + "/" + frame + "/" + fmt + "/" + l);
          std::printf(" %8.1f", v);
          if (l == "scalar" || v <= 0) continue;
          best = std::max(best, v);
          slowest = slowest == 0 ? v : std::min(slowest, v);
        }
        std::printf(" %9.1f", cv);
        if (cv > 0 && best > 0) {
          std::printf(" %10.2fx %9.2fx", slowest / cv, best / cv);
          anyFast = true;
          allFast3x = allFast3x && slowest >= 3 * cv;
        } else {
          std::printf(" %11s %10s", "-", "-");
        }
        if (ceiling > 0 && best > 0) std::printf(" %9.2f", best / ceiling);
        std::printf("\n");
      }
    }
  }

  std::printf("\nPeers and ceiling (single core):\n");
  for (const char* fmt : {"rgb32", "rgb24"})
    for (const std::string& frame : in.frames)
      std::printf("  OpenCV %s %-9s HSV_FULL round trip %7.1f   HLS_FULL round trip %7.1f\n", fmt,
                  frame.c_str(), r.Mpix("opencv_hsv/" + frame + "/" + fmt),
                  r.Mpix("opencv_hls/" + frame + "/" + fmt));
  for (const char* fmt : {"rgb32", "rgb24"})
    std::printf("  ceiling %s: memcpy %7.1f   in-place 256-entry LUT per channel %7.1f\n", fmt,
                r.Mpix(std::string("ceiling_memcpy/") + fmt), r.Mpix(std::string("ceiling_trivial/") + fmt));

  std::printf("\nTable build per instance (microseconds, allocation included):\n");
  double worstBuild = 0;
  for (const char* model : {"value", "lightness", "intensity"}) {
    const double scalar = r.Micros(std::string("table_build/") + model + "/scalar");
    const double fast = r.Micros(std::string("table_build/") + model + "/" + in.bestLevel);
    std::printf("  %-10s scalar-only %7.1f   with fast-path tables (%s) %7.1f\n", model, scalar,
                in.bestLevel.c_str(), fast);
    worstBuild = std::max({worstBuild, scalar, fast});
  }

  std::printf("\nFrames in parallel, %s value transform vs the trivial pass (RGB32, testsrc2):\n",
              in.bestLevel.c_str());
  std::printf("  %7s %10s %8s %10s %8s %12s\n", "threads", "tinct", "speedup", "trivial", "speedup",
              "tinct/trivial");
  const double t1 = r.Mpix("scaling_tinct"), p1 = r.Mpix("scaling_trivial");
  double worstScaling = 1e9;
  for (const int t : in.threads) {
    const std::string suffix = t > 1 ? "/threads:" + std::to_string(t) : "";
    const double tv = r.Mpix("scaling_tinct" + suffix), pv = r.Mpix("scaling_trivial" + suffix);
    if (t1 <= 0 || p1 <= 0 || tv <= 0 || pv <= 0) continue;
    const double ratio = (tv / t1) / (pv / p1);
    if (t > 1) worstScaling = std::min(worstScaling, ratio);
    std::printf("  %7d %10.1f %7.2fx %10.1f %7.2fx %11.0f%%\n", t, tv, tv / t1, pv, pv / p1, 100 * ratio);
  }

  std::printf("\nTargets:\n");
  if (anyFast)
    std::printf("  every fast path >= 3x OpenCV HSV round trip, per core: %s\n", Mark(allFast3x));
  if (worstScaling < 1e9)
    std::printf("  parallel speed-up >= 90%% of the trivial pass's: %s (worst %.0f%%)\n",
                Mark(worstScaling >= 0.9), 100 * worstScaling);
  if (worstBuild > 0)
    std::printf("  table build < 1 ms: %s (worst %.0f us)\n", Mark(worstBuild < 1000), worstBuild);
}

}  // namespace tinct::bench
