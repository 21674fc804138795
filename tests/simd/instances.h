// Builds a transform of any model on a chosen level, for comparing levels with each other.
#pragma once

#include <memory>
#include <optional>
#include <ostream>

#include "core/intensity.h"
#include "core/simd.h"
#include "core/value_lightness.h"

namespace tinct::testing {

enum class Model { kValue, kLightness, kIntensity };

inline const char* ModelName(Model m) {
  return m == Model::kValue ? "value" : m == Model::kLightness ? "lightness" : "intensity";
}

// One instance of either transform class, on the heap (the tables are large).
class Instance {
 public:
  Instance(Model model, const Parameters& p, std::optional<SimdLevel> level) {
    if (model == Model::kIntensity) {
      intensity_ = std::make_unique<IntensityTransform>(p, level);
    } else {
      const BrightnessMode mode =
          model == Model::kValue ? BrightnessMode::kValue : BrightnessMode::kLightness;
      valueLightness_ = std::make_unique<ValueLightnessTransform>(p, mode, level);
    }
  }
  void Process(const FrameView& f) const {
    intensity_ ? intensity_->Process(f) : valueLightness_->Process(f);
  }
  SimdLevel Level() const { return intensity_ ? intensity_->Level() : valueLightness_->Level(); }
  bool NeedsWide() const {
    return intensity_ ? intensity_->NeedsWide() : valueLightness_->NeedsWide();
  }

 private:
  std::unique_ptr<ValueLightnessTransform> valueLightness_;
  std::unique_ptr<IntensityTransform> intensity_;
};

inline bool CpuHas(SimdLevel level) {
  return static_cast<int>(BestSupportedSimdLevel()) >= static_cast<int>(level);
}

}  // namespace tinct::testing
