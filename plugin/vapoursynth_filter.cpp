// Everything here is called by the host through C function pointers: nothing may throw, so
// messages are formatted into fixed buffers and memory is asked for without exceptions.
#include "plugin/vapoursynth_filter.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/transform.h"
#include "host/interface/ascii_case.h"
#include "plugin/messages.h"

namespace tinct::plugin {
namespace {

using namespace vs;

struct Function {
  const char* name;
  Model model;
  bool readsBrightness;  // Tinctora only: the keyword chooses value or lightness
  const char* needsRgb;
  const char* noMemory;
  const char* noClip;
};

constexpr Function kTinctora{"Tinctora",        Model::kValue,     true,
                             kTinctoraNeedsRgb, kTinctoraNoMemory, kTinctoraNoClip};
constexpr Function kTinctessa{"Tinctessa",       Model::kLightness,  false,
                              kTinctoraNeedsRgb, kTinctessaNoMemory, kTinctessaNoClip};
constexpr Function kTinctivo{"Tinctivo",        Model::kIntensity, false,
                             kTinctivoNeedsRgb, kTinctivoNoMemory, kTinctivoNoClip};

constexpr const char* kConvert = "convert it with core.resize.Point(clip, format=vs.RGB24)";

// VapourSynth's errors start with the function's name. The texts that already start with one
// of ours keep it, as the frame-server path shows them.
void SetError(VSMap* out, const VSAPI* vsapi, const Function& f, const char* text) {
  char message[512];
  bool named = false;
  for (const char* n : {"Tinctora: ", "Tinctessa: ", "Tinctivo: "})
    named = named || std::strncmp(text, n, std::strlen(n)) == 0;
  std::snprintf(message, sizeof message, "%s%s%s", named ? "" : f.name, named ? "" : ": ", text);
  vsapi->mapSetError(out, message);
}

// Null when the clip is RGB24; otherwise why not, and what to do.
const char* FormatProblem(const VSVideoInfo& vi, const Function& f, const VSAPI* vsapi,
                          char (&text)[384]) {
  const VSVideoFormat& fmt = vi.format;
  if (fmt.colorFamily == cfRGB && fmt.sampleType == stInteger && fmt.bitsPerSample == 8)
    return nullptr;
  char name[32] = "";
  if (fmt.colorFamily == cfUndefined) {
    std::snprintf(text, sizeof text, "%s; the clip's format varies from frame to frame: %s",
                  f.needsRgb, kConvert);
  } else if (!vsapi->getVideoFormatName(&fmt, name)) {
    std::snprintf(text, sizeof text, "%s; the clip's format is unknown: %s", f.needsRgb, kConvert);
  } else if (fmt.colorFamily != cfRGB) {
    std::snprintf(text, sizeof text, "%s; the clip is %s: %s", f.needsRgb, name, kConvert);
  } else {
    std::snprintf(text, sizeof text, "%s is not supported, only RGB24: %s", name, kConvert);
  }
  return text;
}

// The frame-server path reads its numbers as 32-bit floats; reading them the same way here
// gives the same tables, so a script gives the same bytes on either host. Values beyond
// float's range become infinities, as the conversion of a script literal would make them.
double AsFrameServerFloat(const VSMap* in, const char* key, double fallback, const VSAPI* vsapi) {
  int err = peSuccess;
  const double v = vsapi->mapGetFloat(in, key, 0, &err);
  if (err != peSuccess) return fallback;
  if (std::isnan(v)) return v;
  if (v > FLT_MAX) return HUGE_VAL;
  if (v < -FLT_MAX) return -HUGE_VAL;
  return static_cast<float>(v);
}

enum class Keyword { kAbsent, kValue, kLightness, kInvalid };

Keyword ReadBrightness(const VSMap* in, const VSAPI* vsapi) {
  int err = peSuccess;
  const char* data = vsapi->mapGetData(in, "brightness", 0, &err);
  if (err != peSuccess || !data) return Keyword::kAbsent;
  const int size = vsapi->mapGetDataSize(in, "brightness", 0, &err);
  // Data may hold a NUL: "value\0x" is not "value".
  if (err != peSuccess || size < 0 || std::strlen(data) != static_cast<size_t>(size))
    return Keyword::kInvalid;
  if (EqualsIgnoringAsciiCase(data, "value")) return Keyword::kValue;
  if (EqualsIgnoringAsciiCase(data, "lightness")) return Keyword::kLightness;
  return Keyword::kInvalid;
}

struct Instance {
  VSNode* node;
  std::unique_ptr<const Transform> transform;
  const Function* function;
};

// Rows per band: a band's interleaved copy stays within a core's L2 share.
constexpr size_t kBandBytes = size_t{192} * 1024;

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
  if (fmt->colorFamily != cfRGB || fmt->sampleType != stInteger || fmt->bitsPerSample != 8) {
    std::snprintf(message, sizeof message, "%s: frame %d is not RGB24", inst.function->name, n);
    vsapi->setFilterError(message, frameCtx);
    vsapi->freeFrame(src);
    return nullptr;
  }
  const size_t rowBytes = size_t{3} * static_cast<size_t>(width);
  const size_t bandRows = rowBytes == 0 || rowBytes >= kBandBytes ? 1 : kBandBytes / rowBytes;
  std::unique_ptr<uint8_t[]> band(new (std::nothrow) uint8_t[rowBytes * bandRows]);
  // newVideoFrame copies every property of src, _Alpha included (a shared reference).
  VSFrame* dst = band ? vsapi->newVideoFrame(fmt, width, height, src, core) : nullptr;
  if (!dst) {
    std::snprintf(message, sizeof message, "%s: not enough memory for frame %d",
                  inst.function->name, n);
    vsapi->setFilterError(message, frameCtx);
    vsapi->freeFrame(src);
    return nullptr;
  }

  const uint8_t* in[3];
  uint8_t* out[3];
  ptrdiff_t inStride[3], outStride[3];
  for (int p = 0; p < 3; ++p) {
    in[p] = vsapi->getReadPtr(src, p);
    inStride[p] = vsapi->getStride(src, p);
  }
  for (int p = 0; p < 3; ++p) {
    out[p] = vsapi->getWritePtr(dst, p);
    outStride[p] = vsapi->getStride(dst, p);
  }
  for (int y0 = 0; y0 < height; y0 += static_cast<int>(bandRows)) {
    const int rows =
        height - y0 < static_cast<int>(bandRows) ? height - y0 : static_cast<int>(bandRows);
    for (int y = 0; y < rows; ++y) {
      const uint8_t* r = in[0] + (y0 + y) * inStride[0];
      const uint8_t* g = in[1] + (y0 + y) * inStride[1];
      const uint8_t* b = in[2] + (y0 + y) * inStride[2];
      uint8_t* px = band.get() + y * rowBytes;
      for (int x = 0; x < width; ++x, px += 3) {
        px[0] = b[x];
        px[1] = g[x];
        px[2] = r[x];
      }
    }
    inst.transform->Process(FrameView{band.get(), static_cast<ptrdiff_t>(rowBytes),
                                      static_cast<int>(rowBytes), rows, 3});
    for (int y = 0; y < rows; ++y) {
      uint8_t* r = out[0] + (y0 + y) * outStride[0];
      uint8_t* g = out[1] + (y0 + y) * outStride[1];
      uint8_t* b = out[2] + (y0 + y) * outStride[2];
      const uint8_t* px = band.get() + y * rowBytes;
      for (int x = 0; x < width; ++x, px += 3) {
        b[x] = px[0];
        g[x] = px[1];
        r[x] = px[2];
      }
    }
  }
  vsapi->freeFrame(src);
  return dst;
}

void TINCT_VS_CC Free(void* instanceData, VSCore*, const VSAPI* vsapi) {
  Instance* inst = static_cast<Instance*>(instanceData);
  vsapi->freeNode(inst->node);
  delete inst;
}

// The frame-server order: the format first, then the keyword, then the memory.
void Create(const Function& f, const VSMap* in, VSMap* out, VSCore* core, const VSAPI* vsapi) {
  int err = peSuccess;
  VSNode* node = vsapi->mapGetNode(in, "clip", 0, &err);
  if (!node) {
    SetError(out, vsapi, f, f.noClip);
    return;
  }
  const VSVideoInfo vi = *vsapi->getVideoInfo(node);
  char text[384];
  if (const char* problem = FormatProblem(vi, f, vsapi, text)) {
    vsapi->freeNode(node);
    SetError(out, vsapi, f, problem);
    return;
  }
  Model model = f.model;
  if (f.readsBrightness) {
    switch (ReadBrightness(in, vsapi)) {
      case Keyword::kAbsent:
      case Keyword::kValue:
        break;
      case Keyword::kLightness:
        model = Model::kLightness;
        break;
      case Keyword::kInvalid:
        vsapi->freeNode(node);
        SetError(out, vsapi, f, kInvalidBrightness);
        return;
    }
  }
  Parameters params;
  params.hue = AsFrameServerFloat(in, "hue", 0.0, vsapi);
  params.sat = AsFrameServerFloat(in, "sat", 1.0, vsapi);
  params.bright = AsFrameServerFloat(in, "bright", 0.0, vsapi);
  params.cont = AsFrameServerFloat(in, "cont", 1.0, vsapi);

  if (const char* simd = UnknownSimdEnvironment()) {
    vsapi->freeNode(node);
    std::snprintf(text, sizeof text, kUnknownSimdFormat, simd);
    SetError(out, vsapi, f, text);
    return;
  }
  // The tables are built here, once: getFrame only reads them, from any number of threads.
  std::unique_ptr<Instance> inst(new (std::nothrow) Instance{
      node, MakeTransform(model, params, std::nullopt, std::nothrow), &f});
  if (!inst || !inst->transform) {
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

}  // namespace

void TINCT_VS_CC CreateVsTinctora(const VSMap* in, VSMap* out, void*, VSCore* core,
                                  const VSAPI* vsapi) {
  Create(kTinctora, in, out, core, vsapi);
}

void TINCT_VS_CC CreateVsTinctessa(const VSMap* in, VSMap* out, void*, VSCore* core,
                                   const VSAPI* vsapi) {
  Create(kTinctessa, in, out, core, vsapi);
}

void TINCT_VS_CC CreateVsTinctivo(const VSMap* in, VSMap* out, void*, VSCore* core,
                                  const VSAPI* vsapi) {
  Create(kTinctivo, in, out, core, vsapi);
}

}  // namespace tinct::plugin
