#include "cli/progress.h"

#include <unistd.h>

#include <cstdio>

namespace tinct::cli {

Progress::Progress(bool enabled, int64_t total)
    : live_(enabled && isatty(STDERR_FILENO)), total_(total), start_(Clock::now()), lastDraw_(start_) {}

double Progress::Seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

void Progress::Update(int64_t done) {
  if (!live_) return;
  Clock::time_point now = Clock::now();
  if (drawn_ && now - lastDraw_ < std::chrono::milliseconds(250)) return;
  lastDraw_ = now;
  double secs = std::chrono::duration<double>(now - start_).count();
  double fps = secs > 0 ? done / secs : 0.0;
  char line[160];
  if (total_ > 0) {
    double eta = fps > 0 && total_ > done ? (total_ - done) / fps : 0.0;
    std::snprintf(line, sizeof line, "\rframe %lld/%lld  %.1f fps  ETA %d:%02d   ", static_cast<long long>(done),
                  static_cast<long long>(total_), fps, static_cast<int>(eta) / 60, static_cast<int>(eta) % 60);
  } else {
    std::snprintf(line, sizeof line, "\rframe %lld  %.1f fps   ", static_cast<long long>(done), fps);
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
