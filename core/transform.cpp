#include "core/transform.h"

#include "core/intensity.h"
#include "core/level_choice.h"
#include "core/transform_for_test.h"
#include "core/value_lightness.h"

namespace tinct {
namespace {

// The level and forms are chosen here, before the instance is built, and handed to its
// constructor: an instance never chooses for itself, so the timing (which builds instances)
// cannot re-enter itself. `nothrow`: allocated with the nothrow operator new, null where that
// fails.
std::unique_ptr<ValueLightnessTransform> BuildValueLightness(const Parameters& params, Model model,
                                                             std::optional<SimdLevel> level,
                                                             bool nothrow) {
  const fast_path::FastPathChoice choice =
      ChooseFastPath(model, level, ValueLightnessTransform::NeedsWideFor(params, model));
  if (nothrow)
    return std::unique_ptr<ValueLightnessTransform>(
        new (std::nothrow) ValueLightnessTransform(params, model, choice));
  return std::make_unique<ValueLightnessTransform>(params, model, choice);
}

std::unique_ptr<IntensityTransform> BuildIntensity(const Parameters& params,
                                                   std::optional<SimdLevel> level, bool nothrow) {
  const fast_path::FastPathChoice choice =
      ChooseFastPath(Model::kIntensity, level, IntensityTransform::NeedsWideFor(params));
  if (nothrow)
    return std::unique_ptr<IntensityTransform>(new (std::nothrow)
                                                   IntensityTransform(params, choice));
  return std::make_unique<IntensityTransform>(params, choice);
}

}  // namespace

std::unique_ptr<const Transform> MakeTransform(Model model, const Parameters& params,
                                               std::optional<SimdLevel> level) {
  if (model == Model::kIntensity) return BuildIntensity(params, level, false);
  return BuildValueLightness(params, model, level, false);
}

std::unique_ptr<const Transform> MakeTransform(Model model, const Parameters& params,
                                               std::optional<SimdLevel> level,
                                               const std::nothrow_t&) noexcept {
  try {
    if (model == Model::kIntensity) return BuildIntensity(params, level, true);
    return BuildValueLightness(params, model, level, true);
  } catch (...) {  // TINCT_SIMD naming no level
    return nullptr;
  }
}

std::unique_ptr<ValueLightnessTransform> MakeValueLightnessForTest(const Parameters& params,
                                                                   Model model,
                                                                   std::optional<SimdLevel> level) {
  return BuildValueLightness(params, model, level, false);
}

std::unique_ptr<IntensityTransform> MakeIntensityForTest(const Parameters& params,
                                                         std::optional<SimdLevel> level) {
  return BuildIntensity(params, level, false);
}

}  // namespace tinct
