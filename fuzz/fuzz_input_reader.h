// A fuzz input read as the SIMD diff targets read it: bytes, bit patterns of floats and doubles,
// and script arguments; past the end every byte reads as 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tinct::fuzzing {

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  template <class Float, class Bits>
  Float Bitwise() {
    Bits bits = 0;
    for (size_t i = 0; i < sizeof bits; ++i) bits = bits << 8 | Byte();
    Float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  // Everyday values most of the time (selector 32 and up: a 16-bit integer times scale, plus
  // offset), any float or double bit pattern otherwise.
  double Param(double scale, double offset) {
    const uint8_t selector = Byte();
    if (selector < 16) return Bitwise<float, uint32_t>();
    if (selector < 32) return Bitwise<double, uint64_t>();
    return static_cast<int16_t>(Byte() << 8 | Byte()) * scale + offset;
  }
  const uint8_t* Rest(size_t* n) const {
    *n = size_ - pos_;
    return data_ + pos_;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace tinct::fuzzing
