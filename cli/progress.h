// Progress on stderr while it is a terminal, and the summary line at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tinct::cli {

// Time left from frames done so far. The rate is measured from a point shortly after the first
// frame was written, not from the start: opening the input and output and filling the pipeline
// take a while before any frame comes out (counting that time made the first estimates many
// times too long), and the frames that were in flight then come out in a burst (counting them
// made the estimates too short). Nothing is estimated before a second of steady output.
class TimeLeft {
 public:
  explicit TimeLeft(int64_t total) : total_(total) {}
  // `done` frames written by `seconds` since the start; the seconds left, or nothing while
  // it is too early to tell (or the total is unknown).
  std::optional<double> At(int64_t done, double seconds);

  static constexpr double kSettleSeconds = 0.5;  // after the first frame, before the reference
  static constexpr double kSteadySeconds = 1.0;  // after the reference, before an estimate

 private:
  int64_t total_;
  bool sawFirst_ = false, haveReference_ = false;
  double firstSeconds_ = 0;
  int64_t refDone_ = 0;
  double refSeconds_ = 0;
};

class Progress {
 public:
  // total < 0: unknown. Shows nothing unless `enabled` and stderr is a terminal.
  Progress(bool enabled, int64_t total);
  void Update(int64_t framesDone);  // cheap; redraws a few times a second
  void Clear();                     // before any other line goes to stderr
  double Seconds() const;

 private:
  using Clock = std::chrono::steady_clock;
  bool live_;
  int64_t total_;
  TimeLeft left_;
  Clock::time_point start_, lastDraw_;
  bool drawn_ = false;
};

}  // namespace tinct::cli
