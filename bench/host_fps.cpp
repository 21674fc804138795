// Frames per second of the plugin's 2.5-style filters under the substitute host, asked for one
// frame at a time as the genuine 2.6 host asks: 1080p RGB32 from a source that keeps its frames
// and hands out shared references (as the host's cache does), so every frame is first copied by
// MakeWritable on the host's thread. Each function runs on the row pool and on one thread
// (TINCT_HOST_FRAME_THREADS=1 when the filter is made), the two alternating in one process.
//
//   host_fps [--frames N] [--rounds R]      (defaults 100 and 5)
//
// Prints one line per function and mode: median and best fps over the rounds; then the ratio
// of the pool's median to one thread's (the modes alternate round by round, so a loaded moment
// hits both and cannot print a pool slower than one thread); then the rate of the host's copy
// alone, the bound of what rows on threads can reach here.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/row_pool.h"
#include "host/substitute/frames.h"
#include "host/substitute/script_host.h"
#include "host/substitute/source_clips.h"

using namespace tinct;

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kSourceFrames = 4;

struct Run {
  const char* function;
  bool pool;
  PClip filter;
  std::vector<double> fps;
};

// The host's share alone: the source's frame fetched and copied by MakeWritable, no filter.
double CopyFps(const PClip& source, IScriptEnvironment* env, int frames) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) {
    PVideoFrame f = source->GetFrame(i % kSourceFrames, env);
    if (!host::MakeFrameWritable(&f)) {
      std::fprintf(stderr, "host_fps: source frame %d was not shared\n", i);
      std::exit(1);
    }
  }
  return frames / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Fps(const PClip& filter, IScriptEnvironment* env, int frames) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) {
    const PVideoFrame f = filter->GetFrame(i % kSourceFrames, env);
    if (!f) {
      std::fprintf(stderr, "host_fps: no frame %d\n", i);
      std::exit(1);
    }
  }
  return frames / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 100, rounds = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--frames") == 0) frames = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::atoi(argv[i + 1]);
  }
  if (frames < 1 || rounds < 1 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: host_fps [--frames N] [--rounds R]\n");
    return 2;
  }
  host::ScriptHost host;
  host.LoadPlugin(TINCT_PLUGIN_PATH);
  const PClip source = host::MakeMemoryClip(
      host::MakeVideoInfo(kWidth, kHeight, CS_BGR32, kSourceFrames), {7, /*shareFrames=*/true});
  std::vector<Run> runs;
  for (const char* function : {"Tinctora", "Tinctivo"}) {
    for (const bool pool : {true, false}) {
      if (pool) {
        unsetenv("TINCT_HOST_FRAME_THREADS");
      } else {
        setenv("TINCT_HOST_FRAME_THREADS", "1", 1);
      }
      runs.push_back(
          {function, pool, host.Invoke(function, {source, 20.0, 1.2, 5.0, 1.1}).AsClip(), {}});
    }
  }
  unsetenv("TINCT_HOST_FRAME_THREADS");
  IScriptEnvironment* env = host.Environment();
  for (Run& r : runs) Fps(r.filter, env, kSourceFrames * 2);  // tables, pool and memory warm
  std::vector<double> copies;
  for (int round = 0; round < rounds; ++round) {
    for (Run& r : runs) r.fps.push_back(Fps(r.filter, env, frames));
    copies.push_back(CopyFps(source, env, frames));
  }

  const int threads = UsableCores();
  double medians[2] = {0, 0};
  for (Run& r : runs) {
    std::sort(r.fps.begin(), r.fps.end());
    const double median = r.fps[r.fps.size() / 2];
    medians[r.pool ? 0 : 1] = median;
    std::printf(
        "linux %-9s %-10s %7.1f fps median, %7.1f best (%d alternating rounds x %d frames)\n",
        r.function, r.pool ? (std::to_string(threads) + " cores").c_str() : "one thread", median,
        r.fps.back(), rounds, frames);
    if (!r.pool)
      std::printf("linux %-9s pool / one thread %.2f (medians)\n", r.function,
                  medians[0] / medians[1]);
  }
  std::sort(copies.begin(), copies.end());
  std::printf("linux the host's copy alone  %7.1f fps median, %7.1f best\n",
              copies[copies.size() / 2], copies.back());
  return 0;
}
