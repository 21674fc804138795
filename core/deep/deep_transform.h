// Deep RGB (9-16-bit integers, half and single floats) through the same three models: one
// object per filter instance, built once, then only read (any number of frames at once).
//
// Every format computes the models' continuous form in single precision on its own scale, in
// one fixed order of IEEE operations, so every level gives the same bits (docs/numeric-behaviour.md
// has the semantics and the bounds).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>

#include "core/deep/kernel_arguments.h"
#include "core/deep/sample_format.h"
#include "core/fast_path/simd_level.h"
#include "core/fixed_point.h"
#include "core/model.h"

namespace tinct::deep {

// Three planes, red, green, blue, each with its own pitch in bytes (negative: bottom-up).
// Source and destination may be the same planes (in place) or separate ones; nothing past
// `width` samples of a row is read or written. Alpha planes are the caller's.
struct PlanarFrame {
  const void* src[3];
  ptrdiff_t srcPitch[3];
  void* dst[3];
  ptrdiff_t dstPitch[3];
  int width;
  int height;
};

// Interleaved 16-bit samples, blue, green, red (and a fourth, alpha, when step is 4), as
// AviSynth+ lays out RGB48 and RGB64. The fourth sample is copied from the source unchanged.
struct PackedFrame {
  const uint16_t* src;
  ptrdiff_t srcPitch;  // bytes
  uint16_t* dst;
  ptrdiff_t dstPitch;  // bytes
  int width;
  int height;
  int step;  // 3 or 4 samples per pixel
};

// One level's whole frames (core/deep/frame_loops.h: load, convert, adjust and store in one
// pass); `packed` takes kUint formats only.
struct DeepRows {
  void (*planar)(const KernelArguments&, Model, Sample, const PlanarFrame&);
  void (*packed)(const KernelArguments&, Model, const PackedFrame&);
};

// The rows of `level` (compiled in and supported, as BestSupportedSimdLevel says).
DeepRows SelectDeepRows(SimdLevel level);

class DeepTransform {
 public:
  DeepTransform(Model model, const Parameters& params, SampleFormat format, SimdLevel level);

  void ProcessPlanar(const PlanarFrame& frame) const noexcept;
  // kUint formats only (the interleaved deep formats are 16-bit).
  void ProcessPacked(const PackedFrame& frame) const noexcept;

  SimdLevel Level() const { return level_; }
  SampleFormat Format() const { return format_; }
  Model ModelOf() const { return model_; }
  const KernelArguments& Arguments() const { return args_; }

 private:
  Model model_;
  SampleFormat format_;
  SimdLevel level_;
  KernelArguments args_;
  DeepRows rows_;
};

// The transform for `format` (IsDeepFormat) on `level` if given, else the requested level
// (RequestedSimdLevel), else the best this CPU supports. Throws std::invalid_argument
// (UnknownSimdMessage) where TINCT_SIMD names no level, and std::bad_alloc.
std::unique_ptr<const DeepTransform> MakeDeepTransform(
    Model model, const Parameters& params, SampleFormat format,
    std::optional<SimdLevel> level = std::nullopt);

// The same for a plugin: null where the other throws.
std::unique_ptr<const DeepTransform> MakeDeepTransform(Model model, const Parameters& params,
                                                       SampleFormat format,
                                                       std::optional<SimdLevel> level,
                                                       const std::nothrow_t&) noexcept;

// IEEE half to float, exactly; float to the nearest half, ties to even (finite inputs).
float HalfToFloat(uint16_t h);
uint16_t FloatToHalf(float v);

}  // namespace tinct::deep
