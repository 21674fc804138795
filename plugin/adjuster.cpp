/*
 * Maps a model to a transform and hides it behind Adjuster's virtual Process. Value and lightness
 * share one transform class and differ only in the mode passed to it.
 */
#include "plugin/adjuster.h"

#include <new>

#include "core/intensity.h"
#include "core/value_lightness.h"

namespace tinct::plugin {
namespace {

template <class Transform>
class TransformAdjuster final : public Adjuster {
 public:
  template <class... Args>
  explicit TransformAdjuster(const Args&... args) : transform(args...) {}
  void Process(const FrameView& frame) const override { transform.Process(frame); }

 private:
  const Transform transform;
};

}  // namespace

// The caller owns the result and deletes it through the virtual destructor. A failed allocation of
// the object gives null instead of an exception.
Adjuster* NewAdjuster(Model model, const Parameters& params) noexcept {
  switch (model) {
    case Model::kValue:
      return new (std::nothrow) TransformAdjuster<ValueLightnessTransform>(params, BrightnessMode::kValue);
    case Model::kLightness:
      return new (std::nothrow) TransformAdjuster<ValueLightnessTransform>(params, BrightnessMode::kLightness);
    case Model::kIntensity:
      return new (std::nothrow) TransformAdjuster<IntensityTransform>(params);
  }
  // Reached only for a number outside the enumeration.
  return nullptr;
}

}  // namespace tinct::plugin
