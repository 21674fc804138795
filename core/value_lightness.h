// HSV / HSL adjustment: hue rotation, saturation scale, contrast and brightness on the value
// (largest channel) or the lightness (mean of largest and smallest channel).
#pragma once

#include <array>
#include <cstdint>

#include "core/wheel.h"

namespace tinct {

enum class BrightnessMode : int32_t { kValue = 0, kLightness = 1 };

// Converted parameters and tables of one filter instance, built once and only read after.
// About 770 KiB: allocate it with the instance, not on the stack.
class ValueLightnessTransform {
 public:
  ValueLightnessTransform(const Parameters& params, BrightnessMode mode);

  // One pixel, exactly as the fixed-point formulas define it (wide arithmetic when needed).
  Bgr TransformPixel(int b, int g, int r) const;

  // Adjusts every whole pixel of the frame in place.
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

 private:
  template <class Wide, BrightnessMode kMode>
  Bgr Transform(int b, int g, int r) const;
  template <class Wide, BrightnessMode kMode>
  void ProcessWith(const FrameView& frame) const;
};

}  // namespace tinct
