/*
 * Turns a running count of written frames into one terminal line, redrawn in place on stderr. A
 * live Update measures the time since construction and feeds it to TimeLeft, which moves from
 * first call to reference point to estimate, so counts and times must not go backwards. Clear
 * erases the line and lets the next Update draw at once.
 */
#include "cli/progress.h"

#include <unistd.h>

#include <cstdio>

namespace tinct::cli {

std::optional<double> TimeLeft::At(int64_t done, double seconds) {
  if (total_ <= 0 || done <= 0) return std::nullopt;
  if (!sawFirst_) {
    sawFirst_ = true;
    firstSeconds_ = seconds;
  }
  if (!haveReference_) {
    if (seconds - firstSeconds_ < kSettleSeconds) return std::nullopt;
    haveReference_ = true;
    refDone_ = done;
    refSeconds_ = seconds;
  }
  const double steady = seconds - refSeconds_;
  if (steady < kSteadySeconds || done <= refDone_) return std::nullopt;
  if (done >= total_) return 0.0;
  // The test on refDone_ above keeps this rate positive. With the reference at 20 frames and 2 s,
  // 80 of 200 frames at 5 s give 60 / 3 = 20 per second, so 6 s are left.
  const double rate = static_cast<double>(done - refDone_) / steady;
  return static_cast<double>(total_ - done) / rate;
}

Progress::Progress(bool enabled, int64_t total)
    : live_(enabled && isatty(STDERR_FILENO)),
      total_(total),
      left_(total),
      start_(Clock::now()),
      lastDraw_(start_) {}

double Progress::Seconds() const {
  return std::chrono::duration<double>(Clock::now() - start_).count();
}

void Progress::Update(int64_t done) {
  if (!live_) return;
  Clock::time_point now = Clock::now();
  const double secs = std::chrono::duration<double>(now - start_).count();
  const std::optional<double> left =
      left_.At(done, secs);  // every frame: the first one sets the reference
  if (drawn_ && now - lastDraw_ < std::chrono::milliseconds(250)) return;
  lastDraw_ = now;
  double fps = secs > 0 ? done / secs : 0.0;
  char line[160];
  if (total_ > 0) {
    char eta[32] = "--:--";
    if (left)
      std::snprintf(eta, sizeof eta, "%d:%02d", static_cast<int>(*left) / 60,
                    static_cast<int>(*left) % 60);
    // The trailing spaces cover what a longer line drawn before would leave behind.
    std::snprintf(line, sizeof line, "\rframe %lld/%lld  %.1f fps  ETA %s   ",
                  static_cast<long long>(done), static_cast<long long>(total_), fps, eta);
  } else {
    std::snprintf(line, sizeof line, "\rframe %lld  %.1f fps   ", static_cast<long long>(done),
                  fps);
  }
  std::fputs(line, stderr);
  drawn_ = true;
}

void Progress::Clear() {
  if (!drawn_) return;
  std::fputs("\r\033[K", stderr);
  drawn_ = false;
}

}  // namespace tinct::cli
