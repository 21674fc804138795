#include "summary.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tinct::bench {
namespace {

// "AMD EPYC (family 26, model 2)": a virtual machine's model name can be as short as the brand,
// so the family and model say which core it is.
std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line, name = "unknown CPU", family, model;
  while (std::getline(in, line) && !line.empty()) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon + 2 > line.size()) continue;
    const std::string value = line.substr(colon + 2);
    if (line.rfind("model name", 0) == 0) name = value;
    if (line.rfind("cpu family", 0) == 0) family = value;
    if (line.rfind("model\t", 0) == 0) model = value;
  }
  if (!family.empty() && !model.empty()) name += " (family " + family + ", model " + model + ")";
  return name;
}

const char* Mark(bool met) { return met ? "met" : "MISSED"; }

// Lowest and highest figure of a target, and where each was seen.
struct Range {
  // Both ends mean nothing while count is 0, so test count before reading them.
  double lo = 0, hi = 0;
  std::string loAt, hiAt;
  int count = 0;
  // The first value sets both ends; after that a tie keeps the earlier place, as the comparisons
  // are strict.
  void See(double v, const std::string& at) {
    if (count == 0 || v < lo) lo = v, loAt = at;
    if (count == 0 || v > hi) hi = v, hiAt = at;
    ++count;
  }
};

// The width leaves out the leading blank but includes the "x" of a times ratio, hence width - 1
// there: at width 7, a dash and 4.25x both end in the same column.
void PrintRatio(bool known, double ratio, int width, bool times) {
  if (!known) {
    std::printf(" %*s", width, "-");
  } else if (times) {
    std::printf(" %*.2fx", width - 1, ratio);
  } else {
    std::printf(" %*.2f", width, ratio);
  }
}

constexpr int kLeft = 25;  // frame, format and transform columns
constexpr int kAfterLevels = 7 + 7 + 8 + 8 + 8 + 8 + 10 + 10;

// Two lines when there are DLL columns: "DLL" above each of them.
void PrintHeader(const SummaryInput& in) {
  const size_t n = in.levels.size();
  if (!in.kernel.Empty()) {
    std::printf("%*s |", int(kLeft + 7 * n + kAfterLevels), "");
    for (size_t i = 0; i < n; ++i) std::printf(" %6s", "DLL");
    std::printf(" %7s %10s\n", "DLL", "DLL");
  }
  std::printf("%-8s %-6s %-9s", "frame", "format", "transform");
  for (const std::string& l : in.levels) std::printf(" %6s", l.c_str());
  std::printf(" %6s %6s %7s %7s %7s %7s %9s %9s", "OpenCV", "oldCV", "best/CV", "avx2/CV",
              "best/old", "bound", "best/bnd", "avx2/bnd");
  if (!in.kernel.Empty()) {
    std::printf(" |");
    for (const std::string& l : in.levels) std::printf(" %6s", l.c_str());
    std::printf(" %7s %10s", "best/CV", "best/Linux");
  }
  std::printf("\n");
}

// The fastest bound pass a level may use (its own instructions or narrower ones); 0: none.
double BoundAt(const CollectingReporter& r, const SummaryInput& in, const std::string& level,
               const std::string& frame, const std::string& fmt) {
  const auto rank = [&in](const std::string& l) {
    return std::find(in.levels.begin(), in.levels.end(), l) - in.levels.begin();
  };
  if (rank(level) == ptrdiff_t(in.levels.size())) return 0;
  double bound = 0;
  for (const SummaryInput::BoundPass& p : in.boundPasses)
    if (rank(p.level) <= rank(level))
      bound = std::max(bound, r.Mpix("bound_lut/" + p.name + "/" + frame + "/" + fmt));
  return bound;
}

// The user's best OpenCV: the fastest of the other ways (checked within 1 level at start-up).
double PeerMpix(const CollectingReporter& r, const std::string& frame, const std::string& fmt) {
  return std::max({r.Mpix("opencv_hsv_split_convert/" + frame + "/" + fmt),
                   r.Mpix("opencv_hsv_split_lut/" + frame + "/" + fmt),
                   r.Mpix("opencv_hsv_foreach/" + frame + "/" + fmt)});
}

}  // namespace

double KernelFigures::Mpix(const std::string& build, const std::string& model,
                           const std::string& frame, const std::string& format,
                           const std::string& level) const {
  // Joins the key in the same order as ReadKernelFigures does; the two must change together.
  const auto it = mpix.find(build + "/" + model + "/" + frame + "/" + format + "/" + level);
  return it == mpix.end() ? 0 : it->second;
}

KernelFigures ReadKernelFigures(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  KernelFigures k;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line[0] == '#') {
      // Drops the leading marks and blanks, so "## core 3" is kept as "core 3"; a line with
      // nothing else is no note.
      const size_t text = line.find_first_not_of("# ");
      if (text != std::string::npos) k.notes.push_back(line.substr(text));
      continue;
    }
    std::istringstream fields(line);
    std::string build, model, frame, format, level;
    double v = 0;
    // A line such as "dll value testsrc2 rgb32 avx2 250.0" passes. Text after the sixth field is
    // not looked at, and a later line with the same key replaces the earlier figure.
    if (!(fields >> build >> model >> frame >> format >> level >> v) ||
        (build != "linux" && build != "dll"))
      throw std::runtime_error(path + ": not a kernel figure: " + line);
    k.mpix[build + "/" + model + "/" + frame + "/" + format + "/" + level] = v;
  }
  return k;
}

void CollectingReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    // A run that ended in an error leaves no entry, so its cell later reads as absent and not as a
    // measured speed.
    if (run.error_occurred) continue;
    const bool median = run.run_type == Run::RT_Aggregate;
    // Of the aggregates only the median is kept; the mean and deviations would otherwise overwrite
    // it under the same name.
    if (median && run.aggregate_name != "median") continue;
    // The function name excludes the library's suffixes for real time and threads, so only the
    // thread count is put back: a scaling run on 4 threads becomes "scaling_tinct/threads:4", the
    // form PrintSummary asks for.
    std::string name = run.run_name.function_name;
    if (run.threads > 1) name += "/threads:" + std::to_string(run.threads);
    Figure& f = figures_[name];
    // A single repetition never replaces a stored median; without a median, the last repetition
    // stands.
    if (f.median && !median) continue;
    const auto it = run.counters.find("Mpix/s");
    f.mpix = it != run.counters.end() ? it->second.value : 0;
    // The time comes in the run's own unit, and the factor takes it to microseconds: 0.25 ms
    // becomes 250. The last branch is for seconds.
    f.micros = run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMicrosecond   ? 1
                                            : run.time_unit == benchmark::kMillisecond ? 1e3
                                            : run.time_unit == benchmark::kNanosecond  ? 1e-3
                                                                                       : 1e6);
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
  std::printf("\n== tinct speed summary: %s, %s of %d run%s, 1920x1080 frames\n",
              CpuModel().c_str(), in.repetitions > 1 ? "medians" : "one", in.repetitions,
              in.repetitions > 1 ? "s" : "");
  std::printf("   widest level on this CPU: %s; automatic choice, as timed: %s\n",
              in.bestLevel.c_str(), in.measuredLevels.c_str());
  if (!in.defaultLevels.empty()) std::printf("   %s\n", in.defaultLevels.c_str());
  if (!in.formChoices.empty()) {
    std::printf(
        "   hue codes / quotients read or computed (single, double precision), as timed at "
        "start-up\n"
        "   on a 2048-pixel block, fastest first (an instance takes the first its tables prove "
        "exact):\n");
    for (const std::string& line : in.formChoices) std::printf("     %s\n", line.c_str());
  }
  std::printf(
      "   OpenCV single-threaded; Mpix/s unless noted; best: the fastest level of the row\n\n");

  Range bestCv, avx2Cv, bestOld, bestBound, avx2Bound, dllLinux;
  int dllMissing = 0;
  PrintHeader(in);
  for (const char* fmt : {"rgb32", "rgb24"}) {
    for (const std::string& frame : in.frames) {
      const double cv = PeerMpix(r, frame, fmt);
      const double old = r.Mpix("opencv_hsv_lut3/" + frame + "/" + fmt);
      const double bound = BoundAt(r, in, in.bestLevel, frame, fmt);
      const double bound2 = BoundAt(r, in, "avx2", frame, fmt);
      for (const char* model : {"value", "lightness", "intensity"}) {
        const std::string row = frame + " " + fmt + " " + model;
        std::printf("%-8s %-6s %-9s", frame.c_str(), fmt, model);
        double best = 0, avx2 = 0;
        for (const std::string& l : in.levels) {
          const double v =
              r.Mpix(std::string("tinct/") + model + "/" + frame + "/" + fmt + "/" + l);
          std::printf(" %6.1f", v);
          best = std::max(best, v);
          if (l == "avx2") avx2 = v;
        }
        std::printf(" %6.1f %6.1f", cv, old);
        PrintRatio(cv > 0 && best > 0, best / cv, 7, true);
        PrintRatio(cv > 0 && avx2 > 0, avx2 / cv, 7, true);
        PrintRatio(old > 0 && best > 0, best / old, 7, true);
        std::printf(" %7.0f", bound);
        PrintRatio(bound > 0 && best > 0, best / bound, 9, false);
        PrintRatio(bound2 > 0 && avx2 > 0, avx2 / bound2, 9, false);
        if (cv > 0 && best > 0) bestCv.See(best / cv, row);
        if (cv > 0 && avx2 > 0) avx2Cv.See(avx2 / cv, row);
        if (old > 0 && best > 0) bestOld.See(best / old, row);
        if (bound > 0 && best > 0) bestBound.See(best / bound, row);
        if (bound2 > 0 && avx2 > 0) avx2Bound.See(avx2 / bound2, row);
        if (in.kernel.Empty()) {
          std::printf("\n");
          continue;
        }
        std::printf(" |");
        double dllBest = 0, linuxBest = 0;
        for (const std::string& l : in.levels) {
          const double d = in.kernel.Mpix("dll", model, frame, fmt, l);
          const double k = in.kernel.Mpix("linux", model, frame, fmt, l);
          d > 0 ? std::printf(" %6.1f", d) : std::printf(" %6s", "-");
          dllBest = std::max(dllBest, d);
          linuxBest = std::max(linuxBest, k);
          if (d > 0 && k > 0) {
            dllLinux.See(d / k, row + " " + l);
          } else {
            ++dllMissing;
          }
        }
        PrintRatio(cv > 0 && dllBest > 0, dllBest / cv, 7, true);
        PrintRatio(linuxBest > 0 && dllBest > 0, dllBest / linuxBest, 10, false);
        std::printf("\n");
      }
    }
  }
  std::printf(
      "\n   OpenCV: the fastest of split + 1-channel LUT (hue) + saturating convertTo + merge,\n"
      "   split + three 1-channel LUTs + merge, and the three tables read by Mat::forEach, "
      "between\n"
      "   the two cvtColor calls; oldCV: one 3-channel cv::LUT on the HSV image.\n"
      "   avx2: the level forced, as TINCT_SIMD=avx2 forces it. bound: the fastest exact pass\n"
      "   of the same shape the level may use (one 256-entry table per channel, in place).\n");
  for (const std::string& line : in.peerChecks) std::printf("   checked: %s\n", line.c_str());
  if (!in.kernel.Empty()) {
    std::printf(
        "\n   DLL: kernel_speed.exe, the Win32 build, under wine; DLL best/Linux: its best level "
        "over the\n"
        "   best of the Linux kernel_speed run alternately with it on the same core (not "
        "tinct_bench's)\n");
    for (const std::string& note : in.kernel.notes) std::printf("   %s\n", note.c_str());
  }

  std::printf("\nPeers and bounds (single core, Mpix/s):\n");
  for (const char* fmt : {"rgb32", "rgb24"})
    for (const std::string& frame : in.frames) {
      std::printf(
          "  OpenCV %s %-9s HSV split+convertTo %7.1f  split+LUTs %7.1f  forEach %7.1f  3-channel "
          "LUT %7.1f  HLS 3-channel LUT %7.1f  (no grade, conversions alone %7.1f)\n",
          fmt, frame.c_str(), r.Mpix("opencv_hsv_split_convert/" + frame + "/" + fmt),
          r.Mpix("opencv_hsv_split_lut/" + frame + "/" + fmt),
          r.Mpix("opencv_hsv_foreach/" + frame + "/" + fmt),
          r.Mpix("opencv_hsv_lut3/" + frame + "/" + fmt),
          r.Mpix("opencv_hls_lut3/" + frame + "/" + fmt),
          r.Mpix("opencv_hsv_no_grade/" + frame + "/" + fmt));
      std::printf("  bound  %s %-9s", fmt, frame.c_str());
      for (const SummaryInput::BoundPass& p : in.boundPasses) {
        const double v = r.Mpix("bound_lut/" + p.name + "/" + frame + "/" + fmt);
        if (v > 0) std::printf("  %s %7.1f", p.name.c_str(), v);  // 0: filtered out
      }
      std::printf("\n");
    }
  for (const char* fmt : {"rgb32", "rgb24"})
    std::printf("  memcpy %s (testsrc2 frame, cached) %7.1f\n", fmt,
                r.Mpix(std::string("ceiling_memcpy/") + fmt));

  std::printf("\nTable build per instance (microseconds, allocation included):\n");
  double worstBuild = 0;
  for (const char* model : {"value", "lightness", "intensity"}) {
    const double scalar = r.Micros(std::string("table_build/") + model + "/scalar");
    const double fast = r.Micros(std::string("table_build/") + model + "/" + in.bestLevel);
    std::printf("  %-10s scalar-only %7.1f   with fast-path tables (%s) %7.1f\n", model, scalar,
                in.bestLevel.c_str(), fast);
    worstBuild = std::max({worstBuild, scalar, fast});
  }

  std::printf(
      "\nFrames in parallel, %s value transform vs the scalar table pass (RGB32, testsrc2):\n",
      in.bestLevel.c_str());
  std::printf("  %7s %10s %8s %10s %8s %12s\n", "threads", "tinct", "speedup", "tables", "speedup",
              "tinct/tables");
  const double t1 = r.Mpix("scaling_tinct"), p1 = r.Mpix("scaling_lut");
  double worstScaling = 1e9;
  for (const int t : in.threads) {
    const std::string suffix = t > 1 ? "/threads:" + std::to_string(t) : "";
    const double tv = r.Mpix("scaling_tinct" + suffix), pv = r.Mpix("scaling_lut" + suffix);
    if (t1 <= 0 || p1 <= 0 || tv <= 0 || pv <= 0) continue;
    const double ratio = (tv / t1) / (pv / p1);
    if (t > 1) worstScaling = std::min(worstScaling, ratio);
    std::printf("  %7d %10.1f %7.2fx %10.1f %7.2fx %11.0f%%\n", t, tv, tv / t1, pv, pv / p1,
                100 * ratio);
  }

  std::printf("\nTargets on %s:\n", CpuModel().c_str());
  if (bestCv.count > 0)
    std::printf(
        "  every cell's best level >= 4x the best OpenCV HSV round trip: %s (worst %.2fx, %s;\n"
        "    best %.2fx, %s; widest level %s)\n",
        Mark(bestCv.lo >= 4), bestCv.lo, bestCv.loAt.c_str(), bestCv.hi, bestCv.hiAt.c_str(),
        in.bestLevel.c_str());
  if (avx2Cv.count > 0)
    std::printf(
        "  every cell at avx2 >= 4x the best OpenCV HSV round trip: %s (worst %.2fx, %s;\n"
        "    best %.2fx, %s)\n",
        Mark(avx2Cv.lo >= 4), avx2Cv.lo, avx2Cv.loAt.c_str(), avx2Cv.hi, avx2Cv.hiAt.c_str());
  if (bestOld.count > 0)
    std::printf("  (against the 3-channel-LUT round trip: %.2fx-%.2fx)\n", bestOld.lo, bestOld.hi);
  if (bestBound.count > 0)
    std::printf(
        "  best / bound (no target: how far each cell is from a table pass of its shape): "
        "%.2f (%s) - %.2f (%s)\n",
        bestBound.lo, bestBound.loAt.c_str(), bestBound.hi, bestBound.hiAt.c_str());
  if (avx2Bound.count > 0)
    std::printf("  avx2 / avx2 bound: %.2f (%s) - %.2f (%s)\n", avx2Bound.lo,
                avx2Bound.loAt.c_str(), avx2Bound.hi, avx2Bound.hiAt.c_str());
  // The DLL is what a frame-server user runs: it must not be more than 15% slower than Linux
  // (faster is fine).
  if (in.kernel.Empty()) {
    std::printf("  each DLL level >= 0.85 of Linux's: not measured (no Win32 DLL figures)\n");
  } else if (dllLinux.count > 0) {
    std::printf(
        "  each DLL level >= 0.85 of Linux's (kernel_speed): %s (worst %.2f, %s; range %.2f-%.2f",
        Mark(dllLinux.lo >= 0.85 && dllMissing == 0), dllLinux.lo, dllLinux.loAt.c_str(),
        dllLinux.lo, dllLinux.hi);
    if (dllMissing > 0) std::printf("; %d cells without both figures", dllMissing);
    std::printf(")\n");
  } else {
    std::printf(
        "  each DLL level >= 0.85 of Linux's (kernel_speed): MISSED (no cell has both figures)\n");
  }
  if (worstScaling < 1e9)
    std::printf("  parallel speed-up >= 90%% of the table pass's: %s (worst %.0f%%)\n",
                Mark(worstScaling >= 0.9), 100 * worstScaling);
  if (worstBuild > 0)
    std::printf("  table build < 1 ms: %s (worst %.0f us)\n", Mark(worstBuild < 1000), worstBuild);
}

}  // namespace tinct::bench
