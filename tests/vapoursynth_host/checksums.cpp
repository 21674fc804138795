// Prints a hash of every output frame of the plugin in the genuine core, for the calls of the
// byte tests over all 16,777,216 colours (one frame, and 16 frames in flight on 2 threads) and
// for frames of odd and varying sizes, and for the deeper RGB formats. On Linux these calls are
// proven byte for byte equal to the frame-server path (bytes_test.cpp) and to the deep core
// (deep_formats_test.cpp); the Windows core's run with the x64 DLL must print the same.
#include <cstdio>
#include <string>
#include <vector>

#include "calls.h"
#include "frame_hash.h"
#include "source_clip.h"
#include "vs_session.h"

using namespace tinct::vstest;

namespace {

int Run(const CallCase& c, const SourceShape& shape, int threads) {
  Session s(threads);
  const std::string loaded = s.LoadTinct();
  if (!loaded.empty()) {
    std::printf("the plugin did not load: %s\n", loaded.c_str());
    return 1;
  }
  VSNode* src = MakeSource(s.api, s.core, shape);
  const Session::Result r = s.Invoke(c.function, src, c.args);
  s.api->freeNode(src);
  char format[32] = "";
  if (shape.format != pfRGB24) {
    VSVideoFormat f;
    s.api->getVideoFormatByID(&f, shape.format, s.core);
    s.api->getVideoFormatName(&f, format);
  }
  std::printf("%s%s%s %dx%d%s x%d", c.name, *format ? " " : "", format, shape.width, shape.height,
              shape.variableSize ? "+" : "", shape.frames);
  if (!r.error.empty()) {
    std::printf(": error %s\n", r.error.c_str());
    return 1;
  }
  std::vector<int> numbers;
  for (int n = 0; n < shape.frames; ++n) numbers.push_back(n);
  int failures = 0;
  for (const VSFrame* f : s.Frames(r.node, numbers)) {
    if (!f) {
      std::printf(" no-frame");
      ++failures;
      continue;
    }
    std::printf(" %016llx", static_cast<unsigned long long>(HashFrame(s.api, f)));
    s.api->freeFrame(f);
  }
  std::printf("\n");
  s.api->freeNode(r.node);
  for (const std::string& w : s.FreeCore()) {
    std::printf("core: %s\n", w.c_str());
    ++failures;
  }
  return failures;
}

}  // namespace

int main() {
  int failures = 0;
  SourceShape all;
  all.width = 4096;
  all.height = 4096;
  all.pattern = SourceShape::kAllColours;
  SourceShape sixteen = all;
  sixteen.height = 256;
  sixteen.frames = 16;
  for (const CallCase& c : Calls()) failures += Run(c, all, 1);
  for (int i : {1, 7, 9}) failures += Run(Calls()[i], sixteen, 2);
  for (const auto& [w, h] :
       std::vector<std::pair<int, int>>{{1, 1}, {7, 5}, {641, 3}, {3, 641}, {4097, 2}}) {
    SourceShape odd;
    odd.width = w;
    odd.height = h;
    odd.frames = 2;
    odd.seed = static_cast<uint32_t>(w * 1000 + h);
    odd.withProperties = true;
    for (int i : {2, 7, 10}) failures += Run(Calls()[i], odd, 2);
  }
  SourceShape varying;
  varying.width = 61;
  varying.height = 17;
  varying.frames = 5;
  varying.variableSize = true;
  for (int i : {3, 10}) failures += Run(Calls()[i], varying, 2);
  // The deeper formats, with _Alpha and properties, and past the deep core's 512-sample pass.
  for (uint32_t bits = 9; bits <= 16; ++bits) {
    for (uint32_t id : {(uint32_t{cfRGB} << 28) | (bits << 16), bits == 16 ? uint32_t{pfRGBH} : 0u,
                        bits == 16 ? uint32_t{pfRGBS} : 0u}) {
      if (id == 0) continue;
      for (const auto& [w, h] : std::vector<std::pair<int, int>>{{97, 41}, {513, 3}}) {
        SourceShape deep;
        deep.width = w;
        deep.height = h;
        deep.frames = 2;
        deep.format = id;
        deep.seed = id + static_cast<uint32_t>(w);
        deep.withProperties = true;
        for (int i : {1, 7, 9}) failures += Run(Calls()[i], deep, 2);
      }
    }
  }
  if (LiveSources() != 0) {
    std::printf("%d source instances never freed\n", LiveSources());
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
