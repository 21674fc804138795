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

struct SummaryInput {
  std::vector<std::string> frames;    // frame names
  std::vector<std::string> levels;    // level names measured, scalar first
  std::vector<int> threads;           // thread counts of the scaling runs
  std::string bestLevel;
  int repetitions = 1;
};

void PrintSummary(const CollectingReporter& r, const SummaryInput& in);

}  // namespace tinct::bench
