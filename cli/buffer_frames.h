// Frames whose pixels live in FFmpeg's counted buffers: a decoded picture can become the
// source frame the plugin adjusts in place, and the plugin's result can go to the muxer, with
// no copy in between. Pooled buffers are reused, so steady-state frames touch no fresh pages.
#pragma once

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
}

#include "cli/av_util.h"
#include "host/substitute/frames.h"

namespace tinct::cli {

// Frames of one geometry from a pool; the pitch is the row size rounded up to 64 bytes, so
// the usual widths need no padding and their frames can be written as packets directly.
class FramePool {
 public:
  FramePool(int rowSize, int height);
  ~FramePool();
  FramePool(const FramePool&) = delete;
  FramePool& operator=(const FramePool&) = delete;

  PVideoFrame Get();  // exclusively held; throws std::bad_alloc

 private:
  int rowSize_, height_, pitch_;
  AVBufferPool* pool_;
};

// The decoded picture itself as a writable frame of rowSize bytes per row, when its pixels
// are one buffer that nobody else holds; `decoded` then gives its buffer up. Null otherwise
// (the caller copies).
PVideoFrame AdoptDecoded(AVFrame* decoded, int rowSize);

// An AVFrame of `format` referring to the pixels of `frame`, no copy, when the frame is one of
// tinct's own; null for frames made elsewhere.
FramePtr ReferAsAvFrame(const PVideoFrame& frame, AVPixelFormat format, int width);

}  // namespace tinct::cli
