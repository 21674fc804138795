// Source clips of the substitute host: deterministic in-memory frames, and frames from a callback.
#include "host/substitute/source_clips.h"

#include <utility>
#include <vector>

#include "host/substitute/frames.h"

namespace tinct::host {
namespace {

// A 32-bit mix of (seed, stream, position): cheap, platform-independent, well spread.
uint32_t Mix(uint32_t seed, uint32_t stream, uint64_t position) {
  // Seed and stream fill the upper and lower 32 bits, so different pairs never collide before the
  // position is mixed in. Unsigned arithmetic wraps, which keeps the result the same on every
  // platform.
  uint64_t x = position * 0x9E3779B97F4A7C15ull ^ (uint64_t{seed} << 32 | stream);
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 33;
  return static_cast<uint32_t>(x);
}

// What both clips share: their VideoInfo, and no use for cache hints. Frames, audio and parity
// each clip answers itself.
class SourceClip : public ClipObject {
 public:
  explicit SourceClip(const VideoInfo& v) : vi(v) {}
  void SetCacheHints(int, int) override {}
  const VideoInfo& GetVideoInfo() override { return vi; }

 protected:
  const VideoInfo vi;
};

class MemoryClip final : public SourceClip {
 public:
  MemoryClip(const VideoInfo& v, const MemoryClipOptions& o) : SourceClip(v), options(o) {
    // All frames are rendered up front, so later requests from several threads only read the
    // vector.
    if (options.shareFrames) {
      for (int n = 0; n < vi.num_frames; ++n) frames.push_back(Render(n));
    }
  }

  PVideoFrame GetFrame(int n, IScriptEnvironment*) override {
    n = Clamp(n);
    // A stored frame goes out as one more reference to the same pixels, so MakeFrameWritable
    // copies it; a freshly rendered one is held by the caller alone. With no frames stored,
    // rendering is also the fallback.
    return frames.empty() ? Render(n) : frames[static_cast<size_t>(n)];
  }
  bool GetParity(int n) override { return MemoryClipParity(options.seed, Clamp(n)); }
  void GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment*) override {
    const int64_t bps = vi.BytesPerAudioSample();
    auto* out = static_cast<uint8_t*>(buf);
    // Content depends on the absolute byte offset, so overlapping requests agree. At 4 bytes per
    // sample, start 10 begins at byte 40.
    for (int64_t i = 0; i < count * bps; ++i)
      out[i] = MemoryClipAudioByte(options.seed, start * bps + i);
  }

 private:
  int Clamp(int n) const {
    // The upper bound comes first: for 10 frames, 12 becomes 9 and -3 becomes 0, while a clip of 0
    // frames gives -1 here and then 0.
    if (n >= vi.num_frames) n = vi.num_frames - 1;
    return n < 0 ? 0 : n;
  }

  PVideoFrame Render(int n) const {
    PVideoFrame f = NewFrame(vi);
    BYTE* p = f->GetWritePtr();
    // Pitch times height rather than row size, so the padding is filled too and `i` counts it.
    const int64_t bytes = int64_t{f->GetPitch()} * f->GetHeight();
    for (int64_t i = 0; i < bytes; ++i) p[i] = MemoryClipFrameByte(options.seed, n, i);
    return f;
  }

  const MemoryClipOptions options;
  std::vector<PVideoFrame> frames;  // only read after construction
};

class CallbackClip final : public SourceClip {
 public:
  CallbackClip(const VideoInfo& v, std::function<PVideoFrame(int)> p)
      : SourceClip(v), produce(std::move(p)) {}
  // `n` is passed on without clamping, so the callback must cope with whatever number is
  // requested.
  PVideoFrame GetFrame(int n, IScriptEnvironment*) override { return produce(n); }
  bool GetParity(int) override { return false; }
  void GetAudio(void* buf, int64_t, int64_t count, IScriptEnvironment*) override {
    auto* out = static_cast<uint8_t*>(buf);
    for (int64_t i = 0; i < count * vi.BytesPerAudioSample(); ++i) out[i] = 0;
  }

 private:
  const std::function<PVideoFrame(int)> produce;
};

}  // namespace

uint8_t MemoryClipFrameByte(uint32_t seed, int frame, int64_t offset) {
  // Four bytes per mix; frame number as the stream.
  const uint32_t word = Mix(seed, static_cast<uint32_t>(frame), static_cast<uint64_t>(offset) / 4);
  // Offset 6 uses word 1 and shifts by 16, picking its third-lowest byte. Shifting instead of
  // reading memory makes the order independent of endianness.
  return static_cast<uint8_t>(word >> (8 * (offset % 4)));
}

uint8_t MemoryClipAudioByte(uint32_t seed, int64_t byteOffset) {
  // Unlike frame content, each audio byte gets its own mix and keeps its low 8 bits; a fixed
  // stream number stands where frames use theirs.
  return static_cast<uint8_t>(Mix(seed, 0xA0D10u, static_cast<uint64_t>(byteOffset)));
}

bool MemoryClipParity(uint32_t seed, int frame) {
  return (Mix(seed, 0x9A817u, static_cast<uint64_t>(frame)) & 1) != 0;
}

PClip MakeMemoryClip(const VideoInfo& vi, const MemoryClipOptions& options) {
  return PClip(new MemoryClip(vi, options));
}

PClip MakeCallbackClip(const VideoInfo& vi, std::function<PVideoFrame(int n)> produce) {
  return PClip(new CallbackClip(vi, std::move(produce)));
}

VideoInfo MakeVideoInfo(int width, int height, int pixelType, int numFrames, unsigned fpsNumerator,
                        unsigned fpsDenominator) {
  // Fields not set below, the audio ones among them, keep what VideoInfo's own construction gives
  // them.
  VideoInfo vi;
  vi.width = width;
  vi.height = height;
  vi.pixel_type = pixelType;
  vi.num_frames = numFrames;
  vi.fps_numerator = fpsNumerator;
  vi.fps_denominator = fpsDenominator;
  return vi;
}

}  // namespace tinct::host
