// The time-left estimate against the true time left, on simulated runs.
#include "cli/progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tinct::cli {
namespace {

struct SimulatedRun {
  const char* what;
  double startup;  // seconds before the first frame comes out
  int burst;       // frames that come out at once then (those in flight)
  double fps;      // the steady rate after that
  int total;
};

// When frame k (1-based) is written.
std::vector<double> WriteTimes(const SimulatedRun& r) {
  std::vector<double> t;
  for (int k = 1; k <= r.total; ++k)
    t.push_back(k <= r.burst ? r.startup : r.startup + (k - r.burst) / r.fps);
  return t;
}

const SimulatedRun kRuns[] = {
    {"slow start, burst, 17 s job", 4.0, 8, 30.0, 510},
    {"no start-up", 0.0, 1, 25.0, 1000},
    {"long start-up, short job", 10.0, 12, 100.0, 400},
    {"slow frames", 0.5, 4, 2.0, 60},
};

class Estimate : public ::testing::TestWithParam<SimulatedRun> {};

TEST_P(Estimate, NoneAtFirstThenCloseToTheTruth) {
  const SimulatedRun& r = GetParam();
  const std::vector<double> times = WriteTimes(r);
  TimeLeft left(r.total);
  bool first = true;
  for (int k = 1; k <= r.total; ++k) {
    const double now = times[k - 1];
    const std::optional<double> est = left.At(k, now);
    const double truth = times.back() - now;
    if (now - r.startup < TimeLeft::kSettleSeconds + TimeLeft::kSteadySeconds) {
      EXPECT_FALSE(est) << "frame " << k << " at " << now << " s: too early to tell";
      continue;
    }
    if (k == r.total) {
      EXPECT_EQ(est, 0.0);
      continue;
    }
    // Frames come out at discrete times: allow two frames' time besides.
    ASSERT_TRUE(est) << "frame " << k;
    const double slack = 2.0 / r.fps + truth * 0.1;
    EXPECT_NEAR(*est, truth, slack) << "frame " << k << " at " << now << " s";
    first = false;
  }
  EXPECT_FALSE(first) << "never estimated";
}

INSTANTIATE_TEST_SUITE_P(Runs, Estimate, ::testing::ValuesIn(kRuns), [](const auto& info) {
  std::string n;
  for (const char* p = info.param.what; *p; ++p)
    n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

TEST(Estimate, NothingWithoutATotal) {
  TimeLeft left(-1);
  for (int k = 1; k < 100; ++k) EXPECT_FALSE(left.At(k, k * 0.1));
}

}  // namespace
}  // namespace tinct::cli
