// No C++ exception may reach the host through these callbacks: nothing here throws (allocation
// is nothrow), and the callbacks are noexcept so that a fault would stop the process rather than
// unwind through the host's C frames.
#include "plugin/c_filter.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "core/deep/deep_transform.h"
#include "core/transform.h"
#include "plugin/c_formats.h"
#include "plugin/c_host_functions.h"
#include "plugin/resolve_arguments.h"
#include "plugin/script_functions.h"

namespace tinct::plugin {

namespace {

constexpr const char* kCoreTooOld =
    "%s: this AviSynth+ is too old for tinct, which needs the C interface of version 9.1 or later; "
    "please update AviSynth+";

// One transform, made at creation for the clip's format: the fixed-point one for 8-bit layouts,
// the deep one for the others.
struct CFilter {
  CLayout layout;
  std::unique_ptr<const Transform> transform;
  std::unique_ptr<const deep::DeepTransform> deep;
  const char* frameError;  // fi->error when a frame cannot be made
};

bool IsDeep(CLayout layout) {
  switch (layout) {
    case CLayout::kRgb48:
    case CLayout::kRgb64:
    case CLayout::kDeepPlanarRgb:
    case CLayout::kDeepPlanarRgba:
      return true;
    default:
      return false;
  }
}

AVS_Value ErrorValue(const char* text) {
  AVS_Value v{};
  v.type = 'e';
  v.d.string = text;
  return v;
}

// Element i of the argument array, or null past its end (Tinctessa has no position 5).
const AVS_Value* Arg(const AVS_Value& args, int i) {
  if (args.type == 'a') return i < args.array_size ? &args.d.array[i] : nullptr;
  return i == 0 ? &args : nullptr;
}

// Integers and floats alike; a double is taken at a float's precision, as the class interface
// delivers script floats, so both interfaces give the same frames for the same script.
double Number(const AVS_Value* v, double absent) {
  if (!v) return absent;
  switch (v->type) {
    case 'i':
      return v->d.integer;
    case 'l':
      return static_cast<double>(v->d.longlong);
    case 'f':
      return v->d.floating_pt;
    case 'd':
      return static_cast<float>(v->d.double_pt);
    default:
      return absent;
  }
}

bool IsNumber(const AVS_Value* v) {
  return v && (v->type == 'i' || v->type == 'l' || v->type == 'f' || v->type == 'd');
}

const char* String(const AVS_Value* v, const char* absent) {
  return v && v->type == 's' ? v->d.string : absent;
}

// The arguments by position.
class CArguments final : public ArgumentAccess {
 public:
  explicit CArguments(const AVS_Value& args) : args(args) {}
  bool Number(int position, const Parameter& p, double& value) const noexcept override {
    const AVS_Value* v = Arg(args, position);
    if (!IsNumber(v)) return false;
    value = tinct::plugin::Number(v, p.fallback);
    return true;
  }
  Text String(int position, const Parameter&) const noexcept override {
    const char* text = tinct::plugin::String(Arg(args, position), nullptr);
    return {text != nullptr, text};
  }

 private:
  const AVS_Value& args;
};

// text (a local buffer) copied into the host's keeping, or the static fallback if it cannot be.
const char* Saved(AVS_ScriptEnvironment* env, const char* text, const char* fallback) {
  const char* saved = Host().avs_save_string(env, text, -1);
  return saved ? saved : fallback;
}

void CopyRows(uint8_t* dst, int dstPitch, const uint8_t* src, int srcPitch, int rowSize,
              int height) {
  for (int y = 0; y < height; ++y) {
    std::memcpy(dst + ptrdiff_t{y} * dstPitch, src + ptrdiff_t{y} * srcPitch, rowSize);
  }
}

// Packed: read the source frame, write the new one, in one pass (alpha copied with the pixels).
void AdjustPacked(const Transform& transform, const AVS_VideoFrame* src, AVS_VideoFrame* dst,
                  uint8_t* out, int step) {
  const HostFunctions& h = Host();
  const int rowSize = h.avs_get_row_size_p(dst, avs_c::kPlaneDefault);
  const int height = h.avs_get_height_p(dst, avs_c::kPlaneDefault);
  const int pitch = h.avs_get_pitch_p(dst, avs_c::kPlaneDefault);
  transform.Process(FrameView{out, pitch, rowSize, height, step, ChannelOrder::kBgr,
                              h.avs_get_read_ptr_p(src, avs_c::kPlaneDefault),
                              h.avs_get_pitch_p(src, avs_c::kPlaneDefault)});
}

// One plane of the source and of the new frame: each plane has a pitch of its own (the C
// interface gives one per plane, and a source's rows may run bottom-up, its pitch negative).
struct PlanePair {
  const uint8_t* in;
  ptrdiff_t inPitch;
  uint8_t* out;
  ptrdiff_t outPitch;
};

PlanePair PlanesOf(const AVS_VideoFrame* src, AVS_VideoFrame* dst, int plane, uint8_t* out) {
  const HostFunctions& h = Host();
  return {h.avs_get_read_ptr_p(src, plane), h.avs_get_pitch_p(src, plane), out,
          h.avs_get_pitch_p(dst, plane)};
}

// The alpha plane, copied as it was (at any depth).
void CopyAlpha(const AVS_VideoFrame* src, AVS_VideoFrame* dst) {
  const HostFunctions& h = Host();
  CopyRows(h.avs_get_write_ptr_p(dst, avs_c::kPlaneA), h.avs_get_pitch_p(dst, avs_c::kPlaneA),
           h.avs_get_read_ptr_p(src, avs_c::kPlaneA), h.avs_get_pitch_p(src, avs_c::kPlaneA),
           h.avs_get_row_size_p(dst, avs_c::kPlaneA), h.avs_get_height_p(dst, avs_c::kPlaneA));
}

// Planar, at any depth: the three planes go to the core as they lie, each with its own pitch
// (no packed row in between); the alpha plane is copied. `Frame` is the core's planar view
// (PlanarFrameView at 8 bits, deep::PlanarFrame deeper), `bytes` the size of a sample.
template <class Frame, class Core>
void AdjustPlanar(const Core& transform, const AVS_VideoFrame* src, AVS_VideoFrame* dst,
                  uint8_t* outG, bool alpha, int bytes) {
  const HostFunctions& h = Host();
  // Red, green, blue: the core's order.
  const PlanePair planes[3] = {
      PlanesOf(src, dst, avs_c::kPlaneR, h.avs_get_write_ptr_p(dst, avs_c::kPlaneR)),
      PlanesOf(src, dst, avs_c::kPlaneG, outG),
      PlanesOf(src, dst, avs_c::kPlaneB, h.avs_get_write_ptr_p(dst, avs_c::kPlaneB))};
  Frame frame{};
  for (int c = 0; c < 3; ++c) {
    frame.src[c] = planes[c].in;
    frame.srcPitch[c] = planes[c].inPitch;
    frame.dst[c] = planes[c].out;
    frame.dstPitch[c] = planes[c].outPitch;
  }
  frame.width = h.avs_get_row_size_p(dst, avs_c::kPlaneG) / bytes;
  frame.height = h.avs_get_height_p(dst, avs_c::kPlaneG);
  transform.ProcessPlanar(frame);
  if (alpha) CopyAlpha(src, dst);
}

// RGB48 and RGB64: 16-bit blue, green, red (and alpha, which the core copies) in one pass from
// the source frame to the new one.
void AdjustDeepPacked(const deep::DeepTransform& transform, const AVS_VideoFrame* src,
                      AVS_VideoFrame* dst, uint8_t* out, int step) {
  const HostFunctions& h = Host();
  const int rowSize = h.avs_get_row_size_p(dst, avs_c::kPlaneDefault);
  transform.ProcessPacked(deep::PackedFrame{
      reinterpret_cast<const uint16_t*>(h.avs_get_read_ptr_p(src, avs_c::kPlaneDefault)),
      h.avs_get_pitch_p(src, avs_c::kPlaneDefault), reinterpret_cast<uint16_t*>(out),
      h.avs_get_pitch_p(dst, avs_c::kPlaneDefault), rowSize / (2 * step),
      h.avs_get_height_p(dst, avs_c::kPlaneDefault), step});
}

// Reads only fi (shared by every thread under MT_NICE_FILTER) and the immutable instance.
AVS_VideoFrame* GetFrame(AVS_FilterInfo* fi, int n) noexcept {
  const HostFunctions& h = Host();
  const CFilter& filter = *static_cast<const CFilter*>(fi->user_data);
  AVS_VideoFrame* src = h.avs_get_frame(fi->child, n);
  if (!src) return nullptr;  // the host raises the source's own error
  // A new frame that carries the source frame's properties.
  AVS_VideoFrame* dst = h.avs_new_video_frame_p(fi->env, &fi->vi, src);
  // The first plane's write pointer first: the host checks writability there.
  uint8_t* first = dst ? h.avs_get_write_ptr_p(dst, avs_c::kPlaneDefault) : nullptr;
  if (!first) {
    if (dst) h.avs_release_video_frame(dst);
    h.avs_release_video_frame(src);
    fi->error = filter.frameError;
    return nullptr;
  }
  switch (filter.layout) {
    case CLayout::kRgb24:
      AdjustPacked(*filter.transform, src, dst, first, 3);
      break;
    case CLayout::kRgb32:
      AdjustPacked(*filter.transform, src, dst, first, 4);
      break;
    case CLayout::kPlanarRgb:
      AdjustPlanar<PlanarFrameView>(*filter.transform, src, dst, first, false, 1);
      break;
    case CLayout::kPlanarRgba:
      AdjustPlanar<PlanarFrameView>(*filter.transform, src, dst, first, true, 1);
      break;
    case CLayout::kRgb48:
      AdjustDeepPacked(*filter.deep, src, dst, first, 3);
      break;
    case CLayout::kRgb64:
      AdjustDeepPacked(*filter.deep, src, dst, first, 4);
      break;
    case CLayout::kDeepPlanarRgb:
      AdjustPlanar<deep::PlanarFrame>(*filter.deep, src, dst, first, false,
                                      deep::BytesPerSample(filter.deep->Format()));
      break;
    case CLayout::kDeepPlanarRgba:
      AdjustPlanar<deep::PlanarFrame>(*filter.deep, src, dst, first, true,
                                      deep::BytesPerSample(filter.deep->Format()));
      break;
    case CLayout::kUnsupported:
      break;  // refused at creation
  }
  h.avs_release_video_frame(src);
  return dst;
}

// Stateless per pixel: one instance serves every thread.
int SetCacheHints(AVS_FilterInfo*, int hints, int) noexcept {
  return hints == avs_c::kCacheGetMtMode ? avs_c::kMtNiceFilter : 0;
}

void FreeFilter(AVS_FilterInfo* fi) noexcept {
  delete static_cast<CFilter*>(fi->user_data);
  fi->user_data = nullptr;
}

// Releases the filter made so far (its source count goes back) and reports text.
AVS_Value Refuse(AVS_Clip* clip, const char* text) {
  Host().avs_release_clip(clip);
  return ErrorValue(text);
}

}  // namespace

AVS_Value CreateCFilter(AVS_ScriptEnvironment* env, AVS_Value args, void* function) {
  const ScriptFunction& f = *static_cast<const ScriptFunction*>(function);
  const HostFunctions& h = Host();
  const AVS_Value* source = Arg(args, 0);
  if (!source || source->type != 'c') return ErrorValue(f.noClip);
  AVS_FilterInfo* fi = nullptr;
  AVS_Clip* clip = h.avs_new_c_filter(env, &fi, *source, 1);
  if (!clip || !fi) return ErrorValue(f.noMemory);

  // The format first, then the keyword: a non-RGB clip with a bad keyword reports the format.
  // A clip without video has no format to convert (its pixel_type may be anything, even RGB).
  if (fi->vi.width == 0) {
    return Refuse(clip, f.noVideo);
  }
  const CLayout layout = LayoutOf(fi->vi.pixel_type);
  if (layout == CLayout::kUnsupported) {
    char text[256];
    DescribeRefusedFormat(f.formatName, fi->vi.pixel_type, text, sizeof text);
    return Refuse(clip, Saved(env, text, f.needsRgb));
  }
  Resolution r;
  if (!ResolveArguments(f, CArguments(args), r)) {
    // The keyword's message is a constant; TINCT_SIMD's is formatted here and saved by the host.
    return Refuse(clip, r.message == r.text ? Saved(env, r.text, f.noMemory) : r.message);
  }
  // Tables (up to 1026 KiB) or the deep core's constants are made here, once; frames only read
  // them.
  CFilter* filter = nullptr;
  if (IsDeep(layout)) {
    std::unique_ptr<const deep::DeepTransform> transform = deep::MakeDeepTransform(
        r.model, r.params, DeepSampleOf(fi->vi.pixel_type), std::nullopt, std::nothrow);
    if (transform)
      filter = new (std::nothrow) CFilter{layout, nullptr, std::move(transform), f.noFrame};
  } else {
    std::unique_ptr<const Transform> transform =
        MakeTransform(r.model, r.params, std::nullopt, std::nothrow);
    if (transform)
      filter = new (std::nothrow) CFilter{layout, std::move(transform), nullptr, f.noFrame};
  }
  if (!filter) return Refuse(clip, f.noMemory);
  fi->user_data = filter;
  fi->get_frame = GetFrame;
  fi->set_cache_hints = SetCacheHints;
  fi->free_filter = FreeFilter;

  AVS_Value result{};
  h.avs_set_to_clip(&result, clip);
  h.avs_release_clip(clip);
  return result;
}

AVS_Value RefuseOnOldCore(AVS_ScriptEnvironment* env, AVS_Value, void* function) {
  const ScriptFunction& f = *static_cast<const ScriptFunction*>(function);
  char text[256];
  std::snprintf(text, sizeof text, kCoreTooOld, f.name);
  return ErrorValue(Saved(env, text, "tinct: this AviSynth+ is too old; please update it"));
}

}  // namespace tinct::plugin
