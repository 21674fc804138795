// YUV <-> RGB with the matrix and range a stream declares: through zimg between planar YUV and
// packed 8-bit RGB, through swscale for everything else.
#pragma once

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <cstdint>
#include <memory>

struct AVFrame;
struct SwsContext;

namespace tinct::cli {

struct ColourTag {
  AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
  AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
  bool matrixAssumed = false,
       rangeAssumed = false;  // not declared by the stream nor given by the user
};

// What the user said of the input (--matrix, --range); UNSPECIFIED: not said.
struct ColourOverride {
  AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
  AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
};

bool IsYuv(AVPixelFormat format);
bool HasAlpha(AVPixelFormat format);

// The matrix and range samples of `format` follow: what the user says, else what the stream
// declares, else FFmpeg's own reading of untagged YUV: BT.601 at any size, limited range
// (full for the JPEG-range formats). RGB formats get AVCOL_SPC_RGB, full range.
ColourTag ResolveColour(AVPixelFormat format, AVColorSpace declared, AVColorRange declaredRange,
                        ColourOverride given = {});

// The matrix an RGB-only source's YUV output gets: BT.709 for HD, BT.601 below.
AVColorSpace DefaultMatrix(int width, int height);

const char* MatrixName(AVColorSpace matrix);

// The library that converts `src` (read with `srcTag`) to `dst`: "zimg" or "swscale".
const char* ConverterName(AVPixelFormat src, ColourTag srcTag, AVPixelFormat dst);

// Converts whole frames of one size between a source format and a destination format,
// applying the tags' matrix and range; packed RGB is always full range. Not thread-safe:
// each thread keeps its own.
class Converter {
 public:
  // kSwscale: swscale even where zimg would serve (to compare the two).
  enum class Library { kBest, kSwscale };
  Converter(int width, int height, AVPixelFormat src, ColourTag srcTag, AVPixelFormat dst,
            ColourTag dstTag, Library library = Library::kBest);
  ~Converter();
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  void Convert(const uint8_t* const srcPlanes[], const int srcPitches[], uint8_t* const dstPlanes[],
               const int dstPitches[]);

  const char* Name() const { return zimg_ ? "zimg" : "swscale"; }

 private:
  struct Zimg;
  std::unique_ptr<Zimg> zimg_;
  SwsContext* sws_ = nullptr;
  int height_;
};

}  // namespace tinct::cli
