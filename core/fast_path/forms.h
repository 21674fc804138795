// Which forms an instance's kernels take for the hue codes and quotients (read, or computed in
// double or single precision), in which order of preference: measured on the machine, once per
// process (core/level_choice.h), since whether computing beats a gather depends on the CPU; or
// forced by a test or benchmark.
#pragma once

#include <optional>
#include <vector>

#include "core/fast_path/row_kernels.h"
#include "core/model.h"

namespace tinct::fast_path {

struct Forms {
  CellSource hueCodes = kRead;
  CellSource quotients = kRead;  // always kRead for intensity, which has none
  bool operator==(const Forms& o) const {
    return hueCodes == o.hueCodes && quotients == o.quotients;
  }
  bool operator!=(const Forms& o) const { return !(*this == o); }
};

// Fastest first. An instance takes the first entry its level offers and its tables proved
// (derived_tables.h); both read when none qualifies.
using FormRanking = std::vector<Forms>;

// "read", "double", "single".
const char* CellSourceName(CellSource source);

// Forces the ranking for instances built from now on; nullopt returns to the measured one.
void SetFormRanking(std::optional<FormRanking> ranking);

// The ranking forced with SetFormRanking, if any (else the measured one applies:
// FormRankingFor, core/level_choice.h).
std::optional<FormRanking> ForcedFormRanking();

// What a new instance's fast path starts from, chosen by the factory (core/transform.cpp) and
// handed to the instance's constructor: its level, and that level's forms in order of preference
// (empty for the scalar level). The default is the scalar level.
struct FastPathChoice {
  SimdLevel level = SimdLevel::kScalar;
  FormRanking ranking;
};

// The first entry of `ranking` whose row kernel exists (`offered(forms)`) and whose computed
// sources pass their proof (`hueProven(source)`, `quotientProven(source)`); each proof runs at
// most once per source, and only when reached, since a proof costs a pass over the table.
template <class Offered, class HueProof, class QuotientProof>
Forms FirstProven(const FormRanking& ranking, Offered offered, HueProof hueProven,
                  QuotientProof quotientProven) {
  signed char hue[kCellSources] = {1, -1, -1}, quotient[kCellSources] = {1, -1, -1};
  auto passes = [](signed char* memo, CellSource s, auto& proof) {
    if (memo[s] < 0) memo[s] = proof(s) ? 1 : 0;
    return memo[s] == 1;
  };
  for (const Forms f : ranking) {
    if (!offered(f)) continue;
    if (passes(hue, f.hueCodes, hueProven) && passes(quotient, f.quotients, quotientProven))
      return f;
  }
  return Forms{};
}

}  // namespace tinct::fast_path
