// Shared colour-wheel machinery: fixed point, hue tables, the frame walk.
// Per-pixel work is 32-bit integer arithmetic on levels scaled by 512 plus lookups in
// tables that each transform builds once, in double precision.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tinct {

constexpr int32_t kFixOne = 512;           // 1.0 for factors; one level for levels
constexpr int32_t kFullScale = 255 * 512;  // 130560, a full-scale channel

// Limits the parameter conversion saturates to. Wide enough for any real grade, narrow
// enough that every table entry (up to 255 x satFix) still fits in 32 bits.
constexpr double kMaxFactor = 16384.0;    // |sat|, |cont|
constexpr double kMaxBright = 2097152.0;  // |bright| in levels (2^21, brightFix up to 2^30)

// Script arguments, widened to double.
struct Parameters {
  double hue = 0.0;
  double sat = 1.0;
  double bright = 0.0;
  double cont = 1.0;
};

// The three numeric arguments in parameter fixed point (512 = x1, or one level).
struct FixedParams {
  int32_t satFix;
  int32_t brightFix;
  int32_t contFix;
};

// trunc(value x 512) toward zero, value first clamped to +-limit; NaN gives fallback.
int32_t ToFixed(double value, double limit, double fallback);
FixedParams ConvertParameters(const Parameters& p);

// Hue brought into a range whose table entries cannot overflow, without changing any pixel:
// only hue mod 360 reaches a pixel. Non-finite hue acts as 0.
double ReduceHue(double hue);

// Round half away from zero, as the hue table is built.
int32_t RoundHalfAway(double x);

// Non-negative remainder of h modulo 360.
inline int32_t NormaliseHue(int32_t h) {
  if (h >= 360) h %= 360;
  if (h < 0) h += 360 * ((-1 - h) / 360 + 1);
  return h;
}

// One row of hueFromDiff per channel difference r in [firstRow, firstRow + rows), 256 chroma
// columns: the hue, in whole degrees, of a colour r/c of the way across a sector, rotated.
void BuildHueFromDiff(double hue, int firstRow, int rows, int32_t (*table)[256]);

// hueSector[i] = (sector << 9) | fraction-in-512ths for whole degrees 0..359.
void BuildHueSector(int32_t (&table)[360]);

struct Bgr {
  uint8_t b, g, r;
};

inline uint8_t ClampLevel(int32_t v) {
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// A writable interleaved RGB frame: bytes blue, green, red (alpha) per pixel.
struct FrameView {
  uint8_t* base;     // first byte of the first row to process
  ptrdiff_t pitch;   // signed distance between rows (negative for bottom-up frames)
  int rowSize;       // bytes of pixel data in a row
  int height;        // rows
  int pixelStep;     // 3 for RGB24, 4 for RGB32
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

// Applies transform.TransformPixel to every pixel in place; padding and alpha are left alone.
template <class Transform>
void ProcessFrame(const FrameView& v, const Transform& transform) {
  const int step = v.pixelStep;
  ForEachRow(v, [&](uint8_t* row, int pixels) {
    for (int i = 0; i < pixels; ++i, row += step) {
      const Bgr out = transform.TransformPixel(row[0], row[1], row[2]);
      row[0] = out.b;
      row[1] = out.g;
      row[2] = out.r;
    }
  });
}

}  // namespace tinct
