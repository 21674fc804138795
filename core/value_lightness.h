// HSV / HSL adjustment: hue rotation, saturation scale, contrast and brightness on the value
// (largest channel) or the lightness (mean of largest and smallest channel).
#pragma once

#include <array>
#include <cstdint>

#include "core/fast_path/instance_state.h"
#include "core/hue_tables.h"
#include "core/table_transform.h"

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

// Models kValue and kLightness. Built through MakeTransform, which chooses its fast path; tests
// that look into the tables build it with MakeValueLightnessForTest (transform_for_test.h).
// Large (1026 KiB): allocate it, never on the stack.
class ValueLightnessTransform final
    : public TableTransform<ValueLightnessTables, fast_path::ValueLightnessState> {
 public:
  // model: kValue or kLightness. choice: the level and forms the factory chose (ChooseFastPath,
  // level_choice.h); the instance takes the scalar level whenever NeedsWide().
  ValueLightnessTransform(const Parameters& params, Model model,
                          const fast_path::FastPathChoice& choice);

  // Whether an instance for these parameters takes the 64-bit path (NeedsWide()).
  static bool NeedsWideFor(const Parameters& params, Model model);

  Bgr TransformPixel(int b, int g, int r) const override;
  void Process(const FrameView& frame) const override;
  void ProcessPlanar(const PlanarFrameView& frame) const override;

  // How the fast path gets the saturation quotients, as HueCodeSource for the hue codes.
  fast_path::CellSource QuotientSource() const { return fast_.quotients; }
  bool QuotientsComputed() const { return fast_.quotients != fast_path::kRead; }

  // What the fast-path kernels read of this instance.
  fast_path::ValueLightnessArgs KernelArgs() const;

  // Test hook: makes the fast path's choice again from the tables as they are now (the
  // constructor makes it once).
  void ChooseFastPathReadsForTest() { ChooseFastPathReads(); }

 private:
  void ChooseFastPathReads();
  template <class Wide, Model kModel>
  Bgr Pixel(int b, int g, int r) const;
  template <class Wide, Model kModel>
  void ProcessWith(const FrameView& frame) const;
  template <class Wide, Model kModel>
  void ProcessPlanarWith(const PlanarFrameView& frame) const;

  Model model_;
};

}  // namespace tinct
