// A frei0r filter loaded from its shared object as a host loads it: dlopen and the ten entry
// points by name.
#pragma once

extern "C" {
#include <frei0r.h>
}

#include <cstdint>
#include <string>
#include <vector>

namespace tinct::frei0r_test {

using Bytes = std::vector<uint8_t>;

struct LoadedFilter {
  explicit LoadedFilter(const std::string& path);  // fails the test if anything is missing
  ~LoadedFilter();
  LoadedFilter(const LoadedFilter&) = delete;
  LoadedFilter& operator=(const LoadedFilter&) = delete;

  // One frame of width x height RGBA through a fresh instance with these values set
  // (index = parameter index).
  Bytes Apply(const Bytes& frame, unsigned width, unsigned height,
              const std::vector<double>& values);

  // Sets parameter `index` to x, as text ("%.17g") where the parameter is a string.
  void Set(f0r_instance_t instance, int index, double x);

  void* handle = nullptr;
  int (*init)() = nullptr;
  void (*deinit)() = nullptr;
  void (*get_plugin_info)(f0r_plugin_info_t*) = nullptr;
  void (*get_param_info)(f0r_param_info_t*, int) = nullptr;
  f0r_instance_t (*construct)(unsigned, unsigned) = nullptr;
  void (*destruct)(f0r_instance_t) = nullptr;
  void (*set_param_value)(f0r_instance_t, f0r_param_t, int) = nullptr;
  void (*get_param_value)(f0r_instance_t, f0r_param_t, int) = nullptr;
  void (*update)(f0r_instance_t, double, const uint32_t*, uint32_t*) = nullptr;
  void (*update2)(f0r_instance_t, double, const uint32_t*, const uint32_t*, const uint32_t*,
                  uint32_t*) = nullptr;
};

// The built filter of that name ("tinctora", ...), from the build tree.
std::string FilterPath(const std::string& name);

// Deterministic BGRA frames over all channel values (alpha included); the first pixels are a
// colour, then black, white, pure colours and grey.
Bytes PatternFrames(unsigned width, unsigned height, int frames, uint32_t seed);

}  // namespace tinct::frei0r_test
