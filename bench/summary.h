// Collects what Google Benchmark measured and prints the comparison table at the end of a run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace tinct::bench {

// Console output as usual, plus each benchmark's figure (the median when repeated) by name.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;

  // Mpix/s of a benchmark (name as registered, "/threads:N" appended when N > 1); 0 if absent.
  double Mpix(const std::string& name) const;
  // Real time per iteration in microseconds; 0 if absent.
  double Micros(const std::string& name) const;

 private:
  struct Figure {
    double mpix = 0, micros = 0;
    bool median = false;
  };
  std::map<std::string, Figure> figures_;
};

// kernel_speed's per-cell medians from bench/kernel_rounds.sh: the Linux build and the Win32 DLL
// under wine, alternating on one core. Lines "linux|dll transform frame format level Mpix/s",
// '#' lines are notes.
struct KernelFigures {
  std::map<std::string, double> mpix;  // by "dll/value/testsrc2/rgb32/avx512"
  std::vector<std::string> notes;
  bool Empty() const { return mpix.empty(); }
  // 0 if absent.
  double Mpix(const std::string& build, const std::string& model, const std::string& frame,
              const std::string& format, const std::string& level) const;
};

// Throws std::runtime_error if the file cannot be read or has a malformed line.
KernelFigures ReadKernelFigures(const std::string& path);

struct SummaryInput {
  std::vector<std::string> frames;  // frame names
  std::vector<std::string> levels;  // level names measured, scalar first
  std::vector<int> threads;         // thread counts of the scaling runs
  std::string bestLevel;
  std::string measuredLevels;  // the automatic choice per transform, as timed at start-up
  // Where TINCT_SIMD is set: the level an instance built without one takes, per transform.
  std::string defaultLevels;
  // Per transform and level, the forms of hue codes and quotients as timed at start-up, fastest
  // first, with their times: why an instance computes or reads on this machine.
  std::vector<std::string> formChoices;
  int repetitions = 1;
  // What the start-up checks of the OpenCV ways found (each within 1 level of the 3-channel LUT).
  std::vector<std::string> peerChecks;
  struct BoundPass {
    std::string name, level;  // as in "bound_lut/NAME/frame/format"; the lowest level using it
  };
  std::vector<BoundPass> boundPasses;
  KernelFigures kernel;  // empty: no DLL columns
};

void PrintSummary(const CollectingReporter& r, const SummaryInput& in);

}  // namespace tinct::bench
