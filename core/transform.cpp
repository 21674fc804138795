/*
 * Picks the concrete transform class for a model and builds it on the heap, either letting
 * exceptions through or turning a failure into null.
 */
#include "core/transform.h"

#include "core/intensity.h"
#include "core/value_lightness.h"

namespace tinct {

std::unique_ptr<const Transform> MakeTransform(Model model, const Parameters& params,
                                               std::optional<SimdLevel> level) {
  if (model == Model::kIntensity) return std::make_unique<IntensityTransform>(params, level);
  // Value and lightness share one class, which needs the model to tell them apart.
  return std::make_unique<ValueLightnessTransform>(params, model, level);
}

std::unique_ptr<const Transform> MakeTransform(Model model, const Parameters& params,
                                               std::optional<SimdLevel> level,
                                               const std::nothrow_t&) noexcept {
  // The nothrow new only turns a failed allocation into null; what the constructor throws still
  // has to be caught, or noexcept would terminate the process.
  try {
    if (model == Model::kIntensity)
      return std::unique_ptr<const Transform>(new (std::nothrow) IntensityTransform(params, level));
    return std::unique_ptr<const Transform>(new (std::nothrow)
                                                ValueLightnessTransform(params, model, level));
  } catch (...) {  // TINCT_SIMD naming no level
    return nullptr;
  }
}

}  // namespace tinct
