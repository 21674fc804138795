// Parameter sets the fast paths are compared on: defaults, each argument alone at typical and
// boundary values, negative saturation, the edge of the 32-bit range and one set past it.
#pragma once

#include <vector>

#include "core/transform.h"

namespace tinct::testing {

struct ParamCase {
  const char* name;
  Parameters params;
};

inline std::vector<ParamCase> ParamCases(Model model) {
  std::vector<ParamCase> cases = {
      {"defaults", {0, 1, 0, 1}},
      {"hue_minus_1", {-1, 1, 0, 1}},      // wraps to 359, the last sector's last fraction
      {"hue_half_250", {250.5, 1, 0, 1}},  // halves away from zero in the hue table
      {"sat_0", {0, 0, 0, 1}},
      {"sat_2_5", {0, 2.5, 0, 1}},
      {"bright_minus_255", {0, 1, -255, 1}},
      {"bright_255", {0, 1, 255, 1}},
      {"cont_0_6", {0, 1, 0, 0.6}},
      {"cont_1_8", {0, 1, 0, 1.8}},
      {"combined", {-75, 1.4, -12, 1.15}},
      // Single-precision arithmetic misses some value / lightness cells of these tables: the
      // fast path computes in double precision instead.
      {"hue_minus_0_6_sat_1_203", {-0.6, 1.203, 0, 1}},
  };
  switch (model) {
    case Model::kValue:
      cases.push_back({"negative_sat_in_range", {40, -0.125, 10, 1}});
      cases.push_back({"sat_edge_of_32_bits", {10, 16447.0 / 512, 0, 1}});
      cases.push_back({"wide_negative_sat", {0, -1, 0, 1}});
      break;
    case Model::kLightness:
      cases.push_back({"negative_sat_in_range", {40, -0.0625, 10, 1}});
      cases.push_back({"sat_edge_of_32_bits", {10, 8224.0 / 512, 0, 1}});
      cases.push_back({"wide_sat", {0, 20, 0, 1}});
      break;
    case Model::kIntensity:
      cases.push_back({"negative_sat", {40, -1, 10, 1}});
      cases.push_back({"cont_edge_of_32_bits", {10, 1.5, -30, 8232.0 / 512}});
      cases.push_back({"wide_cont", {0, 1, 0, 20}});
      break;
  }
  return cases;
}

}  // namespace tinct::testing
