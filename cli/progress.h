// Progress on stderr while it is a terminal, and the summary line at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tinct::cli {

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
  Clock::time_point start_, lastDraw_;
  bool drawn_ = false;
};

}  // namespace tinct::cli
