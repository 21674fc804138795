// HSV / HSL adjustment: hue rotation, saturation scale, contrast and brightness on the value
// (largest channel) or the lightness (mean of largest and smallest channel).
#pragma once

#include <array>
#include <cstdint>

#include <optional>

#include "core/simd.h"
#include "core/wheel.h"
#include "core/x86/row_kernels.h"

namespace tinct {

enum class BrightnessMode : int32_t { kValue = 0, kLightness = 1 };

// Converted parameters and tables of one filter instance, built once and only read after.
// About 770 KiB: allocate it with the instance, not on the stack.
class ValueLightnessTransform {
 public:
  // simd: a level to use instead of the automatic choice (see ChooseSimdLevel).
  ValueLightnessTransform(const Parameters& params, BrightnessMode mode,
                          std::optional<SimdLevel> simd = std::nullopt);

  // One pixel, exactly as the fixed-point formulas define it (wide arithmetic when needed).
  Bgr TransformPixel(int b, int g, int r) const;

  // Adjusts every whole pixel of the frame in place, on the instance's level; every level
  // gives the bytes TransformPixel gives.
  void Process(const FrameView& frame) const;

  // True when some 32-bit intermediate could overflow for these parameters, so pixels take
  // the 64-bit path (same formulas, no wrap-around).
  bool NeedsWide() const { return needsWide; }

  int32_t satFix;
  int32_t brightFix;
  int32_t contFix;
  std::array<HueRow, 512> hueFromDiff;   // rows r = -256..255 at index r + 256
  std::array<HueRow, 256> satQuotient;   // [n][k]: n / k scaled by satFix
  SectorTable hueSector;
  BrightnessMode brightnessMode;
  bool needsWide;

  // The level Process runs on: scalar whenever NeedsWide(). Chosen once, at construction.
  SimdLevel Level() const { return simdLevel; }

  // Whether the fast path computes the hue codes (the saturation quotients) instead of reading
  // them: only where the level offers it and its arithmetic was found equal to this instance's
  // tables in every cell a pixel reaches.
  bool HueCodesComputed() const { return hueCodesHow != x86::kRead; }
  bool QuotientsComputed() const { return quotientsHow != x86::kRead; }
  // Makes that choice from the tables as they are now (the constructor does it once); anyone
  // who changes a table afterwards calls it again.
  void ChooseFastPathReads();
  // What the fast-path kernels read of this instance.
  x86::ValueLightnessArgs KernelArgs() const;

  SimdLevel simdLevel;
  x86::HueAngles hueAngles;  // what computed hue codes add and start from
  int hueCodesHow = x86::kRead;   // x86::kRead, kInDouble or kInSingle (x86/row_kernels.h)
  int quotientsHow = x86::kRead;
  // Fast-path table: sector codes of hueFromDiff (x86/derived_tables.h), plus a spare entry;
  // filled only when the hue codes are read.
  std::array<uint16_t, 512 * 256 + 1> hueCode;
  x86::ValueLightnessRows rows;

 private:
  template <class Wide, BrightnessMode kMode>
  Bgr Transform(int b, int g, int r) const;
  template <class Wide, BrightnessMode kMode>
  void ProcessWith(const FrameView& frame) const;
};

}  // namespace tinct
