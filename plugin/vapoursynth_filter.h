// The script functions as VapourSynth filters: creation (argument access, checks, messages) and
// frames. Frames are planar RGB24; each band of rows is interleaved into the layout the colour
// core walks, adjusted there, and spread back into the output's planes.
#pragma once

#include "plugin/vapoursynth_api.h"

namespace tinct::plugin {

// One callback for every function: its row of kScriptFunctions comes as the user data.
void TINCT_VS_CC CreateVsFilter(const vs::VSMap* in, vs::VSMap* out, void* function,
                                vs::VSCore* core, const vs::VSAPI* vsapi);

}  // namespace tinct::plugin
