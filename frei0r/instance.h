// One frei0r effect instance: the values the host set, and the transform made from them.
//
// Hosts may call update on one instance from several threads at once (MLT's sliced threads
// do), setting parameters before each frame. So values are atomics, and update reads an
// immutable transform through an atomically published pointer; a changed argument set builds
// a new one once, lazily, in update, and the old one goes when its last user is done.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/row_pool.h"
#include "frei0r/effects.h"
#include "frei0r/settings.h"
#include "frei0r/settings_transform.h"

namespace tinct::frei0r {

class Instance {
 public:
  // Cheap: no tables until the first update.
  Instance(Effect effect, unsigned width, unsigned height);

  // False for sizes a frame of width x height x 4 bytes cannot have here (0, or too large).
  static bool AcceptsSize(unsigned width, unsigned height);

  // index: a frei0r parameter index the effect has (effects.h); others are ignored (and read
  // as NaN). Each index keeps its own value; the new and former names combine at update.
  void SetValue(int index, double value);
  double Value(int index) const;

  // A string parameter's text (ParseSwitch). Text that is no switch value leaves the value as
  // it was and is reported on stderr (RefusedSwitch), once per filter in a process: hosts set
  // it again every frame, and may make several instances.
  void SetText(int index, const char* text);

  // Writes the adjusted `in` to `out` (the same buffer is allowed). If tables cannot be made
  // (out of memory), the picture passes through unchanged.
  void Update(const uint32_t* in, uint32_t* out);

  // The transform the next update uses, made now if the values changed since the last one.
  std::shared_ptr<const SettingsTransform> TransformForCurrentValues();

  // The transform last published (nullptr before the first update).
  std::shared_ptr<const SettingsTransform> PublishedTransform() const;

 private:
  bool HasParam(int index) const;

  const Effect effect;
  const size_t pixels;
  std::array<std::atomic<double>, kMaxParams + kFormerParams> values;  // by frei0r index
  std::mutex building;  // one build per changed argument set, however many threads ask
  std::shared_ptr<const SettingsTransform>
      published;       // only through std::atomic_load / atomic_store
  SharedRowPool pool;  // the process's threads, while this instance lives
};

}  // namespace tinct::frei0r
