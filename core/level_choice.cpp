#include "core/level_choice.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "core/fast_path/derived_tables.h"
#include "core/fast_path/row_kernels.h"
#include "core/intensity.h"
#include "core/value_lightness.h"

namespace tinct {
namespace {

using fast_path::CellSource;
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

// One candidate: a level's row kernels of one form, RGB24 and RGB32 (BGRA), in place.
template <class Row>
struct Candidate {
  SimdLevel level;
  fast_path::Forms forms;
  Row rows[2];
};

// Times each candidate: every round runs each once on a fresh copy of both blocks (RGB24, RGB32),
// alternating, so a noisy moment hits all alike; the result per candidate is its fastest round.
template <class Row, class Args>
std::vector<double> TimeEach(const std::vector<Candidate<Row>>& candidates, const Args& args) {
  const std::vector<uint8_t> source[2] = {Block(3), Block(4)};
  std::vector<uint8_t> work[2] = {source[0], source[1]};
  std::vector<double> best(candidates.size(), 0.0);
  for (int round = 0; round < kRounds; ++round) {
    for (size_t c = 0; c < candidates.size(); ++c) {
      double seconds = 0;
      for (int s = 0; s < 2; ++s) {
        std::memcpy(work[s].data(), source[s].data(), source[s].size());
        const auto start = std::chrono::steady_clock::now();
        for (int y = 0; y < kBlockRows; ++y) {
          uint8_t* row = work[s].data() + static_cast<size_t>(y) * kBlockWidth * (s + 3);
          candidates[c].rows[s](args, row, row, kBlockWidth);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      }
      best[c] = best[c] == 0 ? seconds : std::min(best[c], seconds);
    }
  }
  return best;
}

// Per level, its candidates fastest first; the level's time is its fastest.
template <class Row>
ModelTimes Sorted(const std::vector<Candidate<Row>>& candidates,
                  const std::vector<double>& seconds) {
  ModelTimes t;
  for (size_t c = 0; c < candidates.size(); ++c)
    t.forms[static_cast<int>(candidates[c].level)].push_back({candidates[c].forms, seconds[c]});
  for (int l = 0; l < kSimdLevelCount; ++l) {
    auto& f = t.forms[l];
    std::stable_sort(f.begin(), f.end(),
                     [](const FormTime& a, const FormTime& b) { return a.seconds < b.seconds; });
    if (!f.empty()) t.levels[l] = f.front().seconds;
  }
  return t;
}

// Value, then lightness, on one scalar instance's tables, plus a code table for the reading
// kernels (a scalar instance has none of its own). The timing discards its output, so no form
// needs to be exact here. The instance is handed the scalar level, as the factory would: it
// chooses nothing itself, so no timing starts from here.
void TimeValueLightness(const std::vector<SimdLevel>& levels, ModelTimes& value,
                        ModelTimes& lightness) {
  const auto t = std::make_unique<ValueLightnessTransform>(kTypicalGrade, Model::kValue,
                                                           fast_path::FastPathChoice{});
  std::vector<uint16_t> codes(512 * 256 + 1);
  fast_path::BuildHueCodes(t->Tables().hueFromDiff.data(), -256, 512, t->Tables().hueSector,
                           codes.data());
  fast_path::ValueLightnessArgs args = t->KernelArgs();
  args.hueCode = codes.data();
  for (const bool isLightness : {false, true}) {
    std::vector<Candidate<fast_path::ValueLightnessRow>> candidates;
    for (const SimdLevel level : levels) {
      const fast_path::ValueLightnessRows r = fast_path::SelectValueLightnessRows(level);
      for (int h = 0; h < fast_path::kCellSources; ++h) {
        for (int q = 0; q < fast_path::kCellSources; ++q) {
          const auto& row = (isLightness ? r.lightness : r.value)[h][q];
          if (row[0])
            candidates.push_back({level,
                                  {CellSource(h), CellSource(q)},
                                  {row[fast_path::kRgb24], row[fast_path::kBgra]}});
        }
      }
    }
    (isLightness ? lightness : value) = Sorted(candidates, TimeEach(candidates, args));
  }
}

// Intensity likewise, on its own scalar instance.
ModelTimes TimeIntensity(const std::vector<SimdLevel>& levels) {
  const auto t = std::make_unique<IntensityTransform>(kTypicalGrade, fast_path::FastPathChoice{});
  std::vector<uint16_t> codes(256 * 256 + 1);
  fast_path::BuildHueCodes(t->Tables().hueFromDiff.data(), 0, 256, t->Tables().hueSector,
                           codes.data());
  fast_path::IntensityArgs args = t->KernelArgs();
  args.hueCode = codes.data();
  std::vector<Candidate<fast_path::IntensityRow>> candidates;
  for (const SimdLevel level : levels) {
    const fast_path::IntensityRows r = fast_path::SelectIntensityRows(level);
    for (int h = 0; h < fast_path::kCellSources; ++h)
      if (r.rows[h][0])
        candidates.push_back({level,
                              {CellSource(h), kRead},
                              {r.rows[h][fast_path::kRgb24], r.rows[h][fast_path::kBgra]}});
  }
  return Sorted(candidates, TimeEach(candidates, args));
}

const ModelTimes& TimesOf(Model model) {
  const WorkTimes& t = MeasuredTimes();
  return model == Model::kIntensity   ? t.intensity
         : model == Model::kLightness ? t.lightness
                                      : t.value;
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
  TimeValueLightness(levels, times.value, times.lightness);
  times.intensity = TimeIntensity(levels);
  return times;
}

const WorkTimes& MeasuredTimes() {
  // Timed once, the first time anything asks; thread-safe as a function-local static.
  static const WorkTimes times = TimeLevels();
  return times;
}

SimdLevel MeasuredSimdLevel(Model model) {
  return FastestOf(TimesOf(model).levels, BestSupportedSimdLevel());
}

fast_path::FormRanking MeasuredFormRanking(Model model, SimdLevel level) {
  fast_path::FormRanking ranking;
  for (const FormTime& f : TimesOf(model).forms[static_cast<int>(level)])
    ranking.push_back(f.forms);
  return ranking;
}

SimdLevel ChooseSimdLevel(std::optional<SimdLevel> request, Model model) {
  if (const std::optional<SimdLevel> asked = RequestedSimdLevel(request)) return *asked;
  return MeasuredSimdLevel(model);
}

fast_path::FormRanking FormRankingFor(Model model, SimdLevel level) {
  if (std::optional<fast_path::FormRanking> forced = fast_path::ForcedFormRanking())
    return std::move(*forced);
  return MeasuredFormRanking(model, level);
}

fast_path::FastPathChoice ChooseFastPath(Model model, std::optional<SimdLevel> request,
                                         bool needsWide) {
  const SimdLevel chosen = ChooseSimdLevel(request, model);
  if (needsWide || chosen == SimdLevel::kScalar) return {};
  return {chosen, FormRankingFor(model, chosen)};
}

}  // namespace tinct
