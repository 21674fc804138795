// The frame walk: how a transform visits the pixels of an interleaved RGB frame in place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tinct {

struct Bgr {
  uint8_t b, g, r;
};

// A writable interleaved RGB frame: bytes blue, green, red (alpha) per pixel.
struct FrameView {
  uint8_t* base;    // first byte of the first row to process
  ptrdiff_t pitch;  // signed distance between rows (negative for bottom-up frames)
  int rowSize;      // bytes of pixel data in a row
  int height;       // rows
  int pixelStep;    // 3 for RGB24, 4 for RGB32
};

// Calls fn(row, pixels) for each row. Only whole pixels count: a trailing partial pixel of a
// rowSize that is not a multiple of pixelStep is never touched.
template <class RowFn>
void ForEachRow(const FrameView& v, RowFn&& fn) {
  if (v.height <= 0 || v.rowSize <= 0 || v.pixelStep <= 0) return;
  const int pixels = v.rowSize / v.pixelStep;
  if (pixels == 0) return;
  uint8_t* row = v.base;
  for (int y = 0; y < v.height; ++y, row += v.pitch) fn(row, pixels);
}

// Applies pixel(blue, green, red) -> Bgr to every pixel in place; padding and alpha are left
// alone. Pixels are independent, so any band of rows may be processed on its own.
template <class PixelFn>
void ProcessFrame(const FrameView& v, PixelFn&& pixel) {
  const int step = v.pixelStep;
  ForEachRow(v, [&](uint8_t* row, int pixels) {
    for (int i = 0; i < pixels; ++i, row += step) {
      const Bgr out = pixel(row[0], row[1], row[2]);
      row[0] = out.b;
      row[1] = out.g;
      row[2] = out.r;
    }
  });
}

}  // namespace tinct
