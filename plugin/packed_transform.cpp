/*
 * Builds one of two core transforms and hides it behind PackedTransform, so callers choose by
 * PackedModel and afterwards only call Process. Value and lightness share one class and differ by
 * mode, while intensity has its own.
 */
#include "plugin/packed_transform.h"

#include <new>

#include "core/intensity.h"
#include "core/value_lightness.h"

namespace tinct::plugin {
namespace {

template <class Transform>
class Holder final : public PackedTransform {
 public:
  template <class... Args>
  explicit Holder(const Args&... args) : transform(args...) {}
  void Process(const FrameView& view) const override { transform.Process(view); }

 private:
  // Held by value, so the nothrow allocation of the Holder also covers it; if that fails, no
  // constructor runs and the caller gets null.
  const Transform transform;
};

}  // namespace

std::unique_ptr<const PackedTransform> MakePackedTransform(PackedModel model, const Parameters& params) {
  switch (model) {
    case PackedModel::kValue:
      return std::unique_ptr<const PackedTransform>(
          new (std::nothrow) Holder<ValueLightnessTransform>(params, BrightnessMode::kValue));
    case PackedModel::kLightness:
      return std::unique_ptr<const PackedTransform>(
          new (std::nothrow) Holder<ValueLightnessTransform>(params, BrightnessMode::kLightness));
    case PackedModel::kIntensity:
      return std::unique_ptr<const PackedTransform>(new (std::nothrow) Holder<IntensityTransform>(params));
  }
  // Reached only by a value outside the enumerators.
  return nullptr;
}

}  // namespace tinct::plugin
