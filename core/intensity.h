// Hexagonal hue / saturation / intensity adjustment: intensity is the channel mean, the chroma
// amplitude is measured along the six sectors, every division by three goes through a table.
#pragma once

#include <array>
#include <cstdint>

#include "core/fast_path/instance_state.h"
#include "core/hue_tables.h"
#include "core/table_transform.h"

namespace tinct {

// Converted parameters and tables of one instance.
struct IntensityTables {
  int32_t satFix;
  int32_t brightFix;
  int32_t contFix;
  std::array<HueRow, 256> hueFromDiff;  // rows r = 0..255: all the rows this model reads
  SectorTable hueSector;
  std::array<int32_t, 1024> thirds;  // nearest integer to i / 3
};

// Model kIntensity. Built through MakeTransform, which chooses its fast path; tests that look
// into the tables build it with MakeIntensityForTest (transform_for_test.h). Large (390 KiB):
// allocate it, never on the stack.
class IntensityTransform final : public TableTransform<IntensityTables, fast_path::IntensityState> {
 public:
  // choice: the level and forms the factory chose (ChooseFastPath, level_choice.h); the
  // instance takes the scalar level whenever NeedsWide().
  IntensityTransform(const Parameters& params, const fast_path::FastPathChoice& choice);

  // Whether an instance for these parameters takes the 64-bit path (NeedsWide()).
  static bool NeedsWideFor(const Parameters& params);

  Bgr TransformPixel(int b, int g, int r) const override;
  void Process(const FrameView& frame) const override;
  void ProcessPlanar(const PlanarFrameView& frame) const override;

  // thirds[] read with its index clamped into the table, as every channel is.
  int32_t Third(int32_t i) const { return tables_.thirds[i < 0 ? 0 : (i > 1023 ? 1023 : i)]; }

  static constexpr int32_t intensityFactor = 341;  // 1024 / 3, rounded down

  // What the fast-path kernels read of this instance.
  fast_path::IntensityArgs KernelArgs() const;

  // Test hook: makes the fast path's choice again from the tables as they are now (the
  // constructor makes it once).
  void ChooseFastPathReadsForTest() { ChooseFastPathReads(); }

 private:
  void ChooseFastPathReads();
  template <class Wide>
  Bgr Pixel(int b, int g, int r) const;
  template <class Wide>
  void ProcessWith(const FrameView& frame) const;
  template <class Wide>
  void ProcessPlanarWith(const PlanarFrameView& frame) const;
};

}  // namespace tinct
