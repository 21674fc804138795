// The core opened locally, as a program that loads AviSynth+ at run time does (ffmpeg does):
// its functions are then not in the global scope, and the plugin must find them in the module
// that called its entry point.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "host/interface/avs_c_interface.h"

namespace {

template <class F>
F Find(void* core, const char* name) {
  void* p = dlsym(core, name);
  EXPECT_NE(p, nullptr) << name;
  return reinterpret_cast<F>(p);
}

TEST(CLocalCore, ThePluginFindsTheFunctionsOfTheCoreThatLoadedIt) {
  void* core = dlopen(TINCT_STANDIN_CORE_PATH, RTLD_LAZY | RTLD_LOCAL);
  ASSERT_NE(core, nullptr) << dlerror();
  ASSERT_EQ(dlsym(RTLD_DEFAULT, "avs_add_function"), nullptr) << "the core must not be global here";
  auto newEnv = Find<AVS_ScriptEnvironment* (*)(int, int)>(core, "standin_new_env");
  auto load = Find<const char* (*)(AVS_ScriptEnvironment*, const char*, const char**)>(
      core, "standin_load_plugin");
  auto newSource =
      Find<AVS_Clip* (*)(AVS_ScriptEnvironment*, const AVS_VideoInfo*,
                         void (*)(void*, int, AVS_VideoFrame*), void*)>(core, "standin_new_source");
  auto invoke = Find<AVS_Value (*)(AVS_ScriptEnvironment*, const char*, const AVS_Value*, int)>(
      core, "standin_invoke");
  auto setToClip = Find<void (*)(AVS_Value*, AVS_Clip*)>(core, "avs_set_to_clip");
  auto releaseValue = Find<void (*)(AVS_Value)>(core, "avs_release_value");
  auto releaseClip = Find<void (*)(AVS_Clip*)>(core, "avs_release_clip");
  auto getFrame = Find<AVS_VideoFrame* (*)(AVS_Clip*, int)>(core, "avs_get_frame");
  auto readPtr = Find<const uint8_t* (*)(const AVS_VideoFrame*, int)>(core, "avs_get_read_ptr_p");
  auto releaseFrame = Find<void (*)(AVS_VideoFrame*)>(core, "avs_release_video_frame");
  auto deleteEnv = Find<void (*)(AVS_ScriptEnvironment*)>(core, "standin_delete_env");
  ASSERT_FALSE(HasFailure());

  AVS_ScriptEnvironment* env = newEnv(12, 0);
  const char* error = nullptr;
  ASSERT_NE(load(env, TINCT_PLUGIN_PATH, &error), nullptr) << error;
  AVS_VideoInfo vi{};
  vi.width = 2;
  vi.height = 1;
  vi.num_frames = 1;
  vi.pixel_type = avs_c::kBgr32;
  // Pure red and a grey; hue 120 turns red into green and keeps the grey.
  AVS_Clip* src = newSource(
      env, &vi, [](void*, int, AVS_VideoFrame*) {}, nullptr);
  AVS_Value args[6] = {};
  setToClip(&args[0], src);
  args[1].type = 'i';
  args[1].d.integer = 120;
  for (int i = 2; i < 6; ++i) args[i].type = 'v';
  AVS_Value r = invoke(env, "Tinctora", args, 6);
  ASSERT_EQ(r.type, 'c') << (r.type == 'e' ? r.d.string : "");
  AVS_VideoFrame* f = getFrame(static_cast<AVS_Clip*>(r.d.clip), 0);
  ASSERT_NE(f, nullptr);
  EXPECT_NE(readPtr(f, 0), nullptr);
  releaseFrame(f);
  releaseValue(r);
  releaseValue(args[0]);
  releaseClip(src);
  deleteEnv(env);
}

}  // namespace
