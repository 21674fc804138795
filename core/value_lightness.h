// HSV / HSL adjustment: hue rotation, saturation scale, contrast and brightness on the value
// (largest channel) or the lightness (mean of largest and smallest channel).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/fast_path/row_kernels.h"
#include "core/hue_tables.h"
#include "core/transform.h"

namespace tinct {

// Converted parameters and tables of one instance.
struct ValueLightnessTables {
  int32_t satFix;
  int32_t brightFix;
  int32_t contFix;
  std::array<HueRow, 512> hueFromDiff;  // rows r = -256..255 at index r + 256
  std::array<HueRow, 256> satQuotient;  // [n][k]: n / k scaled by satFix
  SectorTable hueSector;
};

// What the fast path of an instance keeps besides the tables.
struct ValueLightnessFastPath {
  SimdLevel level = SimdLevel::kScalar;
  fast_path::HueAngles hueAngles{};  // what computed hue codes add and start from
  fast_path::CellSource hueCodes = fast_path::kRead;
  fast_path::CellSource quotients = fast_path::kRead;
  // Sector codes of hueFromDiff (fast_path/derived_tables.h), plus a spare entry; filled only
  // when the hue codes are read.
  std::array<uint16_t, 512 * 256 + 1> hueCode;
  fast_path::ValueLightnessRows rows{};
};

// Models kValue and kLightness. Built through MakeTransform; tests that look into the tables
// build it directly. Large (1026 KiB): allocate it, never on the stack.
class ValueLightnessTransform final : public Transform {
 public:
  // model: kValue or kLightness. simd: a level to use instead of the automatic choice.
  ValueLightnessTransform(const Parameters& params, Model model,
                          std::optional<SimdLevel> simd = std::nullopt);

  Bgr TransformPixel(int b, int g, int r) const override;
  void Process(const FrameView& frame) const override;
  SimdLevel Level() const override { return fast_.level; }
  bool NeedsWide() const override { return needsWide_; }

  const ValueLightnessTables& Tables() const { return tables_; }

  // How the fast path gets the hue codes and the saturation quotients: computed only where the
  // level offers it and its arithmetic was found equal to this instance's tables in every cell a
  // pixel reaches, else read.
  fast_path::CellSource HueCodeSource() const { return fast_.hueCodes; }
  fast_path::CellSource QuotientSource() const { return fast_.quotients; }
  bool HueCodesComputed() const { return fast_.hueCodes != fast_path::kRead; }
  bool QuotientsComputed() const { return fast_.quotients != fast_path::kRead; }

  // What the fast-path kernels read of this instance.
  fast_path::ValueLightnessArgs KernelArgs() const;

  // For tests only, which change a cell to see the fast path go back to reading the tables:
  // nothing else may change an instance once built (frames come from many threads). After a
  // change, ChooseFastPathReads() makes the fast path's choice again from the tables as they are.
  ValueLightnessTables& TablesToAlter() { return tables_; }
  void ChooseFastPathReads();
  // For tests only: the 64-bit scalar path from now on, to hold the 32-bit paths to it.
  void TakeWidePath();

 private:
  template <class Wide, Model kModel>
  Bgr Pixel(int b, int g, int r) const;
  template <class Wide, Model kModel>
  void ProcessWith(const FrameView& frame) const;

  ValueLightnessTables tables_;
  Model model_;
  bool needsWide_;
  ValueLightnessFastPath fast_;
};

}  // namespace tinct
