/*
 * Picks the form ranking for new instances: a process-wide override guarded by a mutex, or the
 * measured ranking when none is set.
 */
#include "core/fast_path/forms.h"

#include <mutex>

#include "core/fast_path/level_timing.h"

namespace tinct::fast_path {
namespace {

std::mutex forcedMutex;
std::optional<FormRanking>& Forced() {
  static std::optional<FormRanking> forced;
  return forced;
}

}  // namespace

const char* CellSourceName(CellSource source) {
  switch (source) {
    case kInDouble:
      return "double";
    case kInSingle:
      return "single";
    default:
      return "read";
  }
}

void SetFormRanking(std::optional<FormRanking> ranking) {
  const std::lock_guard<std::mutex> lock(forcedMutex);
  Forced() = std::move(ranking);
}

FormRanking FormRankingFor(Model model, SimdLevel level) {
  {
    // The scope drops the lock before measuring, since the first measurement times every kernel;
    // the override is copied out while still locked.
    const std::lock_guard<std::mutex> lock(forcedMutex);
    if (Forced()) return *Forced();
  }
  return MeasuredFormRanking(model, level);
}

}  // namespace tinct::fast_path
