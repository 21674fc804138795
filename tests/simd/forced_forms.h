// Forms of hue codes and quotients for the length of one test, so that what a test expects does
// not hang on which forms measured fastest on the machine running it.
#pragma once

#include <vector>

#include "core/fast_path/forms.h"
#include "core/fast_path/row_kernels.h"

namespace tinct::testing {

// Computed before read, single precision before double, hue codes before quotients: each cell
// computed in the cheapest form its tables allow, whatever the machine measured.
inline fast_path::FormRanking ComputedFirst() {
  using fast_path::CellSource;
  const CellSource order[] = {fast_path::kInSingle, fast_path::kInDouble, fast_path::kRead};
  fast_path::FormRanking r;
  for (const CellSource h : order)
    for (const CellSource q : order) r.push_back({h, q});
  return r;
}

class ForcedForms {
 public:
  explicit ForcedForms(fast_path::FormRanking ranking) {
    fast_path::SetFormRanking(std::move(ranking));
  }
  ~ForcedForms() { fast_path::SetFormRanking(std::nullopt); }
  ForcedForms(const ForcedForms&) = delete;
  ForcedForms& operator=(const ForcedForms&) = delete;
};

// Every form `level` offers for the model, from its row kernels.
inline std::vector<fast_path::Forms> OfferedForms(Model model, SimdLevel level) {
  std::vector<fast_path::Forms> forms;
  for (int h = 0; h < fast_path::kCellSources; ++h) {
    for (int q = 0; q < fast_path::kCellSources; ++q) {
      const bool offered =
          model == Model::kIntensity
              ? q == fast_path::kRead && fast_path::SelectIntensityRows(level).rows[h][0]
              : fast_path::SelectValueLightnessRows(level).value[h][q][0] != nullptr;
      if (offered) forms.push_back({fast_path::CellSource(h), fast_path::CellSource(q)});
    }
  }
  return forms;
}

}  // namespace tinct::testing
