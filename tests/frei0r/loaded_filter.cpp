/*
 * Loads a filter's shared object, looks up its entry points and drives them as a host would, and
 * also generates the test frames. The constructor opens the library and calls init, Apply takes
 * one frame through construct, Set, update and destruct, and the destructor calls deinit before
 * unloading. Problems while loading are recorded as test failures and leave pointers null, so
 * users check construct before relying on the filter.
 */
#include "loaded_filter.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace tinct::frei0r_test {
namespace {

// Fn is deduced from the member passed in, so each symbol gets the signature declared in
// LoadedFilter.
template <class Fn>
void Resolve(void* handle, const char* name, Fn*& fn) {
  fn = reinterpret_cast<Fn*>(dlsym(handle, name));
  if (!fn) ADD_FAILURE() << "missing entry point " << name;
}

}  // namespace

LoadedFilter::LoadedFilter(const std::string& path) {
  // RTLD_LOCAL keeps the f0r_ names, which every filter exports, from resolving across libraries.
  // RTLD_NOW makes an unresolved function fail here instead of at its first call.
  handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    ADD_FAILURE() << "dlopen " << path << ": " << dlerror();
    return;
  }
  Resolve(handle, "f0r_init", init);
  Resolve(handle, "f0r_deinit", deinit);
  Resolve(handle, "f0r_get_plugin_info", get_plugin_info);
  Resolve(handle, "f0r_get_param_info", get_param_info);
  Resolve(handle, "f0r_construct", construct);
  Resolve(handle, "f0r_destruct", destruct);
  Resolve(handle, "f0r_set_param_value", set_param_value);
  Resolve(handle, "f0r_get_param_value", get_param_value);
  Resolve(handle, "f0r_update", update);
  Resolve(handle, "f0r_update2", update2);
  if (init) {
    EXPECT_NE(init(), 0);
  }
}

LoadedFilter::~LoadedFilter() {
  if (!handle) return;
  // deinit lives in the library, so it must run before dlclose.
  if (deinit) deinit();
  dlclose(handle);
}

Bytes LoadedFilter::Apply(const Bytes& frame, unsigned width, unsigned height,
                          const std::vector<double>& values) {
  // The filler is what the caller gets back, at full frame size, if no instance can be made.
  Bytes out(frame.size(), 0xA5);
  if (!construct) return out;
  f0r_instance_t instance = construct(width, height);
  EXPECT_NE(instance, nullptr);
  if (!instance) return out;
  // Parameters beyond the end of values are not set, so the instance keeps its own defaults for
  // them.
  for (size_t i = 0; i < values.size(); ++i) Set(instance, static_cast<int>(i), values[i]);
  // frei0r frames are 16-byte aligned: copy into buffers that are.
  std::vector<uint32_t> in(frame.size() / 4), result(frame.size() / 4);
  std::memcpy(in.data(), frame.data(), frame.size());
  update(instance, 0.0, in.data(), result.data());
  destruct(instance);
  std::memcpy(out.data(), result.data(), out.size());
  return out;
}

void LoadedFilter::Set(f0r_instance_t instance, int index, double x) {
  f0r_param_info_t p{};
  get_param_info(&p, index);
  if (p.type == F0R_PARAM_STRING) {
    // 17 significant digits bring a double back exactly, and the longest such text, about 24
    // characters, fits.
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", x);
    f0r_param_string s = text;
    set_param_value(instance, &s, index);
  } else {
    set_param_value(instance, &x, index);
  }
}

std::string FilterPath(const std::string& name) {
  return std::string(TINCT_FREI0R_PLUGIN_DIR) + "/" + name + ".so";
}

Bytes PatternFrames(unsigned width, unsigned height, int frames, uint32_t seed) {
  Bytes b(static_cast<size_t>(width) * height * 4 * frames);
  // The xorshift steps below would keep a state of 0 at 0 forever; the + 1 starts seed 0 at 1.
  uint32_t x = seed * 2654435761u + 1;
  for (uint8_t& byte : b) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    byte = static_cast<uint8_t>(x >> 7);
  }
  const uint8_t special[][3] = {{40, 200, 90}, {0, 0, 0},   {255, 255, 255}, {0, 0, 255},
                                {0, 255, 0},   {255, 0, 0}, {128, 128, 128}, {255, 255, 0}};
  // Three bytes are copied, so alpha stays as generated. In BGR order {0, 0, 255} is red. Pixels 8
  // to 15 repeat the first eight, and narrow frames stop at the end of their first row.
  for (size_t i = 0; i < width && i < 16; ++i) std::memcpy(&b[i * 4], special[i % 8], 3);
  return b;
}

}  // namespace tinct::frei0r_test
