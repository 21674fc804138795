#include "core/fast_path/level_timing.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "core/fast_path/derived_tables.h"
#include "core/intensity.h"
#include "core/value_lightness.h"

namespace tinct {
namespace {

using fast_path::kInSingle;
using fast_path::kRead;

// 2048 pixels: large enough to time in microseconds, small enough to stay in the L1/L2 cache
// next to the tables, as a frame's rows do while they are worked on.
constexpr int kBlockWidth = 512;
constexpr int kBlockRows = 4;
constexpr int kRounds = 6;  // the minimum of these counts: the first ones warm the tables
const Parameters kTypicalGrade{20, 1.2, 5, 1.1};

// A smooth sweep through many hues and chromas, like the gradients of real pictures.
std::vector<uint8_t> Block(int step) {
  std::vector<uint8_t> bytes(size_t{kBlockWidth} * kBlockRows * step);
  for (int y = 0; y < kBlockRows; ++y) {
    for (int x = 0; x < kBlockWidth; ++x) {
      uint8_t* p = &bytes[(static_cast<size_t>(y) * kBlockWidth + x) * step];
      p[0] = static_cast<uint8_t>(x / 2);
      p[1] = static_cast<uint8_t>(255 - x / 4 - 16 * y);
      p[2] = static_cast<uint8_t>((x + 32 * y) * 3 / 4);
      if (step == 4) p[3] = 255;
    }
  }
  return bytes;
}

// Times each candidate: every round runs each once on a fresh copy of both blocks (RGB24, RGB32),
// alternating, so a noisy moment hits all alike; the result per candidate is its fastest round.
template <class RunBlock>
LevelTimes TimeEach(const std::vector<SimdLevel>& levels, RunBlock run) {
  const std::vector<uint8_t> source[2] = {Block(3), Block(4)};
  std::vector<uint8_t> work[2] = {source[0], source[1]};
  LevelTimes best{};
  for (int round = 0; round < kRounds; ++round) {
    for (const SimdLevel level : levels) {
      double seconds = 0;
      for (int s = 0; s < 2; ++s) {
        std::memcpy(work[s].data(), source[s].data(), source[s].size());
        const auto start = std::chrono::steady_clock::now();
        for (int y = 0; y < kBlockRows; ++y)
          run(level, s + 3, work[s].data() + static_cast<size_t>(y) * kBlockWidth * (s + 3),
              kBlockWidth);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      }
      double& b = best[static_cast<int>(level)];
      b = b == 0 ? seconds : std::min(b, seconds);
    }
  }
  return best;
}

// How a typical instance of that level gets its hue codes and quotients: computed where the
// level offers it, else read. (The timing discards its output, so exactness is not needed.)
template <class Arithmetic>
fast_path::CellSource TypicalSource(const Arithmetic* offered) {
  return offered[kInSingle] ? kInSingle : kRead;
}

}  // namespace

SimdLevel FastestOf(const LevelTimes& seconds, SimdLevel fallback) {
  int pick = -1;
  for (int l = 0; l < static_cast<int>(seconds.size()); ++l) {
    if (seconds[l] <= 0) continue;
    if (pick < 0 || seconds[l] < seconds[pick] * (1 - kWiderMargin)) pick = l;
  }
  return pick < 0 ? fallback : static_cast<SimdLevel>(pick);
}

WorkTimes TimeLevels() {
  std::vector<SimdLevel> levels;
  for (int l = 1; l <= static_cast<int>(BestSupportedSimdLevel()); ++l)
    levels.push_back(static_cast<SimdLevel>(l));
  WorkTimes times{};
  if (levels.empty()) return times;

  {
    // A scalar instance's tables, plus a code table for the reading kernels (a scalar instance
    // has none of its own).
    const auto t = std::make_unique<ValueLightnessTransform>(kTypicalGrade, Model::kValue,
                                                             SimdLevel::kScalar);
    std::vector<uint16_t> codes(512 * 256 + 1);
    fast_path::BuildHueCodes(t->Tables().hueFromDiff.data(), -256, 512, t->Tables().hueSector,
                             codes.data());
    fast_path::ValueLightnessArgs args = t->KernelArgs();
    args.hueCode = codes.data();
    for (const bool lightness : {false, true}) {
      fast_path::ValueLightnessRow rows[4][2] = {};  // [level][RGB24, RGB32]
      for (const SimdLevel level : levels) {
        const fast_path::ValueLightnessRows r = fast_path::SelectValueLightnessRows(level);
        const int h = TypicalSource(r.hueCodes), q = TypicalSource(r.satQuotients);
        for (int s = 0; s < 2; ++s)
          rows[static_cast<int>(level)][s] = (lightness ? r.lightness : r.value)[h][q][s];
      }
      (lightness ? times.lightness : times.value) =
          TimeEach(levels, [&](SimdLevel level, int step, uint8_t* row, int pixels) {
            rows[static_cast<int>(level)][step - 3](args, row, pixels);
          });
    }
  }
  {
    const auto t = std::make_unique<IntensityTransform>(kTypicalGrade, SimdLevel::kScalar);
    std::vector<uint16_t> codes(256 * 256 + 1);
    fast_path::BuildHueCodes(t->Tables().hueFromDiff.data(), 0, 256, t->Tables().hueSector,
                             codes.data());
    fast_path::IntensityArgs args = t->KernelArgs();
    args.hueCode = codes.data();
    fast_path::IntensityRow rows[4][2] = {};
    for (const SimdLevel level : levels) {
      const fast_path::IntensityRows r = fast_path::SelectIntensityRows(level);
      for (int s = 0; s < 2; ++s)
        rows[static_cast<int>(level)][s] = r.rows[TypicalSource(r.hueCodes)][s];
    }
    times.intensity = TimeEach(levels, [&](SimdLevel level, int step, uint8_t* row, int pixels) {
      rows[static_cast<int>(level)][step - 3](args, row, pixels);
    });
  }
  return times;
}

SimdLevel MeasuredSimdLevel(Model model) {
  // Timed once, the first time any instance asks; thread-safe as a function-local static.
  static const struct Choice {
    SimdLevel level[3];
  } choice = [] {
    const WorkTimes t = TimeLevels();
    const SimdLevel best = BestSupportedSimdLevel();
    return Choice{
        {FastestOf(t.value, best), FastestOf(t.lightness, best), FastestOf(t.intensity, best)}};
  }();
  return choice.level[static_cast<int>(model)];
}

}  // namespace tinct
