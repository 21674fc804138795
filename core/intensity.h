// Hexagonal hue / saturation / intensity adjustment: intensity is the channel mean, the chroma
// amplitude is measured along the six sectors, every division by three goes through a table.
#pragma once

#include <array>
#include <cstdint>

#include <optional>

#include "core/simd.h"
#include "core/wheel.h"
#include "core/x86/row_kernels.h"

namespace tinct {

// Converted parameters and tables of one filter instance, built once and only read after.
// About 260 KiB: allocate it with the instance, not on the stack.
class IntensityTransform {
 public:
  // simd: a level to use instead of the automatic choice (see ChooseSimdLevel).
  explicit IntensityTransform(const Parameters& params,
                              std::optional<SimdLevel> simd = std::nullopt);

  Bgr TransformPixel(int b, int g, int r) const;
  void Process(const FrameView& frame) const;

  // True when the intensity product could leave 32 bits for these parameters.
  bool NeedsWide() const { return needsWide; }

  // thirds[] read with its index clamped into the table, as every channel is.
  int32_t Third(int32_t i) const { return thirds[i < 0 ? 0 : (i > 1023 ? 1023 : i)]; }

  static constexpr int32_t intensityFactor = 341;  // 1024 / 3, rounded down

  int32_t satFix;
  int32_t brightFix;
  int32_t contFix;
  std::array<HueRow, 256> hueFromDiff;  // rows r = 0..255: all the rows this model reads
  SectorTable hueSector;
  std::array<int32_t, 1024> thirds;     // nearest integer to i / 3
  bool needsWide;

  // The level Process runs on: scalar whenever NeedsWide(). Chosen once, at construction.
  SimdLevel Level() const { return simdLevel; }

  // Whether the fast path computes the hue codes instead of reading them: only where the level
  // offers it and its arithmetic was found equal to this instance's tables in every cell a
  // pixel reaches.
  bool HueCodesComputed() const { return hueCodesHow != x86::kRead; }
  // Makes that choice from the tables as they are now (the constructor does it once); anyone
  // who changes a table afterwards calls it again.
  void ChooseFastPathReads();
  // What the fast-path kernels read of this instance.
  x86::IntensityArgs KernelArgs() const;

  SimdLevel simdLevel;
  x86::HueAngles hueAngles;  // what computed hue codes add and start from
  int hueCodesHow = x86::kRead;  // x86::kRead, kInDouble or kInSingle (x86/row_kernels.h)
  // Fast-path table: sector codes of hueFromDiff (x86/derived_tables.h), plus a spare entry;
  // filled only when the hue codes are read.
  std::array<uint16_t, 256 * 256 + 1> hueCode;
  x86::IntensityRows rows;

 private:
  template <class Wide>
  Bgr Transform(int b, int g, int r) const;
  template <class Wide>
  void ProcessWith(const FrameView& frame) const;
};

}  // namespace tinct
