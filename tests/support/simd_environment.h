// TINCT_SIMD for the length of one test: set or removed at will, put back as it was at the end,
// so that no test leaves a level forced for the next one.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace tinct::testing {

class SimdEnvironment {
 public:
  SimdEnvironment() {
    if (const char* value = std::getenv("TINCT_SIMD")) saved_ = value;
  }
  ~SimdEnvironment() { saved_ ? Set(saved_->c_str()) : Unset(); }
  SimdEnvironment(const SimdEnvironment&) = delete;
  SimdEnvironment& operator=(const SimdEnvironment&) = delete;

  static void Set(const char* value) {
#ifdef _WIN32
    _putenv_s("TINCT_SIMD", value);  // an empty value removes the variable there
#else
    setenv("TINCT_SIMD", value, 1);
#endif
  }
  static void Unset() {
#ifdef _WIN32
    _putenv_s("TINCT_SIMD", "");
#else
    unsetenv("TINCT_SIMD");
#endif
  }

 private:
  std::optional<std::string> saved_;
};

}  // namespace tinct::testing
