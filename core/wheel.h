// Shared colour-wheel machinery: fixed point, hue tables, the frame walk.
// Per-pixel work is 32-bit integer arithmetic on levels scaled by 512 plus lookups in
// tables that each transform builds once, in double precision.
#pragma once

#include <array>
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

// Table rows are std::array so that checked builds (_GLIBCXX_ASSERTIONS) catch any read
// outside a table, even one that would stay inside the owning object.
using HueRow = std::array<int32_t, 256>;
using SectorTable = std::array<int32_t, 360>;

// One row of hueFromDiff per channel difference r in [firstRow, firstRow + rows), 256 chroma
// columns: the hue, in whole degrees, of a colour r/c of the way across a sector, rotated.
void BuildHueFromDiff(double hue, int firstRow, int rows, HueRow* table);

// hueSector[i] = (sector << 9) | fraction-in-512ths for whole degrees 0..359.
void BuildHueSector(SectorTable& table);

struct Bgr {
  uint8_t b, g, r;
};

template <class Int>
constexpr Int Clamp(Int v, Int lo, Int hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// A fixed-point value that already carries its rounding term, back to a level 0..255.
template <class Int>
constexpr uint8_t ToLevel(Int v) {
  return static_cast<uint8_t>(Clamp<Int>(v >> 9, 0, 255));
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
