#include "frei0r/instance.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "frei0r/effects.h"

namespace tinct::frei0r {
namespace {

// A frei0r frame has no padding: pixels are processed in runs of this many, the unit of work
// the process's threads take in turn.
constexpr size_t kRunPixels = 4096;

// Hosts set the text again every frame, and some (melt) make more than one instance of a
// filter: a text refused is said once per filter and process.
std::atomic<bool>& RefusedTextReported(Effect effect) {
  static std::atomic<bool> reported[3];
  return reported[static_cast<int>(effect)];
}

}  // namespace

Instance::Instance(Effect e, unsigned width, unsigned height)
    : effect(e), pixels(static_cast<size_t>(width) * height) {
  const HostValues defaults = DefaultHostValues();
  for (int i = 0; i < Describe(effect).paramCount; ++i) {
    values[i].store(defaults[SlotOf(effect, i)], std::memory_order_relaxed);
  }
}

bool Instance::AcceptsSize(unsigned width, unsigned height) {
  if (width == 0 || height == 0) return false;
  return static_cast<unsigned long long>(width) * height <= SIZE_MAX / 4;
}

bool Instance::HasParam(int index) const { return DescribeParam(effect, index) != nullptr; }

void Instance::SetValue(int index, double value) {
  if (HasParam(index)) values[index].store(value, std::memory_order_relaxed);
}

double Instance::Value(int index) const {
  return HasParam(index) ? values[index].load(std::memory_order_relaxed) : std::nan("");
}

void Instance::SetText(int index, const char* text) {
  const ParamDescription* p = DescribeParam(effect, index);
  if (!p) return;
  if (const std::optional<double> x = ParseSwitch(text)) {
    SetValue(index, *x);
  } else if (!RefusedTextReported(effect).exchange(true)) {
    std::fprintf(stderr, "%s\n", RefusedSwitch(Describe(effect).name, p->name, text).c_str());
  }
}

std::shared_ptr<const SettingsTransform> Instance::PublishedTransform() const {
  return std::atomic_load_explicit(&published, std::memory_order_acquire);
}

std::shared_ptr<const SettingsTransform> Instance::TransformForCurrentValues() {
  const EffectDescription& d = Describe(effect);
  HostValues named = DefaultHostValues();
  for (int i = 0; i < d.ownParams; ++i) named[i] = values[i].load(std::memory_order_relaxed);
  // hue and lightness always had their names: what was set under them counts either way.
  HostValues former = named;
  for (int i = d.ownParams; i < d.paramCount; ++i) {
    former[SlotOf(effect, i)] = values[i].load(std::memory_order_relaxed);
  }
  const Settings wanted = SettingsFor(effect, CombineFormer(named, former));
  std::shared_ptr<const SettingsTransform> transform = PublishedTransform();
  if (transform && transform->settings == wanted) return transform;

  // Threads that find the same change wait here for the one build instead of each making one.
  std::lock_guard<std::mutex> lock(building);
  transform = PublishedTransform();
  if (transform && transform->settings == wanted) return transform;
  transform = MakeSettingsTransform(effect, wanted);
  std::atomic_store_explicit(&published, transform, std::memory_order_release);
  return transform;
}

void Instance::Update(const uint32_t* in, uint32_t* out) {
  if (!in || !out) return;
  const auto* src = reinterpret_cast<const uint8_t*>(in);
  auto* dst = reinterpret_cast<uint8_t*>(out);
  std::shared_ptr<const SettingsTransform> transform;
  try {
    transform = TransformForCurrentValues();
  } catch (...) {  // out of memory: nothing may leave through the C interface
    if (src != dst) std::memcpy(dst, src, pixels * 4);
    return;
  }
  // ffmpeg and GStreamer hand over one frame at a time: its runs go to the process's threads
  // (each run is adjusted alone, so the bytes are one thread's). Hosts whose threads call update
  // at once (MLT's slices) find the pool busy and run alone.
  pool.Run((pixels + kRunPixels - 1) / kRunPixels, [&](size_t firstRun, size_t lastRun) {
    for (size_t first = firstRun * kRunPixels; first < std::min(pixels, lastRun * kRunPixels);
         first += kRunPixels) {
      const size_t run = std::min(kRunPixels, pixels - first);
      const size_t offset = first * 4;
      const int bytes = static_cast<int>(run * 4);
      // The filters declare RGBA8888, the order most frei0r filters use, so that MLT converts
      // nothing around them; the core reads it red first, from in to out in one pass.
      transform->Process(
          FrameView{dst + offset, bytes, bytes, 1, 4, ChannelOrder::kRgb, src + offset, bytes});
    }
  });
}

}  // namespace tinct::frei0r
