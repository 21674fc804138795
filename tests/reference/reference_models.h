// The three colour models in double precision, written from their continuous formulas: an
// independent yardstick for the fixed-point core (and for the deeper formats to come). Nothing
// here reads the core's tables or per-pixel code; only the parameter struct is shared.
#pragma once

#include "core/fixed_point.h"
#include "core/model.h"

namespace tinct::reference {

// Channels on the 8-bit scale (0..255 is full scale) but continuous: a deeper or float pixel
// maps onto it by its own full scale. Results are clamped to 0..255, as the output is.
struct RgbD {
  double r, g, b;
};

// One pixel through `model` with these parameters: hue in degrees, sat and cont as factors,
// bright in levels of the 8-bit scale. Arguments are taken as they are (no saturating
// conversion): the reference is for ordinary grades.
RgbD Transform(Model model, const Parameters& p, RgbD in);

}  // namespace tinct::reference
