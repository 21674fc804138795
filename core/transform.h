// The one way to make a transform: a model, its parameters and (optionally) a level in; an
// object that adjusts pixels and frames out.
#pragma once

#include <memory>
#include <new>
#include <optional>

#include "core/fast_path/simd_level.h"
#include "core/fixed_point.h"
#include "core/frame_walk.h"
#include "core/model.h"

namespace tinct {

// One filter instance's converted parameters and tables, built once and only read after: one
// instance may process frames from many threads at once.
class Transform {
 public:
  virtual ~Transform() = default;
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  // One pixel, exactly as the fixed-point formulas define it (wide arithmetic when needed).
  virtual Bgr TransformPixel(int b, int g, int r) const = 0;

  // Adjusts every whole pixel of the frame, in its channel order, in place or from its source,
  // on Level(); every level gives the bytes TransformPixel gives.
  virtual void Process(const FrameView& frame) const = 0;

  // The same for three planes read and written where they lie: every level gives the bytes
  // TransformPixel gives, as on packed frames.
  virtual void ProcessPlanar(const PlanarFrameView& frame) const = 0;

  // The level Process runs on, chosen once, at construction: scalar whenever NeedsWide().
  virtual SimdLevel Level() const = 0;

  // True when some 32-bit intermediate could overflow for these parameters, so pixels take the
  // 64-bit path (same formulas, no wrap-around).
  virtual bool NeedsWide() const = 0;

 protected:
  Transform() = default;
};

// The transform of `model` for these parameters, on `level` if given, else on ChooseSimdLevel's
// pick (level_choice.h, with the forms): chosen here and handed to the instance, which chooses
// nothing itself. Its tables live inside the object, one allocation of 1026 KiB (value, lightness)
// or 390 KiB (intensity). Throws std::bad_alloc, and std::invalid_argument (with
// UnknownSimdMessage) when the level would come from a TINCT_SIMD that names none.
std::unique_ptr<const Transform> MakeTransform(Model model, const Parameters& params,
                                               std::optional<SimdLevel> level = std::nullopt);

// The same for callers that may not let an exception out (a plugin): null where the other throws.
// Allocates with the nothrow operator new.
std::unique_ptr<const Transform> MakeTransform(Model model, const Parameters& params,
                                               std::optional<SimdLevel> level,
                                               const std::nothrow_t&) noexcept;

}  // namespace tinct
