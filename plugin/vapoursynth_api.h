// Our own declarations of the part of VapourSynth's API 4 the plugin uses, laid out as the host
// lays them out (x86-64 Linux and Win64). They let libtinct.so build with no host files at hand;
// the tests compile them beside the genuine headers and hold every size, offset and value equal.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
// On 32-bit Windows a __stdcall function pops its own arguments, so calling through a pointer
// declared otherwise would unbalance the stack. The 64-bit targets need no keyword, and the macro
// expands to nothing there.
#define TINCT_VS_CC __stdcall
#else
#define TINCT_VS_CC
#endif

namespace tinct::vs {

// Opaque host objects, only ever handled through pointers.
struct VSFrame;
struct VSNode;
struct VSCore;
struct VSPlugin;
struct VSMap;
struct VSFrameContext;

constexpr int kApiMajor = 4;
// The major number fills the upper 16 bits and the minor the lower: MakeVersion(4, 0) is 0x40000,
// and the plugin's own MakeVersion(0, 1) is 1. A minor above 65535 would spill into the major.
constexpr int MakeVersion(int major, int minor) { return (major << 16) | minor; }
// 4.0 is all the plugin needs; claiming more would refuse older cores.
constexpr int kApiVersion = MakeVersion(kApiMajor, 0);

enum VSColorFamily { cfUndefined = 0, cfGray = 1, cfRGB = 2, cfYUV = 3 };
enum VSSampleType { stInteger = 0, stFloat = 1 };
enum VSPresetVideoFormat : uint32_t { pfRGB24 = 0x20080000u };
// The filter is created with fmParallel, so the host may run GetFrame for several frames at once.
// That is why the instance must not change once it is handed over.
enum VSFilterMode { fmParallel = 0, fmParallelRequests = 1, fmUnordered = 2, fmFrameState = 3 };
// rpStrictSpatial promises that output frame n asks for source frame n and no other. GetFrame
// keeps to this; a filter that read neighbouring frames would have to declare another pattern.
enum VSRequestPattern { rpGeneral = 0, rpNoFrameReuse = 1, rpStrictSpatial = 2 };
// GetFrame is entered with arInitial to request its source frame, then with arAllFramesReady once
// that frame can be fetched.
enum VSActivationReason { arError = -1, arInitial = 0, arAllFramesReady = 1 };
enum VSMapPropertyError { peSuccess = 0, peUnset = 1, peType = 2, peError = 3, peIndex = 4 };
enum VSMapAppendMode { maReplace = 0, maAppend = 1 };

// Plain ints instead of the enums above keep the layout at seven 4-byte fields, 28 bytes.
struct VSVideoFormat {
  int colorFamily;
  int sampleType;
  int bitsPerSample;
  int bytesPerSample;
  int subSamplingW;
  int subSamplingH;
  int numPlanes;
};

// The 28-byte format is followed by 4 bytes of padding, so fpsNum lies at offset 32, width at 48
// and numFrames at 56, and the whole takes 64 bytes.
struct VSVideoInfo {
  VSVideoFormat format;
  int64_t fpsNum;
  int64_t fpsDen;
  int width;   // 0: varies from frame to frame
  int height;  // 0: varies from frame to frame
  int numFrames;
};

struct VSFilterDependency {
  VSNode* source;
  int requestPattern;
};

// Declared ahead because the callbacks take a VSAPI pointer while the table itself has an entry
// whose parameters are those callbacks.
struct VSAPI;

typedef void(TINCT_VS_CC* VSPublicFunction)(const VSMap* in, VSMap* out, void* userData,
                                            VSCore* core, const VSAPI* vsapi);
// A null result means either that frames were only requested or that setFilterError was called;
// otherwise the caller receives the reference to the returned frame.
typedef const VSFrame*(TINCT_VS_CC* VSFilterGetFrame)(int n, int activationReason,
                                                      void* instanceData, void** frameData,
                                                      VSFrameContext* frameCtx, VSCore* core,
                                                      const VSAPI* vsapi);
typedef void(TINCT_VS_CC* VSFilterFree)(void* instanceData, VSCore* core, const VSAPI* vsapi);

struct VSPLUGINAPI {
  int(TINCT_VS_CC* getAPIVersion)();
  int(TINCT_VS_CC* configPlugin)(const char* identifier, const char* pluginNamespace,
                                 const char* name, int pluginVersion, int apiVersion, int flags,
                                 VSPlugin* plugin);
  int(TINCT_VS_CC* registerFunction)(const char* name, const char* args, const char* returnType,
                                     VSPublicFunction argsFunc, void* functionData,
                                     VSPlugin* plugin);
};

// A slot the plugin never calls: only its place in the table matters.
typedef void(TINCT_VS_CC* UnusedSlot)();

// The function table, in the host's order, up to the last entry the plugin calls.
struct VSAPI {
  UnusedSlot createVideoFilter;  // 0
  VSNode*(TINCT_VS_CC* createVideoFilter2)(const char* name, const VSVideoInfo* vi,
                                           VSFilterGetFrame getFrame, VSFilterFree free,
                                           int filterMode, const VSFilterDependency* deps,
                                           int numDeps, void* instanceData, VSCore* core);
  UnusedSlot createAudioFilter;
  UnusedSlot createAudioFilter2;
  UnusedSlot setLinearFilter;
  UnusedSlot setCacheMode;  // 5
  UnusedSlot setCacheOptions;
  void(TINCT_VS_CC* freeNode)(VSNode* node);
  UnusedSlot addNodeRef;
  UnusedSlot getNodeType;
  const VSVideoInfo*(TINCT_VS_CC* getVideoInfo)(VSNode* node);  // 10
  UnusedSlot getAudioInfo;
  VSFrame*(TINCT_VS_CC* newVideoFrame)(const VSVideoFormat* format, int width, int height,
                                       const VSFrame* propSrc, VSCore* core);
  UnusedSlot newVideoFrame2;
  UnusedSlot newAudioFrame;
  UnusedSlot newAudioFrame2;  // 15
  void(TINCT_VS_CC* freeFrame)(const VSFrame* f);
  UnusedSlot addFrameRef;
  UnusedSlot copyFrame;
  const VSMap*(TINCT_VS_CC* getFramePropertiesRO)(const VSFrame* f);
  UnusedSlot getFramePropertiesRW;  // 20
  ptrdiff_t(TINCT_VS_CC* getStride)(const VSFrame* f, int plane);
  const uint8_t*(TINCT_VS_CC* getReadPtr)(const VSFrame* f, int plane);
  uint8_t*(TINCT_VS_CC* getWritePtr)(VSFrame* f, int plane);
  const VSVideoFormat*(TINCT_VS_CC* getVideoFrameFormat)(const VSFrame* f);
  UnusedSlot getAudioFrameFormat;  // 25
  UnusedSlot getFrameType;
  int(TINCT_VS_CC* getFrameWidth)(const VSFrame* f, int plane);
  int(TINCT_VS_CC* getFrameHeight)(const VSFrame* f, int plane);
  UnusedSlot getFrameLength;
  int(TINCT_VS_CC* getVideoFormatName)(const VSVideoFormat* format, char* buffer);  // 30; 32 bytes
  UnusedSlot getAudioFormatName;
  UnusedSlot queryVideoFormat;
  UnusedSlot queryAudioFormat;
  UnusedSlot queryVideoFormatID;
  UnusedSlot getVideoFormatByID;  // 35
  const VSFrame*(TINCT_VS_CC* getFrame)(int n, VSNode* node, char* errorMessage, int bufferSize);
  UnusedSlot getFrameAsync;
  const VSFrame*(TINCT_VS_CC* getFrameFilter)(int n, VSNode* node, VSFrameContext* frameCtx);
  void(TINCT_VS_CC* requestFrameFilter)(int n, VSNode* node, VSFrameContext* frameCtx);
  UnusedSlot releaseFrameEarly;  // 40
  UnusedSlot cacheFrame;
  void(TINCT_VS_CC* setFilterError)(const char* errorMessage, VSFrameContext* frameCtx);
  UnusedSlot createFunction;
  UnusedSlot freeFunction;
  UnusedSlot addFunctionRef;  // 45
  UnusedSlot callFunction;
  UnusedSlot createMap;
  UnusedSlot freeMap;
  UnusedSlot clearMap;
  UnusedSlot copyMap;  // 50
  void(TINCT_VS_CC* mapSetError)(VSMap* map, const char* errorMessage);
  UnusedSlot mapGetError;
  UnusedSlot mapNumKeys;
  UnusedSlot mapGetKey;
  UnusedSlot mapDeleteKey;  // 55
  UnusedSlot mapNumElements;
  UnusedSlot mapGetType;
  UnusedSlot mapSetEmpty;
  int64_t(TINCT_VS_CC* mapGetInt)(const VSMap* map, const char* key, int index, int* error);
  UnusedSlot mapGetIntSaturated;  // 60
  UnusedSlot mapGetIntArray;
  UnusedSlot mapSetInt;
  UnusedSlot mapSetIntArray;
  double(TINCT_VS_CC* mapGetFloat)(const VSMap* map, const char* key, int index, int* error);
  UnusedSlot mapGetFloatSaturated;  // 65
  UnusedSlot mapGetFloatArray;
  UnusedSlot mapSetFloat;
  UnusedSlot mapSetFloatArray;
  const char*(TINCT_VS_CC* mapGetData)(const VSMap* map, const char* key, int index, int* error);
  int(TINCT_VS_CC* mapGetDataSize)(const VSMap* map, const char* key, int index, int* error);  // 70
  UnusedSlot mapGetDataTypeHint;
  UnusedSlot mapSetData;
  VSNode*(TINCT_VS_CC* mapGetNode)(const VSMap* map, const char* key, int index, int* error);
  UnusedSlot mapSetNode;
  int(TINCT_VS_CC* mapConsumeNode)(VSMap* map, const char* key, VSNode* node, int append);  // 75
};

}  // namespace tinct::vs
