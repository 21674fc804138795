// Prints a hash of the plugin's output for fixed calls on every accepted layout: all 16,777,216
// colours per function, and varied frames of odd sizes (the deep formats' too). The Windows build's
// lines must equal the Linux build's.
#include <cstdio>
#include <string>

#include "tests/avs_c_host/c_host_fixture.h"

using namespace tinct::avs_c_test;

namespace {

// FNV-1a: xor a byte in, then multiply, wrapping modulo 2^64. Passing h in and out chains the
// rows, so a hash does not depend on how the bytes were split into calls.
uint64_t Fnv(uint64_t h, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

// The rows of every plane, padding left out; picture null: a deep source.
uint64_t HashFrame(const AVS_VideoFrame* f, int pixelType) {
  const int planes[4] = {avs_c::kPlaneG, avs_c::kPlaneB, avs_c::kPlaneR, avs_c::kPlaneA};
  const bool planar = (pixelType & avs_c::kPlanar) != 0;
  const int count = planar ? ((pixelType & 2) ? 4 : 3) : 1;
  uint64_t h = 0xCBF29CE484222325ull;
  for (int c = 0; c < count; ++c) {
    const int plane = planar ? planes[c] : avs_c::kPlaneDefault;
    const uint8_t* p = avs_get_read_ptr_p(f, plane);
    for (int y = 0; y < avs_get_height_p(f, plane); ++y)
      h = Fnv(h, p + ptrdiff_t{y} * avs_get_pitch_p(f, plane),
              size_t(avs_get_row_size_p(f, plane)));
  }
  return h;
}

struct Printed {
  const char* label;
  std::vector<AVS_Value> args;
};

int Run(Session& s, const char* function, const Printed& call, const Format& format, int width,
        int height, int frames, Picture picture) {
  AVS_Clip* source = picture ? s.Source(format.pixelType, width, height, frames, picture)
                             : s.DeepSource(format.pixelType, width, height, frames);
  AVS_Value r = s.Invoke(function, source, call.args);
  if (r.type != 'c') {
    std::printf("%s %s %s: error %s\n", function, call.label, format.name,
                r.type == 'e' ? r.d.string : "?");
    return 1;
  }
  auto* clip = static_cast<AVS_Clip*>(r.d.clip);
  std::printf("%s %s %s %dx%d", function, call.label, format.name, width, height);
  for (int n = 0; n < frames; ++n) {
    AVS_VideoFrame* f = avs_get_frame(clip, n);
    if (!f) {
      std::printf(" no frame\n");
      avs_release_value(r);
      return 1;
    }
    std::printf(" %016llx", static_cast<unsigned long long>(HashFrame(f, format.pixelType)));
    avs_release_video_frame(f);
  }
  std::printf("\n");
  avs_release_value(r);
  return 0;
}

}  // namespace

int main() {
  Session s;
  if (s.description().empty()) {
    std::printf("the plugin did not load\n");
    return 1;
  }
  const Printed allColours[] = {
      {"h-70", {Int(-70), Float(1.3f), Float(0.0625f), Float(1.2f)}},
      {"h150", {Int(150), Float(0.7f), Float(-0.0625f), Float(1.1f)}},
      {"h25", {Int(25), Float(1.6f), Float(0.03125f), Float(0.9f)}},
  };
  const char* functions[] = {"Tinctora", "Tinctessa", "Tinctivo"};
  const Printed varied[] = {
      {"defaults", {}},
      {"h33.3", {Float(33.3f), Float(2.5f), Float(-0.2f), Float(0.6f)}},
      {"extreme", {Int(-1000), Int(40), Int(3), Int(-5)}},
  };
  int failures = 0;
  for (int i = 0; i < 3; ++i)
    for (const Format& f : kAcceptedFormats)
      failures += Run(s, functions[i], allColours[i], f, 4096, 4096, 1, AllColoursPicture);
  for (const char* function : functions)
    for (const Printed& call : varied)
      for (const Format& f : kAcceptedFormats)
        failures += Run(s, function, call, f, 1031, 7, 3, PatternPicture);
  for (const char* function : functions)
    for (const Printed& call : varied)
      for (const Format& f : kDeepFormats)
        failures += Run(s, function, call, f, 1031, 7, 3, nullptr);
  Printed lightness{"lightness", {Float(10), Float(1.2f), Float(0), Float(1), String("LIGHTNESS")}};
  for (const Format& f : kAcceptedFormats)
    failures += Run(s, "Tinctora", lightness, f, 65, 33, 2, PatternPicture);
  return failures == 0 ? 0 : 1;
}
