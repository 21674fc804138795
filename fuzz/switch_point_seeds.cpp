// Writes simd_diff_fuzz's seeds for the parameter space's switch points
// (tests/simd/switch_points.h), one file per model and point, in the layout simd_diff_fuzz.cpp
// reads: the parameters as double bits, forms as measured, a 70 x 5 RGB32 frame in place of every
// combination of seven channel values (0, 1, 85, 128, 170, 254, 255; the lane overflows showed on
// such colours).
//   switch_point_seeds DIR           writes the seeds into DIR
//   switch_point_seeds --check DIR   exits 1 unless DIR holds each seed as it would be written,
//                                    and no other switch-*.bin
#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/simd/switch_points.h"

namespace {

using tinct::Model;

void PutDouble(std::vector<uint8_t>& out, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  out.push_back(16);  // selector: a double's bits follow, most significant byte first
  for (int i = 7; i >= 0; --i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

std::vector<uint8_t> Seed(Model model, const tinct::Parameters& p) {
  std::vector<uint8_t> out = {
      static_cast<uint8_t>(model),
      0x01,    // four-byte pixels, top-down, blue first, in place, forms as measured
      70 - 1,  // width 70
      5 - 1,   // height 5
      0,       // no padding
  };
  for (const double v : {p.hue, p.sat, p.bright, p.cont}) PutDouble(out, v);
  const uint8_t levels[] = {0, 1, 85, 128, 170, 254, 255};
  for (const uint8_t r : levels)
    for (const uint8_t g : levels)
      for (const uint8_t b : levels) out.insert(out.end(), {b, g, r, 0xA5});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: switch_point_seeds [--check] DIR\n");
    return 2;
  }
  const std::string dir = argv[argc - 1];
  int stale = 0, count = 0;
  std::set<std::string> names;
  for (const Model m : {Model::kValue, Model::kLightness, Model::kIntensity}) {
    for (const tinct::testing::SwitchPoint& point : tinct::testing::SwitchPoints(m)) {
      const std::string name =
          std::string("switch-") + tinct::ModelName(m) + "-" + point.name + ".bin";
      const std::string path = dir + "/" + name;
      names.insert(name);
      const std::vector<uint8_t> seed = Seed(m, point.params);
      ++count;
      if (check) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> have((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        if (have != seed) {
          std::fprintf(stderr, "%s: %s\n", path.c_str(), in ? "differs" : "missing");
          ++stale;
        }
      } else {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
      }
    }
  }
  if (check) {
    // A seed of a point no longer in the table.
    if (DIR* d = opendir(dir.c_str())) {
      while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.rfind("switch-", 0) == 0 && !names.count(name)) {
          std::fprintf(stderr, "%s/%s: no such point\n", dir.c_str(), name.c_str());
          ++stale;
        }
      }
      closedir(d);
    }
  }
  if (stale) {
    std::fprintf(stderr, "%d seeds out of date (%d in the table): run switch_point_seeds %s\n",
                 stale, count, dir.c_str());
    return 1;
  }
  std::printf("%d seeds %s\n", count, check ? "as written" : "written");
  return 0;
}
