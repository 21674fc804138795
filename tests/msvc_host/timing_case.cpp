// Not a check but a measurement, run by bench/host_fps.sh and never by CTest: frames per second
// of Tinctora and Tinctivo on 1080p RGB32, asked for one frame at a time as the genuine host asks,
// from a source that keeps its frames (as the host's cache does), so MakeWritable copies each one
// on this thread first. Each function runs on the DLL's row pool and on one thread
// (TINCT_HOST_FRAME_THREADS=1 when the filter is made), the two alternating; then the host's copy
// alone, the bound of what rows on threads can reach here.
#include "cases.h"
#include "win32_imports.h"

namespace msvc_host {
namespace {

constexpr int kSourceFrames = 4, kFrames = 100, kRounds = 5;

double Seconds() {
  static long long frequency = 0;
  if (!frequency) QueryPerformanceFrequency(&frequency);
  long long now = 0;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now) / static_cast<double>(frequency);
}

int UsableCores() {
  unsigned long process = 0, system = 0;
  int cores = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
    for (; process; process &= process - 1) ++cores;
  return cores;
}

struct Run {
  const char* function;
  bool pool;
  Created* made;
  double fps[kRounds];
};

// kFrames frames, each released before the next is asked for.
double Fps(Session& s, IClip* filter, const char* name) {
  double start = 0, end = 0;
  RunStep(Text("timing %s", name), [&] {
    start = Seconds();
    for (int i = 0; i < kFrames; ++i) {
      const PVideoFrame frame = filter->GetFrame(i % kSourceFrames, s.env);
      if (!frame.get()) Abort("%s gave no frame %d", name, i);
    }
    end = Seconds();
  });
  return end > start ? kFrames / (end - start) : 0;
}

// The host's share alone: the source's frame fetched and copied by MakeWritable, no filter.
double CopyFps(Session& s, SourceClip& source) {
  const double start = Seconds();
  for (int i = 0; i < kFrames; ++i) {
    PVideoFrame frame = source.GetFrame(i % kSourceFrames, s.env);
    if (!s.env->MakeWritable(&frame)) Abort("source frame %d was not shared", i);
  }
  return kFrames / (Seconds() - start);
}

}  // namespace

void TimingCase(Session& s) {
  SourceOptions options;
  options.vi = MakeVideoInfo(1920, 1080, CS_BGR32, kSourceFrames);
  options.seed = 7;
  options.shared = true;
  SourceClip* source = new SourceClip(options);
  const PClip held(source);
  const NumberArg numbers[4] = {F(20), F(1.2f), F(5), F(1.1f)};  // kernel_speed's grade
  // The DLL reads the variable through msvcrt when a filter is made, as the host's _putenv sets it.
  _putenv("TINCT_HOST_FRAME_THREADS=");
  Created oraPool(s, CallArgs("Tinctora", source, numbers, nullptr));
  Created ivoPool(s, CallArgs("Tinctivo", source, numbers, nullptr));
  _putenv("TINCT_HOST_FRAME_THREADS=1");
  Created oraOne(s, CallArgs("Tinctora", source, numbers, nullptr));
  Created ivoOne(s, CallArgs("Tinctivo", source, numbers, nullptr));
  _putenv("TINCT_HOST_FRAME_THREADS=");
  Run runs[4] = {{"Tinctora", true, &oraPool, {}},
                 {"Tinctora", false, &oraOne, {}},
                 {"Tinctivo", true, &ivoPool, {}},
                 {"Tinctivo", false, &ivoOne, {}}};
  for (Run& r : runs)
    if (!r.made->FilterOf(r.function)) return;
  for (Run& r : runs) Fps(s, r.made->Filter(), r.function);  // tables, pool and frames warm
  double copies = 0;
  for (int round = 0; round < kRounds; ++round) {
    for (Run& r : runs) r.fps[round] = Fps(s, r.made->Filter(), r.function);
    const double c = CopyFps(s, *source);
    if (c > copies) copies = c;
  }

  double best[2] = {0, 0};
  for (Run& r : runs) {
    for (int i = 1; i < kRounds; ++i)  // sorted, a handful
      for (int j = i; j > 0 && r.fps[j - 1] > r.fps[j]; --j) {
        const double t = r.fps[j];
        r.fps[j] = r.fps[j - 1];
        r.fps[j - 1] = t;
      }
    best[r.pool ? 0 : 1] = r.fps[kRounds - 1];
    const Text mode("%d cores", UsableCores());
    printf("dll   %-9s %-10s %7.1f fps best, %7.1f median (%d x %d frames)\n", r.function,
           r.pool ? static_cast<const char*>(mode) : "one thread", r.fps[kRounds - 1],
           r.fps[kRounds / 2], kRounds, kFrames);
    if (!r.pool) printf("dll   %-9s pool / one thread %.2f\n", r.function, best[0] / best[1]);
  }
  printf("dll   the host's copy alone  %7.1f fps best\n", copies);
  Check(best[0] > 0 && best[1] > 0, "no frames timed");
}

}  // namespace msvc_host
