// The plugin's own declarations of the host's API against the genuine header: sizes, offsets of
// every table entry the plugin calls, and every constant it uses. A mismatch fails the build.
#include <VapourSynth4.h>

#include <cstddef>

#include "plugin/vapoursynth_api.h"

namespace ours = tinct::vs;

#define SAME_OFFSET(type, member) \
  static_assert(offsetof(ours::type, member) == offsetof(::type, member), #type "::" #member)

static_assert(sizeof(ours::VSVideoFormat) == sizeof(::VSVideoFormat));
SAME_OFFSET(VSVideoFormat, colorFamily);
SAME_OFFSET(VSVideoFormat, sampleType);
SAME_OFFSET(VSVideoFormat, bitsPerSample);
SAME_OFFSET(VSVideoFormat, bytesPerSample);
SAME_OFFSET(VSVideoFormat, subSamplingW);
SAME_OFFSET(VSVideoFormat, subSamplingH);
SAME_OFFSET(VSVideoFormat, numPlanes);

static_assert(sizeof(ours::VSVideoInfo) == sizeof(::VSVideoInfo));
SAME_OFFSET(VSVideoInfo, format);
SAME_OFFSET(VSVideoInfo, fpsNum);
SAME_OFFSET(VSVideoInfo, fpsDen);
SAME_OFFSET(VSVideoInfo, width);
SAME_OFFSET(VSVideoInfo, height);
SAME_OFFSET(VSVideoInfo, numFrames);

static_assert(sizeof(ours::VSFilterDependency) == sizeof(::VSFilterDependency));
SAME_OFFSET(VSFilterDependency, source);
SAME_OFFSET(VSFilterDependency, requestPattern);

static_assert(sizeof(ours::VSPLUGINAPI) == sizeof(::VSPLUGINAPI));
SAME_OFFSET(VSPLUGINAPI, getAPIVersion);
SAME_OFFSET(VSPLUGINAPI, configPlugin);
SAME_OFFSET(VSPLUGINAPI, registerFunction);

// Our table stops after its last used entry; the genuine one goes on.
static_assert(sizeof(ours::VSAPI) == offsetof(::VSAPI, mapConsumeNode) + sizeof(void*));
SAME_OFFSET(VSAPI, createVideoFilter2);
SAME_OFFSET(VSAPI, freeNode);
SAME_OFFSET(VSAPI, getVideoInfo);
SAME_OFFSET(VSAPI, newVideoFrame);
SAME_OFFSET(VSAPI, freeFrame);
SAME_OFFSET(VSAPI, getFramePropertiesRO);
SAME_OFFSET(VSAPI, getStride);
SAME_OFFSET(VSAPI, getReadPtr);
SAME_OFFSET(VSAPI, getWritePtr);
SAME_OFFSET(VSAPI, getVideoFrameFormat);
SAME_OFFSET(VSAPI, getFrameWidth);
SAME_OFFSET(VSAPI, getFrameHeight);
SAME_OFFSET(VSAPI, getVideoFormatName);
SAME_OFFSET(VSAPI, getFrame);
SAME_OFFSET(VSAPI, getFrameFilter);
SAME_OFFSET(VSAPI, requestFrameFilter);
SAME_OFFSET(VSAPI, setFilterError);
SAME_OFFSET(VSAPI, mapSetError);
SAME_OFFSET(VSAPI, mapGetInt);
SAME_OFFSET(VSAPI, mapGetFloat);
SAME_OFFSET(VSAPI, mapGetData);
SAME_OFFSET(VSAPI, mapGetDataSize);
SAME_OFFSET(VSAPI, mapGetNode);
SAME_OFFSET(VSAPI, mapConsumeNode);

static_assert(ours::kApiVersion == VS_MAKE_VERSION(4, 0));
// Compared as numbers: the two enums are distinct types.
#define SAME_VALUE(name) \
  static_assert(static_cast<long long>(ours::name) == static_cast<long long>(::name), #name)
SAME_VALUE(cfUndefined);
SAME_VALUE(cfGray);
SAME_VALUE(cfRGB);
SAME_VALUE(cfYUV);
SAME_VALUE(stInteger);
SAME_VALUE(stFloat);
SAME_VALUE(pfRGB24);
SAME_VALUE(fmParallel);
SAME_VALUE(rpStrictSpatial);
SAME_VALUE(arInitial);
SAME_VALUE(arAllFramesReady);
SAME_VALUE(arError);
SAME_VALUE(peSuccess);
SAME_VALUE(peUnset);
SAME_VALUE(peType);
SAME_VALUE(maReplace);
SAME_VALUE(maAppend);
