/*
 * Decides which matrix and range a picture's YUV values use, and converts pictures between pixel
 * formats accordingly. ResolveColour weighs the user's override, the stream's tags and the pixel
 * format, and returns a ColourTag. A Converter takes one such tag for each side, fixes them in a
 * swscale context when constructed, and then converts whole pictures of one size.
 */
#include "cli/colour.h"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "cli/errors.h"

namespace tinct::cli {

namespace {

// The deprecated yuvj formats are plain yuv formats with full range; swscale wants the
// plain name and the range given separately.
AVPixelFormat WithoutJpegRange(AVPixelFormat f) {
  switch (f) {
    case AV_PIX_FMT_YUVJ420P:
      return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
      return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
      return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
      return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
      return AV_PIX_FMT_YUV411P;
    default:
      return f;
  }
}

// The switch above is the only list of these formats, so a case added there changes the answer
// here too.
bool IsJpegRangeFormat(AVPixelFormat f) { return WithoutJpegRange(f) != f; }

int SwsMatrix(AVColorSpace m) {
  switch (m) {
    case AVCOL_SPC_BT709:
      return SWS_CS_ITU709;
    case AVCOL_SPC_FCC:
      return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M:
      return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
      return SWS_CS_BT2020;
    default:
      return SWS_CS_ITU601;  // BT470BG, SMPTE170M: the BT.601 matrix
  }
}

}  // namespace

bool IsYuv(AVPixelFormat format) {
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
  // Three components are required, so grey formats, with or without alpha, do not count as YUV.
  return d && !(d->flags & AV_PIX_FMT_FLAG_RGB) && d->nb_components >= 3;
}

bool HasAlpha(AVPixelFormat format) {
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
  return d && (d->flags & AV_PIX_FMT_FLAG_ALPHA);
}

AVColorSpace DefaultMatrix(int width, int height) {
  // Either dimension is enough: 1280x544 gives BT.709, while 720x576 gives the BT.601 matrix.
  return (width >= 1280 || height >= 720) ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
}

ColourTag ResolveColour(AVPixelFormat format, AVColorSpace declared, AVColorRange declaredRange,
                        ColourOverride given) {
  // RGB has no matrix to choose, so overrides and declared tags are ignored and the range is full.
  if (!IsYuv(format)) return {AVCOL_SPC_RGB, AVCOL_RANGE_JPEG};
  ColourTag t;
  // The override wins over the stream's tag. An RGB tag on YUV pixels contradicts the format and
  // is treated like a missing one.
  if (given.matrix != AVCOL_SPC_UNSPECIFIED) {
    t.matrix = given.matrix;
  } else if (declared == AVCOL_SPC_UNSPECIFIED || declared == AVCOL_SPC_RESERVED ||
             declared == AVCOL_SPC_RGB) {
    // swscale and so ffmpeg read untagged YUV as BT.601 whatever its size; clips ffmpeg
    // made untagged (its lavfi sources among them) come back as they went in.
    t.matrix = AVCOL_SPC_SMPTE170M;
    // Set only when nothing usable was given or declared, so a guess can be told from a real tag.
    t.matrixAssumed = true;
  } else {
    t.matrix = declared;
  }
  // Range is settled separately from the matrix, in the order override, stream tag, format,
  // limited. A full-range override thus still works beside an assumed matrix.
  if (given.range == AVCOL_RANGE_JPEG || given.range == AVCOL_RANGE_MPEG) {
    t.range = given.range;
  } else if (declaredRange == AVCOL_RANGE_JPEG || declaredRange == AVCOL_RANGE_MPEG) {
    t.range = declaredRange;
  } else if (IsJpegRangeFormat(format)) {
    t.range = AVCOL_RANGE_JPEG;  // the format itself says full range
  } else {
    t.range = AVCOL_RANGE_MPEG;
    t.rangeAssumed = true;
  }
  return t;
}

const char* MatrixName(AVColorSpace matrix) {
  switch (matrix) {
    case AVCOL_SPC_RGB:
      return "RGB";
    case AVCOL_SPC_BT709:
      return "BT.709";
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
      return "BT.601";
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
      return "BT.2020";
    default:
      // av_color_space_name can return null, which must not reach code that expects a string.
      return av_color_space_name(matrix) ? av_color_space_name(matrix) : "unknown";
  }
}

Converter::Converter(int width, int height, AVPixelFormat src, ColourTag srcTag, AVPixelFormat dst,
                     ColourTag dstTag)
    : height_(height) {
  // Exact rounding and full chroma interpolation: conversions are deterministic and the
  // same on every thread.
  const int flags =
      SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP | SWS_BITEXACT;
  // Both sides have the same size, so only chroma planes may be resampled. The range dropped from
  // the format names is given to sws_setColorspaceDetails below.
  sws_ = sws_getContext(width, height, WithoutJpegRange(src), width, height, WithoutJpegRange(dst),
                        flags, nullptr, nullptr, nullptr);
  if (!sws_)
    throw RuntimeError(std::string("cannot convert ") +
                       (av_get_pix_fmt_name(src) ? av_get_pix_fmt_name(src) : "?") + " to " +
                       (av_get_pix_fmt_name(dst) ? av_get_pix_fmt_name(dst) : "?"));
  // RGB counts as full range whatever its tag says.
  bool srcFull = !IsYuv(src) || srcTag.range == AVCOL_RANGE_JPEG;
  bool dstFull = !IsYuv(dst) || dstTag.range == AVCOL_RANGE_JPEG;
  const int* srcCoeffs =
      sws_getCoefficients(IsYuv(src) ? SwsMatrix(srcTag.matrix) : SWS_CS_DEFAULT);
  const int* dstCoeffs =
      sws_getCoefficients(IsYuv(dst) ? SwsMatrix(dstTag.matrix) : SWS_CS_DEFAULT);
  // The last three values are brightness, contrast and saturation, with 0 and 1.0 in 16.16 fixed
  // point leaving the picture unadjusted.
  sws_setColorspaceDetails(sws_, srcCoeffs, srcFull ? 1 : 0, dstCoeffs, dstFull ? 1 : 0, 0, 1 << 16,
                           1 << 16);
}

Converter::~Converter() { sws_freeContext(sws_); }

void Converter::Convert(const uint8_t* const srcPlanes[], const int srcPitches[],
                        uint8_t* const dstPlanes[], const int dstPitches[]) {
  // The picture goes in as one slice from row 0. The context keeps working state, so a Converter
  // must not be used by two threads at once.
  sws_scale(sws_, srcPlanes, srcPitches, 0, height_, dstPlanes, dstPitches);
}

}  // namespace tinct::cli
