#include "core/fast_path/forms.h"

#include <mutex>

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

std::optional<FormRanking> ForcedFormRanking() {
  const std::lock_guard<std::mutex> lock(forcedMutex);
  return Forced();
}

}  // namespace tinct::fast_path
