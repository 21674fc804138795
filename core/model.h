// The three colour models behind the script functions.
#pragma once

namespace tinct {

// kValue: HSV (Tinctora); kLightness: HSL (Tinctessa, Tinctora with brightness="lightness");
// kIntensity: hexagonal HSI (Tinctivo).
enum class Model : int { kValue = 0, kLightness = 1, kIntensity = 2 };

constexpr const char* ModelName(Model m) {
  return m == Model::kValue ? "value" : m == Model::kLightness ? "lightness" : "intensity";
}

}  // namespace tinct
