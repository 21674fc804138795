// Milliseconds per 1080p frame of the AviSynth+ C entry under the stand-in core
// (tests/avs_c_host/standin_core.h): Tinctora, Tinctessa and Tinctivo on RGB24, RGB32, RGBP8
// and RGBAP8, frames asked for one at a time on one thread. The source fills each frame from a
// prepared picture; its own time (the source asked alone) is taken off each figure, so what is
// left is the filter's. Rounds alternate the formats; the best round of each is printed.
//
// Not part of the bench preset's build; built beside a release tree's stand-in core:
//   g++ -O2 -std=c++17 -I. bench/avs_planar_ms.cpp -o /tmp/avs_planar_ms \
//     -LBUILD/tests/avs_c_host -l:libavisynth.so.12 -Wl,-rpath,BUILD/tests/avs_c_host
//   /tmp/avs_planar_ms BUILD/plugin/libtinct.so [frames] [rounds]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/avs_c_host/standin_core.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

struct Picture {
  int pixelType;
};

// A gradient with every channel moving, written through each plane's pitch.
void Fill(void* user, int, AVS_VideoFrame* f) {
  const int type = static_cast<Picture*>(user)->pixelType;
  const bool planar = type == avs_c::kRgbp || type == avs_c::kRgbap;
  if (planar) {
    const int planes[4] = {avs_c::kPlaneR, avs_c::kPlaneG, avs_c::kPlaneB, avs_c::kPlaneA};
    for (int c = 0; c < (type == avs_c::kRgbap ? 4 : 3); ++c) {
      uint8_t* p = avs_get_write_ptr_p(f, planes[c]);
      const int pitch = avs_get_pitch_p(f, planes[c]);
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
          p[ptrdiff_t{y} * pitch + x] = static_cast<uint8_t>(c == 0 ? x : c == 1 ? y : x + y);
    }
    return;
  }
  const int step = type == avs_c::kBgr32 ? 4 : 3;
  uint8_t* p = avs_get_write_ptr_p(f, avs_c::kPlaneDefault);
  const int pitch = avs_get_pitch_p(f, avs_c::kPlaneDefault);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* q = p + ptrdiff_t{y} * pitch + x * step;
      q[0] = static_cast<uint8_t>(x + y), q[1] = static_cast<uint8_t>(y),
      q[2] = static_cast<uint8_t>(x);
      if (step == 4) q[3] = 255;
    }
}

double MsPerFrame(AVS_Clip* clip, int frames) {
  const auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < frames; ++n) {
    AVS_VideoFrame* f = avs_get_frame(clip, n);
    if (!f) {
      std::fprintf(stderr, "avs_planar_ms: no frame %d\n", n);
      std::exit(1);
    }
    avs_release_video_frame(f);
  }
  return 1e3 * std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
         frames;
}

AVS_Value FloatValue(float v) {
  AVS_Value a{};
  a.type = 'f';
  a.d.floating_pt = v;
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: avs_planar_ms PLUGIN [frames] [rounds]\n");
    return 2;
  }
  const int frames = argc > 2 ? std::atoi(argv[2]) : 100;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  AVS_ScriptEnvironment* env = standin_new_env(11, 0);
  const char* error = nullptr;
  if (!standin_load_plugin(env, argv[1], &error)) {
    std::fprintf(stderr, "avs_planar_ms: %s\n", error ? error : "cannot load");
    return 1;
  }
  struct Format {
    const char* name;
    Picture picture;
  };
  static Format formats[] = {{"RGB24", {avs_c::kBgr24}},
                             {"RGB32", {avs_c::kBgr32}},
                             {"RGBP8", {avs_c::kRgbp}},
                             {"RGBAP8", {avs_c::kRgbap}}};
  const char* functions[] = {"Tinctora", "Tinctessa", "Tinctivo"};
  struct Run {
    const char* format;
    const char* function;  // null: the source alone
    AVS_Clip* clip;
    double best;
  };
  std::vector<Run> runs;
  std::vector<AVS_Clip*> sources;
  for (Format& f : formats) {
    AVS_VideoInfo vi{};
    vi.width = kWidth;
    vi.height = kHeight;
    vi.fps_numerator = 25;
    vi.fps_denominator = 1;
    vi.num_frames = 1 << 20;
    vi.pixel_type = f.picture.pixelType;
    AVS_Clip* src = standin_new_source(env, &vi, Fill, &f.picture);
    sources.push_back(src);
    runs.push_back({f.name, nullptr, src, 1e9});
    for (const char* fn : functions) {
      AVS_Value args[6]{};
      avs_set_to_clip(&args[0], src);
      args[1] = FloatValue(20), args[2] = FloatValue(1.2f), args[3] = FloatValue(5),
      args[4] = FloatValue(1.1f);
      args[5].type = 'v';
      AVS_Value r = standin_invoke(env, fn, args, 6);
      avs_release_value(args[0]);
      if (r.type != 'c') {
        std::fprintf(stderr, "avs_planar_ms: %s on %s refused\n", fn, f.name);
        return 1;
      }
      runs.push_back({f.name, fn, static_cast<AVS_Clip*>(r.d.clip), 1e9});  // ours to release
    }
  }
  for (Run& r : runs) MsPerFrame(r.clip, 2);  // warm up
  for (int i = 0; i < rounds; ++i)
    for (Run& r : runs) r.best = std::min(r.best, MsPerFrame(r.clip, frames));
  std::printf(
      "== AviSynth+ C entry, stand-in core, one thread, %dx%d, best of %d rounds of %d "
      "frames: ms per frame, the source's own time taken off\n",
      kWidth, kHeight, rounds, frames);
  double source = 0;
  for (const Run& r : runs) {
    if (!r.function) {
      source = r.best;
      std::printf("%-7s source alone %7.3f\n", r.format, r.best);
    } else {
      std::printf("%-7s %-12s %7.3f\n", r.format, r.function, r.best - source);
    }
  }
  for (const Run& r : runs)
    if (r.function) avs_release_clip(r.clip);
  for (AVS_Clip* s : sources) avs_release_clip(s);
  standin_delete_env(env);
  return 0;
}
