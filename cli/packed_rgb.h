// Pixel-format changes between packed RGB layouts that only move bytes, done without swscale
// (which gives exactly these bytes too, more slowly).
#pragma once

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <cstdint>

namespace tinct::cli {

// True for the pairs PackedMove handles: a format to itself (BGRA, BGR0, BGR24), and BGR0 to
// BGRA (the unused byte becomes an opaque alpha, 255).
bool IsPackedMove(AVPixelFormat src, AVPixelFormat dst);

void PackedMove(AVPixelFormat src, const uint8_t* srcData, int srcPitch, AVPixelFormat dst,
                uint8_t* dstData, int dstPitch, int width, int height);

// Sets the alpha byte of every BGRA pixel to 255, in place.
void FillOpaqueAlpha(uint8_t* data, int pitch, int width, int height);

}  // namespace tinct::cli
