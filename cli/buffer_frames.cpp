/*
 * Passes pixels between FFmpeg and host frames by handing over buffer references instead of
 * copying. FramePool and AdoptDecoded both build their frames through FrameOver, which stores the
 * reference as owner and UnrefBuffer as its release function. ReferAsAvFrame relies on that
 * pairing to get the reference back.
 */
#include "cli/buffer_frames.h"

#include <cstddef>
#include <new>

namespace tinct::cli {

namespace {

constexpr int kPitchAlign = 64;
constexpr int kSlack = 64;  // past the last row, for converters that write whole vectors

// Adopted pixels are an FFmpeg buffer reference, given back when the host recycles the frame.
void UnrefBuffer(void* owner) {
  auto* buf = static_cast<AVBufferRef*>(owner);
  av_buffer_unref(&buf);
}

// Takes over the reference `buf`.
PVideoFrame FrameOver(AVBufferRef* buf, uint8_t* data, size_t bytes, int pitch, int rowSize,
                      int height) {
  return host::AdoptPixels(data, static_cast<int>(bytes), pitch, rowSize, height, UnrefBuffer, buf);
}

}  // namespace

// The pitch rounds up to a multiple of 64: a row of 1000 bytes gets 1024, one of 1920 stays 1920.
FramePool::FramePool(int rowSize, int height)
    : rowSize_(rowSize),
      height_(height),
      pitch_((rowSize + kPitchAlign - 1) / kPitchAlign * kPitchAlign) {
  const size_t bytes = static_cast<size_t>(pitch_) * static_cast<size_t>(height_) + kSlack;
  pool_ = av_buffer_pool_init(bytes, nullptr);
  if (!pool_) throw std::bad_alloc();
}

FramePool::~FramePool() {
  // This drops only the pool's own hold; its memory goes once the last buffer has been returned.
  av_buffer_pool_uninit(&pool_);
}  // buffers still out free themselves later

PVideoFrame FramePool::Get() {
  AVBufferRef* buf = av_buffer_pool_get(pool_);
  if (!buf) throw std::bad_alloc();
  return FrameOver(buf, buf->data, buf->size, pitch_, rowSize_, height_);
}

PVideoFrame AdoptDecoded(AVFrame* decoded, int rowSize) {
  AVBufferRef* buf = decoded->buf[0];
  if (!buf || decoded->buf[1] || decoded->extended_buf || decoded->linesize[0] < rowSize ||
      decoded->height <= 0)
    return PVideoFrame();
  // Another reference, such as one the decoder keeps for prediction, would see the pixels change
  // when the frame is adjusted in place.
  if (!av_buffer_is_writable(buf)) return PVideoFrame();
  // The rows must lie inside this one buffer.
  const uint8_t* first = decoded->data[0];
  // The last row counts only rowSize bytes, as its padding may be absent.
  const uint8_t* end =
      first + static_cast<ptrdiff_t>(decoded->linesize[0]) * (decoded->height - 1) + rowSize;
  if (first < buf->data || end > buf->data + buf->size) return PVideoFrame();
  // The reference moves to the new frame; clearing the slot keeps av_frame_unref below from
  // dropping it.
  decoded->buf[0] = nullptr;
  PVideoFrame frame =
      FrameOver(buf, decoded->data[0], static_cast<size_t>(buf->data + buf->size - first),
                decoded->linesize[0], rowSize, decoded->height);
  av_frame_unref(decoded);
  return frame;
}

FramePtr ReferAsAvFrame(const PVideoFrame& frame, AVPixelFormat format, int width) {
  auto* buf = static_cast<AVBufferRef*>(host::PixelOwner(frame, UnrefBuffer));
  if (!buf) return nullptr;
  FramePtr f = NewAvFrame();
  // A reference of its own keeps the pixels alive after `frame` is gone.
  f->buf[0] = av_buffer_ref(buf);
  if (!f->buf[0]) throw std::bad_alloc();
  f->data[0] = const_cast<uint8_t*>(frame->GetReadPtr());
  f->linesize[0] = frame->GetPitch();
  f->format = format;
  f->width = width;
  f->height = frame->GetHeight();
  return f;
}

}  // namespace tinct::cli
