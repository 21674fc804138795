// Everything here is called by the host through C function pointers: nothing may throw, so
// messages are formatted into fixed buffers and memory is asked for without exceptions.
#include "plugin/vapoursynth_filter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/deep/deep_transform.h"
#include "core/transform.h"
#include "plugin/resolve_arguments.h"
#include "plugin/script_functions.h"

namespace tinct::plugin {
namespace {

using namespace vs;

// VapourSynth's errors start with the function's name. The texts that already start with one
// of ours keep it, as the frame-server path shows them.
void SetError(VSMap* out, const VSAPI* vsapi, const ScriptFunction& f, const char* text) {
  char message[1100];
  bool named = false;
  for (const ScriptFunction& g : kScriptFunctions) {
    const size_t n = std::strlen(g.name);
    named = named || (std::strncmp(text, g.name, n) == 0 && std::strncmp(text + n, ": ", 2) == 0);
  }
  std::snprintf(message, sizeof message, "%s%s%s", named ? "" : f.name, named ? "" : ": ", text);
  vsapi->mapSetError(out, message);
}

#if defined(__GNUC__)
#define TINCT_PRINTF_METHOD __attribute__((format(printf, 2, 3)))
#else
#define TINCT_PRINTF_METHOD
#endif

// Messages are assembled in pieces; a piece that does not fit is cut, never overrun.
class Text {
 public:
  Text(char* buffer, size_t size) : buffer_(buffer), size_(size) { buffer_[0] = '\0'; }
  TINCT_PRINTF_METHOD void Add(const char* format, ...) {
    if (length_ + 1 >= size_) return;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer_ + length_, size_ - length_, format, args);
    va_end(args);
    if (n > 0) length_ = std::min(size_ - 1, length_ + static_cast<size_t>(n));
  }

 private:
  char* buffer_;
  size_t size_;
  size_t length_ = 0;
};

// A frame property as resize reads it: an integer, or as good as unset.
struct Tag {
  enum State { kAbsent, kNotInteger, kValue } state = kAbsent;
  int64_t value = 0;
  bool Known() const { return state == kValue && value != 2; }  // 2: unspecified
};

Tag ReadTag(const VSMap* props, const char* key, const VSAPI* vsapi) {
  int err = peSuccess;
  const int64_t v = vsapi->mapGetInt(props, key, 0, &err);
  if (err == peSuccess) return {Tag::kValue, v};
  return {err == peType ? Tag::kNotInteger : Tag::kAbsent, 0};
}

// Frame 0 of a clip being refused. resize takes a frame's _Matrix before its own matrix_in_s
// (R81 measured: a usable tag wins, a wrong one fails whatever is passed), so which conversion
// works depends on the frames, and the create function sees a frame only by asking for one. It
// asks only here, when the script stops anyway: one frame of the source is the whole cost.
struct FirstFrame {
  bool read = false;
  char error[160] = "";
  VSVideoFormat format{};
  int width = 0;
  int height = 0;
  Tag matrix, transfer, primaries;
};

void ReadFirstFrame(VSNode* node, const VSAPI* vsapi, FirstFrame& first) {
  const VSFrame* f = vsapi->getFrame(0, node, first.error, sizeof first.error);
  if (!f) return;
  first.read = true;
  first.format = *vsapi->getVideoFrameFormat(f);
  first.width = vsapi->getFrameWidth(f, 0);
  first.height = vsapi->getFrameHeight(f, 0);
  const VSMap* props = vsapi->getFramePropertiesRO(f);
  first.matrix = ReadTag(props, "_Matrix", vsapi);
  first.transfer = ReadTag(props, "_Transfer", vsapi);
  first.primaries = ReadTag(props, "_Primaries", vsapi);
  vsapi->freeFrame(f);
}

// resize's names of the matrix coefficients (H.273), as matrix_in_s takes them.
const char* MatrixName(int64_t m) {
  switch (m) {
    case 0:
      return "rgb";
    case 1:
      return "709";
    case 4:
      return "fcc";
    case 5:
      return "470bg";
    case 6:
      return "170m";
    case 7:
      return "240m";
    case 8:
      return "ycgco";
    case 9:
      return "2020ncl";
    case 10:
      return "2020cl";
    case 12:
      return "chromancl";
    case 13:
      return "chromacl";
    case 14:
      return "ictcp";
    default:
      return nullptr;
  }
}

// What resize makes of frame 0's _Matrix on the way to RGB (R81 measured, every value -1 to 16).
enum class MatrixUse {
  kNone,     // absent, unspecified or not an integer: resize needs matrix_in_s
  kUsed,     // resize converts with it
  kRefused,  // resize fails whatever it is told: the tag has to go
};

MatrixUse UseOfMatrix(int family, const Tag& m) {
  if (!m.Known()) return family == cfYUV ? MatrixUse::kNone : MatrixUse::kUsed;
  const int64_t v = m.value;
  if (family == cfRGB) return v == 0 ? MatrixUse::kUsed : MatrixUse::kRefused;
  const bool yuv = (v == 1 || (v >= 4 && v <= 10) || (v >= 12 && v <= 14));
  return yuv ? MatrixUse::kUsed : MatrixUse::kRefused;  // Gray takes any YUV matrix
}

void AddMatrixValue(Text& t, int64_t m) {
  const char* name = MatrixName(m);
  t.Add("%lld", static_cast<long long>(m));
  if (name) t.Add(" (%s)", name);
}

constexpr const char* kDropMatrix = "core.std.RemoveFrameProps(clip, props=\"_Matrix\")";

// The RGB format a conversion of fmt (a format resize reads) should give: the same depth, so
// nothing is lost on the way. Integer depths the vs module names no RGB preset for (11, 13, 15
// bits) go up to the next one; bitsNamed says what it holds.
const char* RgbTarget(const VSVideoFormat& fmt, int& bitsNamed) {
  bitsNamed = fmt.bitsPerSample;
  if (fmt.sampleType == stFloat) return fmt.bitsPerSample == 16 ? "RGBH" : "RGBS";
  if (fmt.bitsPerSample <= 8) return "RGB24";
  if (fmt.bitsPerSample == 9) return "RGB27";
  if (fmt.bitsPerSample == 10) return "RGB30";
  bitsNamed = (fmt.bitsPerSample + 1) / 2 * 2;
  switch (bitsNamed) {
    case 12:
      return "RGB36";
    case 14:
      return "RGB42";
    default:
      return "RGB48";
  }
}

// Said after a remedy whose target is deeper than the clip.
void AddTargetNote(Text& t, const VSVideoFormat& fmt) {
  int bitsNamed = 0;
  const char* target = RgbTarget(fmt, bitsNamed);
  if (bitsNamed != fmt.bitsPerSample)
    t.Add("; %s holds its %d bits, as vs names no RGB%d", target, fmt.bitsPerSample,
          3 * fmt.bitsPerSample);
}

// RGB and Gray: a change of depth or family, with nothing to resample or choose.
void AddPointRemedy(Text& t, const FirstFrame& first, const VSVideoFormat& fmt) {
  const int family = fmt.colorFamily;
  const bool drop = first.read && UseOfMatrix(family, first.matrix) == MatrixUse::kRefused;
  int bitsNamed = 0;
  t.Add("convert it with core.resize.Point(%s, format=vs.%s)", drop ? kDropMatrix : "clip",
        RgbTarget(fmt, bitsNamed));
  if (drop) {
    t.Add(" (frame 0's _Matrix is ");
    AddMatrixValue(t, first.matrix.value);
    t.Add(", which resize refuses for %s, so it is removed)", family == cfRGB ? "RGB" : "Gray");
  }
  AddTargetNote(t, fmt);
}

// YUV, integer or float: resize needs the matrix, from the frames or from the call. Chroma is
// interpolated (Bicubic), not repeated: Point would give 4:2:0's colour edges in blocks.
void AddYuvRemedy(Text& t, const FirstFrame& first, const VSVideoFormat& fmt, int width, int height,
                  const char* sizeNote) {
  int bitsNamed = 0;
  const char* target = RgbTarget(fmt, bitsNamed);
  const Tag& m = first.matrix;
  const MatrixUse use = first.read ? UseOfMatrix(cfYUV, m) : MatrixUse::kNone;
  if (use == MatrixUse::kUsed) {
    // Constant luminance, chromaticity-derived and ICtCp also need the transfer or primaries.
    const bool needsTransfer = m.value == 10 || m.value == 13 || m.value == 14;
    const bool needsPrimaries = m.value == 12 || m.value == 13 || m.value == 14;
    const bool addTransfer = needsTransfer && !first.transfer.Known();
    const bool addPrimaries = needsPrimaries && !first.primaries.Known();
    const char* transfer = m.value == 14 ? "st2084" : "709";
    t.Add("convert it with core.resize.Bicubic(clip, format=vs.%s", target);
    if (addTransfer) t.Add(", transfer_in_s=\"%s\"", transfer);
    if (addPrimaries) t.Add(", primaries_in_s=\"2020\"");
    t.Add(") (resize takes the matrix from the frames: frame 0's _Matrix is ");
    AddMatrixValue(t, m.value);
    if (addTransfer || addPrimaries) {
      t.Add(", which needs the %s too, and frame 0 carries %s, so ",
            addTransfer && addPrimaries ? "transfer and primaries"
                                        : (addTransfer ? "transfer" : "primaries"),
            addTransfer && addPrimaries ? "neither" : "none");
      if (addTransfer) t.Add("transfer %s%s", transfer, addPrimaries ? " and " : "");
      if (addPrimaries) t.Add("primaries 2020");
      t.Add(" %s assumed: name the clip's own if %s", addPrimaries ? "are" : "is",
            addPrimaries ? "they differ" : "it differs");
    }
    t.Add(")");
    AddTargetNote(t, fmt);
    return;
  }
  // No usable tag: the matrix is assumed from the size, as players and encoders do when a
  // stream says nothing (BT.709 above standard definition, BT.601 up to 1024 x 576).
  const bool drop = use == MatrixUse::kRefused;
  const bool hd = width <= 0 || height <= 0 || width > 1024 || height > 576;
  t.Add("convert it with core.resize.Bicubic(%s, format=vs.%s, matrix_in_s=\"%s\") (",
        drop ? kDropMatrix : "clip", target, hd ? "709" : "170m");
  if (!first.read) {
    t.Add("frame 0 could not be read (%s)", first.error);
  } else if (drop) {
    t.Add("frame 0's _Matrix is ");
    AddMatrixValue(t, m.value);
    t.Add(", which resize refuses for YUV, so it is removed");
  } else if (m.state == Tag::kValue) {
    t.Add("frame 0's _Matrix is 2, unspecified");
  } else if (m.state == Tag::kNotInteger) {
    t.Add("frame 0's _Matrix is not an integer");
  } else {
    t.Add("frame 0 carries no _Matrix");
  }
  t.Add(drop ? " and " : ", so ");
  t.Add("%s is assumed", hd ? "BT.709" : "BT.601");
  if (width > 0 && height > 0) t.Add(", as usual at %d x %d%s", width, height, sizeNote);
  t.Add("; name the clip's own matrix if it differs)");
  AddTargetNote(t, fmt);
}

// resize reads integer samples of 8 to 16 bits and floats of 16 and 32.
bool ResizeReads(const VSVideoFormat& fmt) {
  return fmt.sampleType == stFloat || fmt.bitsPerSample <= 16;
}

void AddUnreadableDepth(Text& t, const VSVideoFormat& fmt) {
  t.Add(
      "resize does not read %d-bit integer samples, so have the filter that makes the clip give "
      "RGB of 8 to 16 bits, RGBH or RGBS, or 16 bits or fewer for resize to convert",
      fmt.bitsPerSample);
}

// The formats taken: RGB of 8-bit samples (the fixed-point core) and the deep core's, integers
// of 9 to 16 bits, half and single floats.
bool Supported(const VSVideoFormat& fmt) {
  if (fmt.colorFamily != cfRGB) return false;
  if (fmt.sampleType == stFloat) return fmt.bitsPerSample == 16 || fmt.bitsPerSample == 32;
  return fmt.sampleType == stInteger && fmt.bitsPerSample >= 8 && fmt.bitsPerSample <= 16;
}

bool SameFormat(const VSVideoFormat& a, const VSVideoFormat& b) {
  return a.colorFamily == b.colorFamily && a.sampleType == b.sampleType &&
         a.bitsPerSample == b.bitsPerSample;
}

// Null when the clip is of a format taken; otherwise why not, and what to do.
const char* FormatProblem(const VSVideoInfo& vi, VSNode* node, const ScriptFunction& f,
                          const VSAPI* vsapi, char (&buffer)[1024]) {
  const VSVideoFormat& fmt = vi.format;
  if (Supported(fmt)) return nullptr;
  Text t(buffer, sizeof buffer);
  char name[32] = "";
  FirstFrame first;
  if (fmt.colorFamily == cfUndefined) {
    // Each frame may be of another family: the remedy can only follow frame 0's.
    t.Add("%s; the clip's format varies from frame to frame", f.needsRgb);
    ReadFirstFrame(node, vsapi, first);
    if (!first.read) {
      t.Add(" and frame 0 could not be read (%s): give every frame the format RGB24 first",
            first.error);
      return buffer;
    }
    vsapi->getVideoFormatName(&first.format, name);
    t.Add(" (frame 0 is %s): ", name);
    if (!ResizeReads(first.format)) {
      AddUnreadableDepth(t, first.format);
      return buffer;
    }
    if (first.format.colorFamily == cfYUV) {
      t.Add("if every frame is YUV or Gray, ");
      AddYuvRemedy(t, first, first.format, first.width, first.height, " (frame 0's size)");
    } else {
      t.Add("if no frame is YUV, ");
      AddPointRemedy(t, first, first.format);
    }
    t.Add(
        "; a clip that mixes YUV and RGB frames needs its parts converted apart (std.Trim, "
        "then std.Splice)");
    return buffer;
  }
  if (!vsapi->getVideoFormatName(&fmt, name)) {
    t.Add("%s; the clip's format is unknown: give it the format RGB24 first", f.needsRgb);
    return buffer;
  }
  if (fmt.colorFamily == cfRGB)
    t.Add("%s is not supported, only RGB of 8 to 16 bits, RGBH and RGBS", name);
  else
    t.Add("%s; the clip is %s", f.needsRgb, name);
  if (!ResizeReads(fmt)) {
    t.Add(", and ");
    AddUnreadableDepth(t, fmt);
    return buffer;
  }
  t.Add(": ");
  ReadFirstFrame(node, vsapi, first);
  if (fmt.colorFamily == cfYUV) {
    // A clip whose size varies says 0 x 0: frame 0's size stands for it.
    AddYuvRemedy(t, first, fmt, first.read ? first.width : vi.width,
                 first.read ? first.height : vi.height,
                 vi.width == 0 ? " (frame 0's size; the clip's varies)" : "");
  } else {
    AddPointRemedy(t, first, fmt);
  }
  return buffer;
}

// The arguments by name. The frame-server path reads its numbers as 32-bit floats; reading
// them the same way here gives the same tables, so a script gives the same bytes on either host.
// Values beyond float's range become infinities, as the conversion of a script literal would
// make them.
class VsArguments final : public ArgumentAccess {
 public:
  VsArguments(const VSMap* in, const VSAPI* vsapi) : in(in), vsapi(vsapi) {}
  bool Number(int, const Parameter& p, double& value) const noexcept override {
    int err = peSuccess;
    const double v = vsapi->mapGetFloat(in, p.name, 0, &err);
    if (err != peSuccess) return false;
    if (std::isnan(v))
      value = v;
    else if (v > FLT_MAX)
      value = HUGE_VAL;
    else if (v < -FLT_MAX)
      value = -HUGE_VAL;
    else
      value = static_cast<float>(v);
    return true;
  }
  Text String(int, const Parameter& p) const noexcept override {
    int err = peSuccess;
    const char* data = vsapi->mapGetData(in, p.name, 0, &err);
    if (err != peSuccess || !data) return {false, nullptr};
    const int size = vsapi->mapGetDataSize(in, p.name, 0, &err);
    // Data may hold a NUL: "value\0x" is not "value".
    if (err != peSuccess || size < 0 || std::strlen(data) != static_cast<size_t>(size))
      return {true, nullptr};
    return {true, data};
  }

 private:
  const VSMap* in;
  const VSAPI* vsapi;
};

struct Instance {
  VSNode* node;
  const ScriptFunction* function;
  VSVideoFormat format;  // the clip's: every frame must be of it
  char formatName[32];
  std::unique_ptr<const Transform> transform;                // RGB24
  std::unique_ptr<const deep::DeepTransform> deepTransform;  // the deeper formats
};

// The deep core's name for a format Supported() takes beyond 8 bits.
deep::SampleFormat DeepFormatOf(const VSVideoFormat& fmt) {
  if (fmt.sampleType == stFloat)
    return fmt.bitsPerSample == 16 ? deep::SampleFormat{deep::Sample::kHalf, 16}
                                   : deep::SampleFormat{deep::Sample::kFloat, 32};
  return deep::SampleFormat{deep::Sample::kUint, fmt.bitsPerSample};
}

// The core reads VapourSynth's planes (R, G, B) and writes the new frame's, each through its
// own stride, in place of a copy: RGB24 through the 8-bit core (`Frame` PlanarFrameView), the
// deeper formats through the deep core (deep::PlanarFrame).
template <class Frame, class Core>
void ProcessPlanes(const Core& transform, const VSFrame* src, VSFrame* dst, int width, int height,
                   const VSAPI* vsapi) {
  Frame planes{};
  for (int p = 0; p < 3; ++p) {
    planes.src[p] = vsapi->getReadPtr(src, p);
    planes.srcPitch[p] = vsapi->getStride(src, p);
    planes.dst[p] = vsapi->getWritePtr(dst, p);
    planes.dstPitch[p] = vsapi->getStride(dst, p);
  }
  planes.width = width;
  planes.height = height;
  transform.ProcessPlanar(planes);
}

const VSFrame* TINCT_VS_CC GetFrame(int n, int activationReason, void* instanceData, void**,
                                    VSFrameContext* frameCtx, VSCore* core, const VSAPI* vsapi) {
  const Instance& inst = *static_cast<const Instance*>(instanceData);
  if (activationReason == arInitial) {
    vsapi->requestFrameFilter(n, inst.node, frameCtx);
    return nullptr;
  }
  if (activationReason != arAllFramesReady) return nullptr;

  const VSFrame* src = vsapi->getFrameFilter(n, inst.node, frameCtx);
  const VSVideoFormat* fmt = vsapi->getVideoFrameFormat(src);
  const int width = vsapi->getFrameWidth(src, 0);
  const int height = vsapi->getFrameHeight(src, 0);
  char message[160];
  if (!SameFormat(*fmt, inst.format)) {
    std::snprintf(message, sizeof message, "%s: frame %d is not %s", inst.function->name, n,
                  inst.formatName);
    vsapi->setFilterError(message, frameCtx);
    vsapi->freeFrame(src);
    return nullptr;
  }
  // newVideoFrame copies every property of src, _Alpha included (a shared reference).
  VSFrame* dst = vsapi->newVideoFrame(fmt, width, height, src, core);
  const bool done = dst != nullptr;
  if (done && inst.transform)
    ProcessPlanes<PlanarFrameView>(*inst.transform, src, dst, width, height, vsapi);
  else if (done)
    ProcessPlanes<deep::PlanarFrame>(*inst.deepTransform, src, dst, width, height, vsapi);
  vsapi->freeFrame(src);
  if (!done) {
    vsapi->freeFrame(dst);
    std::snprintf(message, sizeof message, "%s: not enough memory for frame %d",
                  inst.function->name, n);
    vsapi->setFilterError(message, frameCtx);
    return nullptr;
  }
  return dst;
}

void TINCT_VS_CC Free(void* instanceData, VSCore*, const VSAPI* vsapi) {
  Instance* inst = static_cast<Instance*>(instanceData);
  vsapi->freeNode(inst->node);
  delete inst;
}

}  // namespace

// The frame-server order: the format first, then the keyword, then the memory.
void TINCT_VS_CC CreateVsFilter(const VSMap* in, VSMap* out, void* function, VSCore* core,
                                const VSAPI* vsapi) {
  const ScriptFunction& f = *static_cast<const ScriptFunction*>(function);
  int err = peSuccess;
  VSNode* node = vsapi->mapGetNode(in, "clip", 0, &err);
  if (!node) {
    SetError(out, vsapi, f, f.noClip);
    return;
  }
  const VSVideoInfo vi = *vsapi->getVideoInfo(node);
  char text[1024];
  if (const char* problem = FormatProblem(vi, node, f, vsapi, text)) {
    vsapi->freeNode(node);
    SetError(out, vsapi, f, problem);
    return;
  }
  Resolution r;
  if (!ResolveArguments(f, VsArguments(in, vsapi), r)) {
    vsapi->freeNode(node);
    SetError(out, vsapi, f, r.message);
    return;
  }
  // The transform is built here, once: getFrame only reads it, from any number of threads.
  std::unique_ptr<Instance> inst(new (std::nothrow) Instance{node, &f, vi.format, "", {}, {}});
  if (inst) {
    vsapi->getVideoFormatName(&vi.format, inst->formatName);
    if (vi.format.sampleType == stInteger && vi.format.bitsPerSample == 8)
      inst->transform = MakeTransform(r.model, r.params, std::nullopt, std::nothrow);
    else
      inst->deepTransform = deep::MakeDeepTransform(r.model, r.params, DeepFormatOf(vi.format),
                                                    std::nullopt, std::nothrow);
  }
  if (!inst || (!inst->transform && !inst->deepTransform)) {
    vsapi->freeNode(node);
    SetError(out, vsapi, f, f.noMemory);
    return;
  }
  const VSFilterDependency dep{node, rpStrictSpatial};
  VSNode* filter =
      vsapi->createVideoFilter2(f.name, &vi, GetFrame, Free, fmParallel, &dep, 1, inst.get(), core);
  if (!filter) {  // the host has set no error in out, and will not call Free
    vsapi->freeNode(node);
    SetError(out, vsapi, f, "the host refused to create the filter");
    return;
  }
  inst.release();  // Free owns it now
  vsapi->mapConsumeNode(out, "clip", filter, maAppend);
}

}  // namespace tinct::plugin
