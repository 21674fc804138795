// Hexagonal hue / saturation / intensity adjustment: intensity is the channel mean, the chroma
// amplitude is measured along the six sectors, every division by three goes through a table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/fast_path/row_kernels.h"
#include "core/hue_tables.h"
#include "core/transform.h"

namespace tinct {

// Converted parameters and tables of one instance.
struct IntensityTables {
  int32_t satFix;
  int32_t brightFix;
  int32_t contFix;
  std::array<HueRow, 256> hueFromDiff;  // rows r = 0..255: all the rows this model reads
  SectorTable hueSector;
  std::array<int32_t, 1024> thirds;     // nearest integer to i / 3
};

// What the fast path of an instance keeps besides the tables.
struct IntensityFastPath {
  SimdLevel level = SimdLevel::kScalar;
  fast_path::HueAngles hueAngles{};  // what computed hue codes add and start from
  fast_path::CellSource hueCodes = fast_path::kRead;
  // Sector codes of hueFromDiff (fast_path/derived_tables.h), plus a spare entry; filled only
  // when the hue codes are read.
  std::array<uint16_t, 256 * 256 + 1> hueCode;
  fast_path::IntensityRows rows{};
};

// Model kIntensity. Built through MakeTransform; tests that look into the tables build it
// directly. Large (390 KiB): allocate it, never on the stack.
class IntensityTransform final : public Transform {
 public:
  // simd: a level to use instead of the automatic choice.
  explicit IntensityTransform(const Parameters& params,
                              std::optional<SimdLevel> simd = std::nullopt);

  Bgr TransformPixel(int b, int g, int r) const override;
  void Process(const FrameView& frame) const override;
  SimdLevel Level() const override { return fast_.level; }
  bool NeedsWide() const override { return needsWide_; }

  const IntensityTables& Tables() const { return tables_; }

  // thirds[] read with its index clamped into the table, as every channel is.
  int32_t Third(int32_t i) const { return tables_.thirds[i < 0 ? 0 : (i > 1023 ? 1023 : i)]; }

  static constexpr int32_t intensityFactor = 341;  // 1024 / 3, rounded down

  // How the fast path gets the hue codes: computed only where the level offers it and its
  // arithmetic was found equal to this instance's tables in every cell a pixel reaches, else read.
  fast_path::CellSource HueCodeSource() const { return fast_.hueCodes; }
  bool HueCodesComputed() const { return fast_.hueCodes != fast_path::kRead; }

  // What the fast-path kernels read of this instance.
  fast_path::IntensityArgs KernelArgs() const;

  // For tests only, as in ValueLightnessTransform.
  IntensityTables& TablesToAlter() { return tables_; }
  void ChooseFastPathReads();
  void TakeWidePath();

 private:
  template <class Wide>
  Bgr Pixel(int b, int g, int r) const;
  template <class Wide>
  void ProcessWith(const FrameView& frame) const;

  IntensityTables tables_;
  bool needsWide_;
  IntensityFastPath fast_;
};

}  // namespace tinct
