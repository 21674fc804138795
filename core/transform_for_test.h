// Test hooks: transforms built as MakeTransform builds them (the same choice of level and forms),
// returned as their own class, for tests that look into or alter an instance's tables and fast
// path. Product code builds transforms through MakeTransform alone.
#pragma once

#include <memory>
#include <optional>

#include "core/intensity.h"
#include "core/value_lightness.h"

namespace tinct {

std::unique_ptr<ValueLightnessTransform> MakeValueLightnessForTest(
    const Parameters& params, Model model, std::optional<SimdLevel> level = std::nullopt);
std::unique_ptr<IntensityTransform> MakeIntensityForTest(
    const Parameters& params, std::optional<SimdLevel> level = std::nullopt);

}  // namespace tinct
