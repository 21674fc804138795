// Our own declarations of AviSynth+'s C plugin interface (interface 12) on 64-bit targets:
// the records a C plugin and its host share, the constants tinct needs, and the list of the
// host's functions tinct calls. Plain C layouts, so every compiler of the platform lays them
// out alike; the static_asserts pin the host's sizes and offsets.
#pragma once

#include <cstddef>
#include <cstdint>

#if UINTPTR_MAX != UINT64_MAX
#error "the C interface is declared for 64-bit targets only (the Win32 DLL uses the 2.5 interface)"
#endif

extern "C" {

// Opaque to plugins: the host's objects behind these are its own business.
struct AVS_ScriptEnvironment;
struct AVS_Clip;
struct AVS_VideoFrame;

struct AVS_VideoInfo {
  int width;
  int height;
  unsigned fps_numerator;
  unsigned fps_denominator;
  int num_frames;
  int pixel_type;
  int audio_samples_per_second;
  int sample_type;
  int64_t num_audio_samples;
  int nchannels;
  int image_type;
};

// A tagged value; the 64-bit union keeps a pointer and an 8-byte integer so its size and its
// class in registers are the host's.
struct AVS_Value {
  short type;        // 'v' void, 'c' clip, 'b' bool, 'i' int, 'l' int64, 'f' float, 'd' double,
                     // 's' string, 'a' array, 'e' error
  short array_size;  // element count of an 'a'
  union {
    void* clip;  // read it through the host, never directly
    char boolean;
    int integer;
    int64_t longlong;
    float floating_pt;
    double double_pt;
    const char* string;
    const AVS_Value* array;
    void* function;
  } d;
};

struct AVS_FilterInfo;
typedef AVS_VideoFrame* (*AVS_GetFrameFunc)(AVS_FilterInfo*, int n);
typedef int (*AVS_GetParityFunc)(AVS_FilterInfo*, int n);
typedef int (*AVS_GetAudioFunc)(AVS_FilterInfo*, void* buf, int64_t start, int64_t count);
typedef int (*AVS_SetCacheHintsFunc)(AVS_FilterInfo*, int hints, int frame_range);
typedef void (*AVS_FreeFilterFunc)(AVS_FilterInfo*);

// Filled by avs_new_c_filter; the plugin sets the callbacks and user_data.
struct AVS_FilterInfo {
  AVS_Clip* child;
  AVS_VideoInfo vi;
  AVS_ScriptEnvironment* env;  // the filter's own, valid for its whole life
  AVS_GetFrameFunc get_frame;
  AVS_GetParityFunc get_parity;
  AVS_GetAudioFunc get_audio;
  AVS_SetCacheHintsFunc set_cache_hints;
  AVS_FreeFilterFunc free_filter;
  const char* error;  // set by a callback to report an error
  void* user_data;
};

typedef AVS_Value (*AVS_ApplyFunc)(AVS_ScriptEnvironment*, AVS_Value args, void* user_data);

}  // extern "C"

static_assert(sizeof(AVS_VideoInfo) == 48 && offsetof(AVS_VideoInfo, num_audio_samples) == 32, "");
static_assert(sizeof(AVS_Value) == 16 && offsetof(AVS_Value, d) == 8, "");
static_assert(offsetof(AVS_FilterInfo, vi) == 8 && offsetof(AVS_FilterInfo, env) == 56 &&
                  offsetof(AVS_FilterInfo, get_frame) == 64 &&
                  offsetof(AVS_FilterInfo, set_cache_hints) == 88 &&
                  offsetof(AVS_FilterInfo, free_filter) == 96 &&
                  offsetof(AVS_FilterInfo, error) == 104 &&
                  offsetof(AVS_FilterInfo, user_data) == 112 && sizeof(AVS_FilterInfo) == 120,
              "AVS_FilterInfo must have the host's 64-bit layout");

namespace avs_c {

// pixel_type bits and the formats tinct meets.
constexpr int kYuvaFamily = 1 << 27;  // planar YUV with alpha (its YUV bit is clear)
constexpr int kRgbFamily = 1 << 28;
constexpr int kYuvFamily = 1 << 29;
constexpr int kPacked = 1 << 30;  // with kPlanar and kYuvFamily: luma only (Y8 ... Y32)
constexpr int kPlanar = static_cast<int>(1u << 31);
constexpr int kSampleBitsMask = 7 << 16;
// Bits per sample that bits 16-18 of pixel_type encode (32 means float); 0 for the codes no
// format uses.
constexpr int SampleBitsOf(int pixelType) {
  switch ((pixelType & kSampleBitsMask) >> 16) {
    case 0:
      return 8;
    case 1:
      return 16;
    case 2:
      return 32;
    case 5:
      return 10;
    case 6:
      return 12;
    case 7:
      return 14;
    default:
      return 0;
  }
}
// The codes of bits 16-18 for each depth but 8 (code 0).
constexpr int kSampleBits10 = 5 << 16;
constexpr int kSampleBits12 = 6 << 16;
constexpr int kSampleBits14 = 7 << 16;
constexpr int kSampleBits16 = 1 << 16;
constexpr int kSampleBitsFloat = 2 << 16;
// Bytes a sample of `bits` (SampleBitsOf) takes: 1, 2, or 4 for float.
constexpr int BytesPerSampleOf(int bits) { return bits == 8 ? 1 : bits == 32 ? 4 : 2; }
constexpr int kBgr24 = 0x50000001;
constexpr int kBgr32 = 0x50000002;
constexpr int kBgr48 = 0x50010001;  // B, G, R in 16-bit words
constexpr int kBgr64 = 0x50010002;  // B, G, R, A in 16-bit words
// Planar RGB (planes G, B, R) and with alpha (G, B, R, A); the deeper members add their code:
// RGBP10 = kRgbp | kSampleBits10, ..., RGBPS = kRgbp | kSampleBitsFloat (nominally 0.0-1.0).
constexpr int kRgbp = static_cast<int>(0x90000001u);
constexpr int kRgbap = static_cast<int>(0x90000002u);
constexpr int kYuy2 = 0x60000004;

// Planar YUV: chroma subsampling (bits 0-2 across, 8-10 down) and the order of U and V.
constexpr int kSubWidthMask = 7;
constexpr int kSubWidth1 = 3, kSubWidth2 = 0, kSubWidth4 = 1;
constexpr int kSubHeightMask = 7 << 8;
constexpr int kSubHeight1 = 3 << 8, kSubHeight2 = 0, kSubHeight4 = 1 << 8;
constexpr int kVPlaneFirst = 1 << 3, kUPlaneFirst = 1 << 4;
// The 8-bit members of each planar YUV family; the others add their sample bits.
constexpr int kYuv420 = kPlanar | kYuvFamily | kVPlaneFirst | kSubHeight2 | kSubWidth2;  // YV12
constexpr int kYuv422 = kPlanar | kYuvFamily | kVPlaneFirst | kSubHeight1 | kSubWidth2;  // YV16
constexpr int kYuv444 = kPlanar | kYuvFamily | kVPlaneFirst | kSubHeight1 | kSubWidth1;  // YV24
constexpr int kY = kPlanar | kPacked | kYuvFamily;                                       // Y8
constexpr int kYuva420 = kPlanar | kYuvaFamily | kVPlaneFirst | kSubHeight2 | kSubWidth2;
constexpr int kYuva422 = kPlanar | kYuvaFamily | kVPlaneFirst | kSubHeight1 | kSubWidth2;
constexpr int kYuva444 = kPlanar | kYuvaFamily | kVPlaneFirst | kSubHeight1 | kSubWidth1;
// 8-bit only.
constexpr int kI420 = kPlanar | kYuvFamily | kUPlaneFirst | kSubHeight2 | kSubWidth2;
constexpr int kYuv9 = kPlanar | kYuvFamily | kVPlaneFirst | kSubHeight4 | kSubWidth4;
constexpr int kYv411 = kPlanar | kYuvFamily | kVPlaneFirst | kSubHeight1 | kSubWidth4;

// Plane ids: planar RGB is stored G, B, R (then A), planar YUV Y, U, V (then A). Each plane has
// its own pitch, which may be negative (rows bottom-up).
constexpr int kPlaneDefault = 0;
constexpr int kPlaneY = 1;
constexpr int kPlaneU = 2;
constexpr int kPlaneV = 4;
constexpr int kPlaneA = 16;
constexpr int kPlaneR = 32;
constexpr int kPlaneG = 64;
constexpr int kPlaneB = 128;

// set_cache_hints: the MT-mode question and its answers.
constexpr int kCacheGetMtMode = 509;
constexpr int kCacheInformNumThreads = 514;
constexpr int kMtNiceFilter = 1;
constexpr int kMtMultiInstance = 2;

// avs_get_env_property keys.
constexpr int kEnvInterfaceVersion = 8;
constexpr int kEnvInterfaceBugfix = 9;

}  // namespace avs_c

// The host's functions tinct calls, as X(result, name, parameters). The plugin binds them from
// the host at load time; the test cores define them.
#define TINCT_AVS_C_FUNCTIONS(X)                                                             \
  X(int, avs_add_function,                                                                   \
    (AVS_ScriptEnvironment*, const char* name, const char* params, AVS_ApplyFunc, void* ud)) \
  X(int, avs_check_version, (AVS_ScriptEnvironment*, int version))                           \
  X(size_t, avs_get_env_property, (AVS_ScriptEnvironment*, int property))                    \
  X(char*, avs_save_string, (AVS_ScriptEnvironment*, const char* s, int length))             \
  X(AVS_Clip*, avs_new_c_filter,                                                             \
    (AVS_ScriptEnvironment*, AVS_FilterInfo * *fi, AVS_Value child, int store_child))        \
  X(void, avs_set_to_clip, (AVS_Value*, AVS_Clip*))                                          \
  X(void, avs_release_clip, (AVS_Clip*))                                                     \
  X(AVS_VideoFrame*, avs_get_frame, (AVS_Clip*, int n))                                      \
  X(void, avs_release_video_frame, (AVS_VideoFrame*))                                        \
  X(AVS_VideoFrame*, avs_new_video_frame_p,                                                  \
    (AVS_ScriptEnvironment*, const AVS_VideoInfo*, const AVS_VideoFrame* prop_src))          \
  X(const uint8_t*, avs_get_read_ptr_p, (const AVS_VideoFrame*, int plane))                  \
  X(uint8_t*, avs_get_write_ptr_p, (const AVS_VideoFrame*, int plane))                       \
  X(int, avs_get_pitch_p, (const AVS_VideoFrame*, int plane))                                \
  X(int, avs_get_row_size_p, (const AVS_VideoFrame*, int plane))                             \
  X(int, avs_get_height_p, (const AVS_VideoFrame*, int plane))
