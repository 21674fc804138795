// Frames the substitute host hands out: one block per frame, rows aligned, pitch > rowSize.
#include <cstring>
#include <memory>
#include <new>

#include "host/substitute/script_host.h"

namespace tinct::host {
namespace {

class HostFrame final : public VideoFrame {
 public:
  static HostFrame* Create(int rowSize, int pitch, int height) {
    const size_t bytes = static_cast<size_t>(pitch) * static_cast<size_t>(height);
    std::unique_ptr<BYTE[]> block(new BYTE[bytes + kFrameAlign]());
    const auto address = reinterpret_cast<uintptr_t>(block.get());
    BYTE* data = block.get() + (kFrameAlign - address % kFrameAlign) % kFrameAlign;
    return new HostFrame(std::move(block), data, pitch, rowSize, height);
  }

 private:
  HostFrame(std::unique_ptr<BYTE[]> b, BYTE* data, int pitch, int rowSize, int height)
      : VideoFrame(data, pitch, rowSize, height), block(std::move(b)) {}
  std::unique_ptr<BYTE[]> block;
};

}  // namespace

int FramePitch(int rowSize) {
  // At least one byte of padding so code that walks past rowSize shows up in the padding.
  return (rowSize / kFrameAlign + 1) * kFrameAlign;
}

PVideoFrame NewFrame(int rowSize, int height) {
  if (rowSize < 0) rowSize = 0;
  if (height < 0) height = 0;
  return PVideoFrame(HostFrame::Create(rowSize, FramePitch(rowSize), height));
}

PVideoFrame NewFrame(const VideoInfo& vi) { return NewFrame(vi.RowSize(), vi.height); }

bool MakeFrameWritable(PVideoFrame* frame) {
  if (!frame || !*frame || (*frame)->IsWritable()) return false;
  const VideoFrame& src = *frame->get();
  PVideoFrame copy(HostFrame::Create(src.GetRowSize(), src.GetPitch(), src.GetHeight()));
  std::memcpy(copy->GetWritePtr(), src.GetReadPtr(),
              static_cast<size_t>(src.GetPitch()) * static_cast<size_t>(src.GetHeight()));
  *frame = std::move(copy);
  return true;
}

}  // namespace tinct::host
