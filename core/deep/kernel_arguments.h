// The script's arguments as the deep kernels read them: single floats on the format's own
// scale, derived once per instance in double from the saturated arguments.
#pragma once

#include "core/deep/sample_format.h"
#include "core/fixed_point.h"
#include "core/model.h"

namespace tinct::deep {

struct KernelArguments {
  float full;       // full scale: 2^bits - 1, or 1
  float twoFull;    // 2 x full (lightness: the light half's distance)
  float hueSixths;  // the hue rotation in sixths of a turn, 0 <= h < 6
  float sat;        // factor
  float sat255;     // 255 x sat: where the saturation ratio is capped (a negative sat's value)
  float cont;       // factor
  float contThird;  // cont / 3 (intensity: the contrast of a channel sum's mean)
  float bright;     // offset on this scale: bright levels of 255 are bright x full / 255
};

// The arguments as at 8 bits (NaN as the default; sat and cont within +-16384, bright within
// +-2^21 levels; a non-finite hue as 0), on `format`'s scale.
KernelArguments MakeKernelArguments(const Parameters& p, SampleFormat format);

}  // namespace tinct::deep
