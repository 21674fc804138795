// The three functions as VapourSynth filters: creation (arguments, checks, messages) and frames.
// Frames are planar RGB24; each band of rows is interleaved into the layout the colour core
// walks, adjusted there, and spread back into the output's planes.
#pragma once

#include "plugin/vapoursynth_api.h"

namespace tinct::plugin {

void TINCT_VS_CC CreateVsTinctora(const vs::VSMap* in, vs::VSMap* out, void* userData,
                                  vs::VSCore* core, const vs::VSAPI* vsapi);
void TINCT_VS_CC CreateVsTinctessa(const vs::VSMap* in, vs::VSMap* out, void* userData,
                                   vs::VSCore* core, const vs::VSAPI* vsapi);
void TINCT_VS_CC CreateVsTinctivo(const vs::VSMap* in, vs::VSMap* out, void* userData,
                                  vs::VSCore* core, const vs::VSAPI* vsapi);

}  // namespace tinct::plugin
