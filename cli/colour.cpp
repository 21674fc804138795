#include "cli/colour.h"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <zimg.h>

#include <cstdlib>
#include <cstring>
#include <vector>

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

bool IsPackedRgb(AVPixelFormat f) { return f == AV_PIX_FMT_BGRA || f == AV_PIX_FMT_BGR24; }

// zimg takes the matrices it and swscale agree on; others (YCgCo, BT.2020 constant luminance,
// which needs the transfer too) keep swscale's reading.
bool ZimgMatrix(AVColorSpace m, zimg_matrix_coefficients_e* out) {
  switch (m) {
    case AVCOL_SPC_BT709:
      *out = ZIMG_MATRIX_BT709;
      return true;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
      *out = ZIMG_MATRIX_BT470_BG;
      return true;
    case AVCOL_SPC_FCC:
      *out = ZIMG_MATRIX_FCC;
      return true;
    case AVCOL_SPC_SMPTE240M:
      *out = ZIMG_MATRIX_ST240_M;
      return true;
    case AVCOL_SPC_BT2020_NCL:
      *out = ZIMG_MATRIX_BT2020_NCL;
      return true;
    default:
      return false;
  }
}

// Planar YUV of 8 to 16 bits in native order, one component a plane, no alpha.
bool ZimgYuv(AVPixelFormat f) {
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(f);
  if (!d || !IsYuv(f) || d->nb_components != 3) return false;
  if ((d->flags & (AV_PIX_FMT_FLAG_BE | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_FLOAT |
                   AV_PIX_FMT_FLAG_BITSTREAM)) ||
      !(d->flags & AV_PIX_FMT_FLAG_PLANAR))
    return false;
  if (d->log2_chroma_w > 2 || d->log2_chroma_h > 2) return false;
  const int depth = d->comp[0].depth;
  if (depth < 8 || depth > 16) return false;
  for (int i = 0; i < 3; ++i)
    if (d->comp[i].plane != i || d->comp[i].depth != depth || d->comp[i].shift != 0 ||
        d->comp[i].offset != 0 || d->comp[i].step != (depth > 8 ? 2 : 1))
      return false;
  return true;
}

bool UsesZimg(AVPixelFormat src, ColourTag srcTag, AVPixelFormat dst, ColourTag dstTag) {
  zimg_matrix_coefficients_e m;
  if (IsPackedRgb(dst)) return ZimgYuv(src) && ZimgMatrix(srcTag.matrix, &m);
  if (IsPackedRgb(src)) return ZimgYuv(dst) && ZimgMatrix(dstTag.matrix, &m);
  return false;
}

constexpr size_t kAlign = 64;  // zimg's widest vectors
size_t Aligned(size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }

struct AlignedFree {
  void operator()(void* p) const { std::free(p); }
};
using AlignedBytes = std::unique_ptr<uint8_t, AlignedFree>;

AlignedBytes AllocateAligned(size_t n) {
  void* p = std::aligned_alloc(kAlign, Aligned(n ? n : 1));
  if (!p) throw std::bad_alloc();
  return AlignedBytes(static_cast<uint8_t*>(p));
}

std::string ZimgError() {
  char message[256] = "";
  zimg_get_last_error(message, sizeof message);
  return message;
}

}  // namespace

// One side is packed BGRA/BGR24 and goes through a ring of planar rows that zimg's callbacks
// fill or empty; the YUV side's planes are read or written in place when their addresses and
// pitches suit zimg's vectors, else through an aligned copy.
struct Converter::Zimg {
  zimg_filter_graph* graph = nullptr;
  AlignedBytes tmp;
  bool toRgb = false;  // YUV in, packed RGB out
  int width = 0, height = 0, rgbBytes = 4;
  // The packed side's ring: three planes of `ringRows` rows.
  AlignedBytes ring;
  size_t ringPitch = 0;
  unsigned ringMask = 0, ringRows = 0;
  // The YUV side's geometry, and a whole aligned frame for planes that are not.
  int yuvSampleBytes = 1, chromaW = 0, chromaH = 0;
  AlignedBytes yuvCopy;
  size_t yuvCopyBytes = 0;
  size_t yuvPitch[3] = {}, yuvOffset[3] = {};
  const uint8_t* packedIn = nullptr;
  uint8_t* packedOut = nullptr;
  ptrdiff_t packedPitch = 0;

  ~Zimg() { zimg_filter_graph_free(graph); }

  uint8_t* RingRow(int plane, unsigned row) const {
    const unsigned r = ringMask == ZIMG_BUFFER_MAX ? row : row & ringMask;
    return ring.get() + (static_cast<size_t>(plane) * ringRows + r) * ringPitch;
  }

  static int Pack(void* user, unsigned i, unsigned left, unsigned right) {
    const Zimg& z = *static_cast<const Zimg*>(user);
    const uint8_t *r = z.RingRow(0, i), *g = z.RingRow(1, i), *b = z.RingRow(2, i);
    uint8_t* out = z.packedOut + static_cast<ptrdiff_t>(i) * z.packedPitch;
    if (z.rgbBytes == 4) {
      for (unsigned x = left; x < right; ++x) {
        uint8_t* p = out + 4 * static_cast<size_t>(x);
        p[0] = b[x];
        p[1] = g[x];
        p[2] = r[x];
        p[3] = 255;
      }
    } else {
      for (unsigned x = left; x < right; ++x) {
        uint8_t* p = out + 3 * static_cast<size_t>(x);
        p[0] = b[x];
        p[1] = g[x];
        p[2] = r[x];
      }
    }
    return 0;
  }

  static int Unpack(void* user, unsigned i, unsigned left, unsigned right) {
    const Zimg& z = *static_cast<const Zimg*>(user);
    uint8_t *r = z.RingRow(0, i), *g = z.RingRow(1, i), *b = z.RingRow(2, i);
    const uint8_t* in = z.packedIn + static_cast<ptrdiff_t>(i) * z.packedPitch;
    const size_t step = static_cast<size_t>(z.rgbBytes);
    for (unsigned x = left; x < right; ++x) {
      const uint8_t* p = in + step * x;
      b[x] = p[0];
      g[x] = p[1];
      r[x] = p[2];
    }
    return 0;
  }
};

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

const char* ConverterName(AVPixelFormat src, ColourTag srcTag, AVPixelFormat dst) {
  return UsesZimg(src, srcTag, dst, {AVCOL_SPC_RGB, AVCOL_RANGE_JPEG}) ? "zimg" : "swscale";
}

Converter::Converter(int width, int height, AVPixelFormat src, ColourTag srcTag, AVPixelFormat dst,
                     ColourTag dstTag, Library library)
    : height_(height) {
  if (library == Library::kBest && UsesZimg(src, srcTag, dst, dstTag)) {
    auto z = std::make_unique<Zimg>();
    z->toRgb = IsPackedRgb(dst);
    z->width = width;
    z->height = height;
    z->rgbBytes = (z->toRgb ? dst : src) == AV_PIX_FMT_BGRA ? 4 : 3;
    const AVPixelFormat yuv = z->toRgb ? src : dst;
    const ColourTag& tag = z->toRgb ? srcTag : dstTag;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(yuv);
    zimg_image_format y, rgb;
    zimg_image_format_default(&y, ZIMG_API_VERSION);
    zimg_image_format_default(&rgb, ZIMG_API_VERSION);
    y.width = rgb.width = static_cast<unsigned>(width);
    y.height = rgb.height = static_cast<unsigned>(height);
    y.color_family = ZIMG_COLOR_YUV;
    ZimgMatrix(tag.matrix, &y.matrix_coefficients);
    y.depth = d->comp[0].depth;
    y.pixel_type = y.depth > 8 ? ZIMG_PIXEL_WORD : ZIMG_PIXEL_BYTE;
    y.subsample_w = d->log2_chroma_w;
    y.subsample_h = d->log2_chroma_h;
    y.pixel_range = tag.range == AVCOL_RANGE_JPEG ? ZIMG_RANGE_FULL : ZIMG_RANGE_LIMITED;
    // Sources are read as H.264 and MPEG-2 site chroma unless they say otherwise; 4:2:0 outputs
    // are tagged centred (media_output.cpp) and made so.
    y.chroma_location =
        !z->toRgb && yuv == AV_PIX_FMT_YUV420P ? ZIMG_CHROMA_CENTER : ZIMG_CHROMA_LEFT;
    rgb.color_family = ZIMG_COLOR_RGB;
    rgb.matrix_coefficients = ZIMG_MATRIX_RGB;
    rgb.pixel_type = ZIMG_PIXEL_BYTE;
    rgb.depth = 8;
    rgb.pixel_range = ZIMG_RANGE_FULL;
    zimg_graph_builder_params params;
    zimg_graph_builder_params_default(&params, ZIMG_API_VERSION);
    // Bicubic chroma, rounding without dither, the widest vectors: deterministic on a machine,
    // and what ffmpeg's zscale=filter=bicubic:dither=none gives there.
    params.resample_filter = params.resample_filter_uv = ZIMG_RESIZE_BICUBIC;
    params.dither_type = ZIMG_DITHER_NONE;
    params.cpu_type = ZIMG_CPU_AUTO_64B;
    z->graph = z->toRgb ? zimg_filter_graph_build(&y, &rgb, &params)
                        : zimg_filter_graph_build(&rgb, &y, &params);
    if (!z->graph)
      throw RuntimeError("cannot convert " + std::string(av_get_pix_fmt_name(src)) + " to " +
                         av_get_pix_fmt_name(dst) + ": " + ZimgError());
    size_t tmpSize = 0;
    unsigned rows = 0;
    if (zimg_filter_graph_get_tmp_size(z->graph, &tmpSize) ||
        (z->toRgb ? zimg_filter_graph_get_output_buffering(z->graph, &rows)
                  : zimg_filter_graph_get_input_buffering(z->graph, &rows)))
      throw RuntimeError("cannot convert: " + ZimgError());
    z->tmp = AllocateAligned(tmpSize);
    z->ringMask = zimg_select_buffer_mask(rows);
    z->ringRows = z->ringMask == ZIMG_BUFFER_MAX ? static_cast<unsigned>(height) : z->ringMask + 1;
    z->ringPitch = Aligned(static_cast<size_t>(width));
    z->ring = AllocateAligned(3 * z->ringPitch * z->ringRows);
    z->yuvSampleBytes = y.depth > 8 ? 2 : 1;
    z->chromaW = AV_CEIL_RSHIFT(width, d->log2_chroma_w);
    z->chromaH = AV_CEIL_RSHIFT(height, d->log2_chroma_h);
    size_t total = 0;
    for (int p = 0; p < 3; ++p) {
      const int w = p ? z->chromaW : width, h = p ? z->chromaH : height;
      z->yuvPitch[p] = Aligned(static_cast<size_t>(w) * z->yuvSampleBytes);
      z->yuvOffset[p] = total;
      total += z->yuvPitch[p] * static_cast<size_t>(h);
    }
    z->yuvCopyBytes = total;  // allocated when first needed: decoders' planes are aligned
    zimg_ = std::move(z);
    return;
  }
  // Exact rounding and full chroma interpolation: conversions are deterministic and the
  // same on every thread.
  const int flags =
      SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP | SWS_BITEXACT;
  sws_ = sws_getContext(width, height, WithoutJpegRange(src), width, height, WithoutJpegRange(dst),
                        flags, nullptr, nullptr, nullptr);
  if (!sws_)
    throw RuntimeError(std::string("cannot convert ") +
                       (av_get_pix_fmt_name(src) ? av_get_pix_fmt_name(src) : "?") + " to " +
                       (av_get_pix_fmt_name(dst) ? av_get_pix_fmt_name(dst) : "?"));
  bool srcFull = !IsYuv(src) || srcTag.range == AVCOL_RANGE_JPEG;
  bool dstFull = !IsYuv(dst) || dstTag.range == AVCOL_RANGE_JPEG;
  const int* srcCoeffs =
      sws_getCoefficients(IsYuv(src) ? SwsMatrix(srcTag.matrix) : SWS_CS_DEFAULT);
  const int* dstCoeffs =
      sws_getCoefficients(IsYuv(dst) ? SwsMatrix(dstTag.matrix) : SWS_CS_DEFAULT);
  sws_setColorspaceDetails(sws_, srcCoeffs, srcFull ? 1 : 0, dstCoeffs, dstFull ? 1 : 0, 0, 1 << 16,
                           1 << 16);
}

Converter::~Converter() { sws_freeContext(sws_); }

void Converter::Convert(const uint8_t* const srcPlanes[], const int srcPitches[],
                        uint8_t* const dstPlanes[], const int dstPitches[]) {
  if (zimg_) {
    Zimg& z = *zimg_;
    const uint8_t* const* yuvPlanes =
        z.toRgb ? srcPlanes : const_cast<const uint8_t* const*>(dstPlanes);
    const int* yuvPitches = z.toRgb ? srcPitches : dstPitches;
    bool inPlace = true;
    for (int p = 0; p < 3; ++p)
      inPlace = inPlace && reinterpret_cast<uintptr_t>(yuvPlanes[p]) % kAlign == 0 &&
                yuvPitches[p] % static_cast<int>(kAlign) == 0;
    if (!inPlace && !z.yuvCopy) z.yuvCopy = AllocateAligned(z.yuvCopyBytes);
    const uint8_t* planes[3];
    ptrdiff_t pitches[3];
    for (int p = 0; p < 3; ++p) {
      planes[p] = inPlace ? yuvPlanes[p] : z.yuvCopy.get() + z.yuvOffset[p];
      pitches[p] = inPlace ? yuvPitches[p] : static_cast<ptrdiff_t>(z.yuvPitch[p]);
    }
    const auto copyPlanes = [&](bool toCopy) {
      for (int p = 0; p < 3; ++p) {
        const size_t rowBytes =
            static_cast<size_t>(p ? z.chromaW : z.width) * static_cast<size_t>(z.yuvSampleBytes);
        for (int row = 0; row < (p ? z.chromaH : z.height); ++row) {
          uint8_t* copy = z.yuvCopy.get() + z.yuvOffset[p] + z.yuvPitch[p] * row;
          if (toCopy)
            std::memcpy(copy, yuvPlanes[p] + static_cast<ptrdiff_t>(yuvPitches[p]) * row, rowBytes);
          else
            std::memcpy(dstPlanes[p] + static_cast<ptrdiff_t>(dstPitches[p]) * row, copy, rowBytes);
        }
      }
    };
    zimg_image_buffer_const in{};
    zimg_image_buffer out{};
    in.version = out.version = ZIMG_API_VERSION;
    int failed;
    if (z.toRgb) {
      if (!inPlace) copyPlanes(true);
      for (int p = 0; p < 3; ++p) {
        in.plane[p] = {planes[p], pitches[p], ZIMG_BUFFER_MAX};
        out.plane[p] = {z.RingRow(p, 0), static_cast<ptrdiff_t>(z.ringPitch), z.ringMask};
      }
      z.packedOut = dstPlanes[0];
      z.packedPitch = dstPitches[0];
      failed = zimg_filter_graph_process(z.graph, &in, &out, z.tmp.get(), nullptr, nullptr,
                                         &Zimg::Pack, &z);
    } else {
      for (int p = 0; p < 3; ++p) {
        in.plane[p] = {z.RingRow(p, 0), static_cast<ptrdiff_t>(z.ringPitch), z.ringMask};
        out.plane[p] = {const_cast<uint8_t*>(planes[p]), pitches[p], ZIMG_BUFFER_MAX};
      }
      z.packedIn = srcPlanes[0];
      z.packedPitch = srcPitches[0];
      failed = zimg_filter_graph_process(z.graph, &in, &out, z.tmp.get(), &Zimg::Unpack, &z,
                                         nullptr, nullptr);
      if (!failed && !inPlace) copyPlanes(false);
    }
    if (failed) throw RuntimeError("converting a frame failed: " + ZimgError());
    return;
  }
  sws_scale(sws_, srcPlanes, srcPitches, 0, height_, dstPlanes, dstPitches);
}

}  // namespace tinct::cli
