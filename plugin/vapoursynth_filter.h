// The script functions as VapourSynth filters: creation (argument access, checks, messages) and
// frames. RGB24 frames are interleaved band by band into the layout the fixed-point core walks
// and spread back into the output's planes; RGB of 9 to 16 bits, RGBH and RGBS go plane by plane
// through the deep core.
#pragma once

#include "plugin/vapoursynth_api.h"

namespace tinct::plugin {

// One callback for every function: its row of kScriptFunctions comes as the user data.
void TINCT_VS_CC CreateVsFilter(const vs::VSMap* in, vs::VSMap* out, void* function,
                                vs::VSCore* core, const vs::VSAPI* vsapi);

}  // namespace tinct::plugin
