// A stand-in AviSynth+ core for tests: our own implementation, from our reading of the host's
// C interface, of the functions a C plugin calls, plus a few functions of its own ("standin_")
// that a test uses to load plugins, make source clips and look inside. Built as a shared library
// named like the real core (libavisynth.so.12 on Linux, AviSynth.dll on Windows) so a plugin
// finds its functions exactly as it would in the host.
#pragma once

#include <cstdint>

#include "host/interface/avs_c_interface.h"

#if defined(_WIN32) && defined(TINCT_STANDIN_BUILD)
#define TINCT_STANDIN_API __declspec(dllexport)
#elif defined(_WIN32)
#define TINCT_STANDIN_API __declspec(dllimport)
#else
#define TINCT_STANDIN_API __attribute__((visibility("default")))
#endif

extern "C" {

#define TINCT_STANDIN_DECLARE(result, name, params) TINCT_STANDIN_API result name params;
TINCT_AVS_C_FUNCTIONS(TINCT_STANDIN_DECLARE)
#undef TINCT_STANDIN_DECLARE
TINCT_STANDIN_API void avs_release_value(AVS_Value);
TINCT_STANDIN_API const char* avs_clip_get_error(AVS_Clip*);
TINCT_STANDIN_API const AVS_VideoInfo* avs_get_video_info(AVS_Clip*);

// An environment reporting this interface version and bugfix level.
TINCT_STANDIN_API AVS_ScriptEnvironment* standin_new_env(int interfaceVersion, int bugfix);
TINCT_STANDIN_API void standin_delete_env(AVS_ScriptEnvironment*);

// Loads a plugin as the core does (local, lazy) and calls its C entry point (init2, else init).
// Returns the entry's description; *error gets a message when the plugin cannot be loaded.
TINCT_STANDIN_API const char* standin_load_plugin(AVS_ScriptEnvironment*, const char* path,
                                                  const char** error);

// The parameter string of a function the plugin registered or the stand-in provides itself, or
// null. The stand-in's own: ConvertBits "c[bits]i" (bits 8 only), ConvertToRGB32 "c" (8-bit
// YUV only) and ConvertToPlanarRGB "c" (planar YUV at any depth), each giving the format
// AviSynth+ gives, with simple pixel values.
TINCT_STANDIN_API const char* standin_function_params(AVS_ScriptEnvironment*, const char* name);

// What the plugin registered, in order; false past the end.
TINCT_STANDIN_API bool standin_registration(AVS_ScriptEnvironment*, int index, const char** name,
                                            const char** params, AVS_ApplyFunc* apply,
                                            void** userData);

// Calls a registered function (else one of the stand-in's own) with an argument array of count
// values, as the core does after binding a script call. The result is a clip ('c', owned by the
// caller) or an error ('e').
TINCT_STANDIN_API AVS_Value standin_invoke(AVS_ScriptEnvironment*, const char* name,
                                           const AVS_Value* args, int count);

// Fills frame n of a source clip through the write pointers of its planes.
typedef void (*StandinFill)(void* userData, int n, AVS_VideoFrame* frame);
// A source clip (count 1, owned by the caller) whose frames are made by fill on every request,
// each carrying the properties "_Matrix" = 0 and "standin_frame" = n.
TINCT_STANDIN_API AVS_Clip* standin_new_source(AVS_ScriptEnvironment*, const AVS_VideoInfo*,
                                               StandinFill fill, void* userData);

// How an environment lays out frames: the bytes each plane's pitch gets beyond the usual padding
// (planes in storage order: G or Y, B or U, R or V, A; packed frames use [0]), and whether rows
// run bottom-up (the first row last in memory, the pitch negative). Each plane is a heap block of
// its own, so a read or write past a plane's rows and guard bytes leaves the block.
struct StandinLayout {
  int extraPitch[4];
  int bottomUp;
};
enum { kStandinSourceFrames = 0, kStandinNewFrames = 1 };
// Sets the layout of source frames or of the frames avs_new_video_frame_p makes (the default:
// no extra padding, top-down).
TINCT_STANDIN_API void standin_set_layout(AVS_ScriptEnvironment*, int which, const StandinLayout*);

// The filter's answer to a cache hint, through its set_cache_hints.
TINCT_STANDIN_API int standin_cache_hints(AVS_Clip*, int hints, int range);

// Integer frame properties.
TINCT_STANDIN_API int standin_prop_count(const AVS_VideoFrame*);
TINCT_STANDIN_API bool standin_prop(const AVS_VideoFrame*, int index, const char** key,
                                    int64_t* value);
TINCT_STANDIN_API int standin_clip_count(AVS_Clip*);

// The next count calls of avs_new_video_frame_p fail (return null), as when memory runs out.
TINCT_STANDIN_API void standin_fail_new_frames(int count);

// Objects alive now, free_filter calls so far, and damaged guard bytes seen when frames died.
TINCT_STANDIN_API int standin_live_clips();
TINCT_STANDIN_API int standin_live_frames();
TINCT_STANDIN_API int standin_free_filter_calls();
TINCT_STANDIN_API int standin_guard_faults();

}  // extern "C"
