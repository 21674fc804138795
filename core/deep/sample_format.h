// The deep sample formats: 9-16-bit integers in 16-bit words, half and single floats.
#pragma once

namespace tinct::deep {

enum class Sample : int { kUint = 0, kHalf = 1, kFloat = 2 };

// kUint: bits 9..16, each sample in a 16-bit word, full scale 2^bits - 1; kHalf: bits 16;
// kFloat: bits 32; both float kinds have full scale 1.0.
struct SampleFormat {
  Sample sample = Sample::kUint;
  int bits = 16;
};

constexpr bool IsDeepFormat(SampleFormat f) {
  switch (f.sample) {
    case Sample::kUint:
      return f.bits >= 9 && f.bits <= 16;
    case Sample::kHalf:
      return f.bits == 16;
    case Sample::kFloat:
      return f.bits == 32;
  }
  return false;
}

constexpr int BytesPerSample(SampleFormat f) { return f.sample == Sample::kFloat ? 4 : 2; }

// Full scale in the format's own units.
constexpr double FullScale(SampleFormat f) {
  return f.sample == Sample::kUint ? static_cast<double>((1 << f.bits) - 1) : 1.0;
}

}  // namespace tinct::deep
