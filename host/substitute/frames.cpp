// Frames the substitute host hands out. Frame records and their buffers are the host's, as in the
// real frame server: modules release them inline, nobody frees them on release, and the host takes
// back those nobody holds any more each time it makes a new one.
#include "host/substitute/frames.h"

#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace tinct::host {
namespace {

constexpr uint32_t kHostFrameMark = 0x74466D48;  // tells our frames from anybody else's

// One frame record over one buffer, and what to do with the pixels when both are free.
struct HostFrame {
  VideoFrame frame;  // first: a VideoFrame* of ours is a HostFrame*
  VideoFrameBuffer buffer;
  uint32_t mark;
  BYTE* block;  // memory we allocated, or null
  ReleasePixels release;
  void* owner;
};

bool Unused(const HostFrame& f) {
  return avs_interlocked::Load(&f.frame.refcount) == 0 &&
         avs_interlocked::Load(&f.buffer.refcount) == 0;
}

void Free(HostFrame* f) {
  if (f->release) f->release(f->owner);
  delete[] f->block;
  delete f;
}

class FrameRegistry {
 public:
  // A new record of refcount 1 (held by the returned handle) over a buffer of refcount 1.
  PVideoFrame Make(BYTE* data, int dataSize, int offset, int pitch, int rowSize, int height,
                   BYTE* block, ReleasePixels release, void* owner) {
    auto* f = new HostFrame{};
    f->buffer = VideoFrameBuffer{data, dataSize, 0, 1};
    f->frame = VideoFrame{0, &f->buffer, offset, pitch, rowSize, height, 0, 0, 0};
    f->mark = kHostFrameMark;
    f->block = block;
    f->release = release;
    f->owner = owner;
    std::vector<HostFrame*> unused;
    PVideoFrame handle;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      TakeUnused(&unused);
      frames_.push_back(f);
      handle = PVideoFrame(&f->frame);  // counted before anyone else can look for unused frames
    }
    for (HostFrame* u : unused) Free(u);
    return handle;
  }

  void Recycle() {
    std::vector<HostFrame*> unused;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      TakeUnused(&unused);
    }
    for (HostFrame* u : unused) Free(u);
  }

 private:
  void TakeUnused(std::vector<HostFrame*>* out) {
    size_t kept = 0;
    for (HostFrame* f : frames_) {
      if (Unused(*f)) {
        out->push_back(f);
      } else {
        frames_[kept++] = f;
      }
    }
    frames_.resize(kept);
  }

  std::mutex mutex_;
  std::vector<HostFrame*> frames_;
};

// Never destroyed: frames may still be released while the process exits.
FrameRegistry& Registry() {
  static FrameRegistry* registry = new FrameRegistry;
  return *registry;
}

HostFrame* Ours(const VideoFrame* frame) {
  auto* f = reinterpret_cast<HostFrame*>(const_cast<VideoFrame*>(frame));
  return frame && f->mark == kHostFrameMark ? f : nullptr;
}

// A frame whose bytes are all zero, except the first `filled` of its rows, left for the caller
// to write: zeroing bytes a copy then overwrites took as long as the copy itself.
PVideoFrame Allocate(int rowSize, int pitch, int height, size_t filled = 0) {
  const size_t bytes = static_cast<size_t>(pitch) * static_cast<size_t>(height);
  BYTE* block = new BYTE[bytes + kFrameAlign];
  const auto address = reinterpret_cast<uintptr_t>(block);
  const int offset = static_cast<int>((kFrameAlign - address % kFrameAlign) % kFrameAlign);
  if (filled > bytes) filled = bytes;
  std::memset(block, 0, static_cast<size_t>(offset));
  std::memset(block + offset + filled, 0, bytes + kFrameAlign - offset - filled);
  return Registry().Make(block, static_cast<int>(bytes) + kFrameAlign, offset, pitch, rowSize,
                         height, block, nullptr, nullptr);
}

}  // namespace

int FramePitch(int rowSize) {
  // At least one byte of padding so code that walks past rowSize shows up in the padding.
  return (rowSize / kFrameAlign + 1) * kFrameAlign;
}

PVideoFrame NewFrame(int rowSize, int height) {
  if (rowSize < 0) rowSize = 0;
  if (height < 0) height = 0;
  return Allocate(rowSize, FramePitch(rowSize), height);
}

PVideoFrame NewFrame(const VideoInfo& vi) { return NewFrame(vi.RowSize(), vi.height); }

PVideoFrame AdoptPixels(BYTE* data, int dataSize, int pitch, int rowSize, int height,
                        ReleasePixels release, void* owner) {
  return Registry().Make(data, dataSize, 0, pitch, rowSize, height, nullptr, release, owner);
}

void* PixelOwner(const PVideoFrame& frame, ReleasePixels release) {
  const HostFrame* f = Ours(frame.get());
  return f && f->release == release ? f->owner : nullptr;
}

void RecycleFrames() { Registry().Recycle(); }

bool MakeFrameWritable(PVideoFrame* frame) {
  if (!frame || !*frame || (*frame)->IsWritable()) return false;
  const VideoFrame& src = *frame->get();
  // Whole rows with their padding, but not past the buffer: adopted pixels may end after the last
  // row.
  const size_t rows = static_cast<size_t>(src.GetPitch()) * static_cast<size_t>(src.GetHeight());
  const size_t available = static_cast<size_t>(src.vfb->data_size - src.offset);
  const size_t copied = rows < available ? rows : available;
  PVideoFrame copy = Allocate(src.GetRowSize(), src.GetPitch(), src.GetHeight(), copied);
  std::memcpy(copy->GetWritePtr(), src.GetReadPtr(), copied);
  *frame = std::move(copy);
  return true;
}

}  // namespace tinct::host
