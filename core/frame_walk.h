// The frame walk: how a transform visits the pixels of an interleaved RGB frame or of three
// planes, in place or from a separate source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace tinct {

struct Bgr {
  uint8_t b, g, r;
};

// The order of a pixel's first three bytes: blue, green, red (AviSynth's RGB24 and RGB32, the
// default) or red, green, blue (RGBA8888, frei0r's). Any pixel step takes either on the scalar
// path; the fast paths take red first for 4-byte pixels only (no host hands over 3-byte RGB),
// and send 3-byte red-first frames to the scalar path.
enum class ChannelOrder : uint8_t { kBgr, kRgb };

// An interleaved RGB frame: results go to the rows at base. Pixels are read from source (same
// shape, its own pitch) when given, else from base itself (in place). A source must be base
// itself or not overlap the rows written.
struct FrameView {
  uint8_t* base;    // first byte of the first row to write
  ptrdiff_t pitch;  // signed distance between rows (negative for bottom-up frames)
  int rowSize;      // bytes of pixel data in a row
  int height;       // rows
  int pixelStep;    // 3 for RGB24, 4 for RGB32 / RGBA
  ChannelOrder order = ChannelOrder::kBgr;
  const uint8_t* source = nullptr;  // first byte of the first row to read; null: base
  ptrdiff_t sourcePitch = 0;        // read only when source is given

  const uint8_t* ReadBase() const { return source ? source : base; }
  ptrdiff_t ReadPitch() const { return source ? sourcePitch : pitch; }
};

// Calls fn(sourceRow, row, pixels) for each row (sourceRow == row in place). Only whole pixels
// count: a trailing partial pixel of a rowSize that is not a multiple of pixelStep is never
// touched.
template <class RowFn>
void ForEachRow(const FrameView& v, RowFn&& fn) {
  if (v.height <= 0 || v.rowSize <= 0 || v.pixelStep <= 0) return;
  const int pixels = v.rowSize / v.pixelStep;
  if (pixels == 0) return;
  const uint8_t* in = v.ReadBase();
  const ptrdiff_t inPitch = v.ReadPitch();
  uint8_t* row = v.base;
  for (int y = 0; y < v.height; ++y, row += v.pitch, in += inPitch) fn(in, row, pixels);
}

template <ChannelOrder kOrder, bool kCopyRest, class PixelFn>
void ProcessRows(const FrameView& v, PixelFn& pixel) {
  // Byte positions of blue and red; green sits at 1 either way.
  constexpr int kB = kOrder == ChannelOrder::kRgb ? 2 : 0, kR = 2 - kB;
  const int pixelStep = v.pixelStep;
  ForEachRow(v, [&](const uint8_t* in, uint8_t* row, int pixels) {
    // Local copies, which the row's byte stores cannot alias: through the references, the step
    // and the function's captures were loaded again after every store.
    const int step = pixelStep;
    std::decay_t<PixelFn> fn = pixel;
    for (int i = 0; i < pixels; ++i, in += step, row += step) {
      const Bgr out = fn(in[kB], in[1], in[kR]);
      if constexpr (kCopyRest)
        for (int k = 3; k < step; ++k) row[k] = in[k];
      row[kB] = out.b;
      row[1] = out.g;
      row[kR] = out.r;
    }
  });
}

// Applies pixel(blue, green, red) -> Bgr to every pixel, in the view's channel order. The
// bytes of a pixel past its three colours (alpha) come from the source: left alone in place,
// copied out of place. Padding is never touched. Pixels are independent, so any band of rows
// may be processed on its own.
template <class PixelFn>
void ProcessFrame(const FrameView& v, PixelFn&& pixel) {
  const bool copyRest = v.source && v.source != v.base && v.pixelStep > 3;
  if (v.order == ChannelOrder::kRgb) {
    copyRest ? ProcessRows<ChannelOrder::kRgb, true>(v, pixel)
             : ProcessRows<ChannelOrder::kRgb, false>(v, pixel);
  } else {
    copyRest ? ProcessRows<ChannelOrder::kBgr, true>(v, pixel)
             : ProcessRows<ChannelOrder::kBgr, false>(v, pixel);
  }
}

// Three 8-bit planes, red, green, blue (VapourSynth's RGB24; AviSynth+'s RGBP8 once its planes
// are named), each with its own pitch (negative for bottom-up rows), read from src and written
// to dst: a dst plane is its src plane itself (in place) or does not overlap the rows read.
// The kernels read each plane straight into their lanes, so no packed copy is made.
struct PlanarFrameView {
  const uint8_t* src[3];
  ptrdiff_t srcPitch[3];
  uint8_t* dst[3];
  ptrdiff_t dstPitch[3];
  int width;   // pixels in a row
  int height;  // rows
};

// One row of each plane, red, green, blue: what a planar row kernel reads and writes.
struct PlanarRow {
  const uint8_t* src[3];
  uint8_t* dst[3];
};

// Calls fn(row, pixels) for each row of the planes.
template <class RowFn>
void ForEachPlanarRow(const PlanarFrameView& v, RowFn&& fn) {
  if (v.height <= 0 || v.width <= 0) return;
  PlanarRow row{};
  for (int c = 0; c < 3; ++c) row.src[c] = v.src[c], row.dst[c] = v.dst[c];
  for (int y = 0; y < v.height; ++y) {
    fn(static_cast<const PlanarRow&>(row), v.width);
    for (int c = 0; c < 3; ++c) row.src[c] += v.srcPitch[c], row.dst[c] += v.dstPitch[c];
  }
}

// Applies pixel(blue, green, red) -> Bgr to every pixel of the planes. Bytes past a row's width
// are never touched.
template <class PixelFn>
void ProcessPlanarFrame(const PlanarFrameView& v, PixelFn&& pixel) {
  ForEachPlanarRow(v, [&pixel](const PlanarRow& row, int pixels) {
    std::decay_t<PixelFn> fn = pixel;  // a local copy, as in ProcessRows
    const uint8_t *r = row.src[0], *g = row.src[1], *b = row.src[2];
    uint8_t *ro = row.dst[0], *go = row.dst[1], *bo = row.dst[2];
    for (int i = 0; i < pixels; ++i) {
      const Bgr out = fn(b[i], g[i], r[i]);
      bo[i] = out.b;
      go[i] = out.g;
      ro[i] = out.r;
    }
  });
}

}  // namespace tinct
