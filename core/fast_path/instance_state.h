// What an instance keeps for its fast path besides its tables: the level, how the kernels get
// each hue code, the code table they read otherwise, the level's kernels and the forms it may
// take. Built with the instance and only read after.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/fast_path/forms.h"
#include "core/fast_path/row_kernels.h"

namespace tinct::fast_path {

// kCodeCells: the cells of the model's hue table (rows x 256 columns).
template <class Rows, size_t kCodeCells>
struct InstanceState {
  SimdLevel level = SimdLevel::kScalar;
  HueAngles hueAngles{};  // what computed hue codes add and start from
  CellSource hueCodes = kRead;
  // Sector codes of the hue table (derived_tables.h), plus a spare entry; filled only when the
  // hue codes are read.
  std::array<uint16_t, kCodeCells + 1> hueCode;
  Rows rows{};
  FormRanking ranking;  // the factory's, fastest first: what the forms are chosen from
};

struct ValueLightnessState : InstanceState<ValueLightnessRows, 512 * 256> {
  CellSource quotients = kRead;  // how the kernels get the saturation quotients
};
using IntensityState = InstanceState<IntensityRows, 256 * 256>;

}  // namespace tinct::fast_path
