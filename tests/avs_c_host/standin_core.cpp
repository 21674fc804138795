// The stand-in core. Strict where a plugin's mistake would otherwise pass unseen: every plane is
// a heap block of its own with padding and guard bytes that must survive, planes can have pitches
// of their own and rows bottom-up, write pointers of shared frames are null, every clip and frame
// is counted so a leak or a double release shows, and registrations are checked against the
// parameter-string grammar.
#define TINCT_STANDIN_BUILD
#include "tests/avs_c_host/standin_core.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// Plays the host in memory: it keeps registered functions, calls them with argument arrays, and
// hands out reference-counted clips and frames. A plugin is loaded into an environment and
// registers through avs_add_function; standin_invoke then finds the function, and avs_get_frame
// draws a source frame or asks the filter's callback. Clips and frames start with one reference,
// owned by whoever asked for them, and are deleted when the last is released. These counters are
// shared by all environments in the process, so tests see leaks even after an environment is gone.
std::atomic<int> liveClips{0};
std::atomic<int> liveFrames{0};
std::atomic<int> freeFilterCalls{0};
std::atomic<int> guardFaults{0};
// How many of the coming avs_new_video_frame_p calls return null.
std::atomic<int> newFramesToFail{0};

// Fills the whole storage, pixels included, before anything is drawn. A stray write of this same
// value would go unnoticed.
constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardBytes = 64;

struct Registration {
  std::string name, params;
  AVS_ApplyFunc apply;
  void* userData;
};

// "c[hue]f": type letters c i f b s . n a, each optionally followed by * or +, each optionally
// preceded by a [name].
bool ValidParams(const char* p) {
  while (*p) {
    if (*p == '[') {
      const char* end = std::strchr(p, ']');
      if (!end || end == p + 1) return false;
      p = end + 1;
    }
    // The end of the string is tested first because strchr also finds the terminating zero:
    // "c[hue]" would otherwise pass, and the next step would run beyond the string.
    if (!*p || !std::strchr("cifbs.na", *p)) return false;
    ++p;
    if (*p == '*' || *p == '+') ++p;
  }
  return true;
}

}  // namespace

struct AVS_ScriptEnvironment {
  int interfaceVersion;
  int bugfix;
  std::mutex mutex;
  std::vector<Registration> functions;
  std::deque<std::string> saved;
  std::vector<std::string> descriptions;
  StandinLayout layouts[2] = {};  // source frames, new frames
};

namespace {

// The planes of a format, as the host lays them out.
struct Geometry {
  int planes = 0;    // 1 (packed, luma only), 3 or 4
  bool rgb = false;  // planes G, B, R, A; else Y, U, V, A
  int bits = 8;      // per sample; 32: float
  int rowSize[4] = {};
  int height[4] = {};
};

// Codes no format uses count as 8 bits here, as a frame of an unknown type is laid out.
int SampleBits(int pixelType) {
  const int bits = avs_c::SampleBitsOf(pixelType);
  return bits ? bits : 8;
}

int SubsamplingShift(int code) { return code == 3 ? 0 : code == 0 ? 1 : 2; }

Geometry GeometryOf(const AVS_VideoInfo& vi) {
  const int pt = vi.pixel_type;
  Geometry g;
  g.bits = SampleBits(pt);
  const int sample = g.bits == 8 ? 1 : g.bits == 32 ? 4 : 2;
  g.rgb = (pt & avs_c::kRgbFamily) != 0;
  for (int i = 0; i < 4; ++i) {
    g.rowSize[i] = vi.width * sample;
    g.height[i] = vi.height;
  }
  if ((pt & avs_c::kPlanar) == 0) {  // packed: BGR[A] at any depth, or YUY2
    g.planes = 1;
    g.rowSize[0] = vi.width * (g.rgb ? ((pt & 2) ? 4 : 3) * sample : 2);
  } else if (g.rgb) {
    g.planes = (pt & 2) ? 4 : 3;
  } else if ((pt & avs_c::kY) == avs_c::kY) {
    g.planes = 1;
  } else {
    g.planes = (pt & avs_c::kYuvaFamily) ? 4 : 3;
    const int sw = SubsamplingShift(pt & avs_c::kSubWidthMask);
    const int sh = SubsamplingShift((pt & avs_c::kSubHeightMask) >> 8);
    for (int i = 1; i < 3; ++i) {
      g.rowSize[i] = (vi.width >> sw) * sample;
      g.height[i] = vi.height >> sh;
    }
  }
  return g;
}

}  // namespace

struct AVS_VideoFrame {
  // A heap block of its own: guard bytes, the rows (top-down or bottom-up), guard bytes.
  struct Plane {
    std::vector<uint8_t> block;
    size_t first = 0;  // the first row's offset in block
    ptrdiff_t pitch = 0;
    int rowSize = 0, height = 0;
  };
  std::atomic<int> refs{1};
  int pixelType = 0;
  int planeCount = 0;
  bool rgb = false;
  Plane planes[4];
  std::vector<std::pair<std::string, int64_t>> props;

  // Plane id to index: packed frames have one plane for any id; planar RGB answers G, B, R, A
  // (G also to 0 and Y), planar YUV Y, U, V, A (Y also to 0); other ids have no plane.
  int Index(int plane) const {
    if (planeCount == 1 && (pixelType & avs_c::kPlanar) == 0) return 0;
    int i = -1;
    if (plane == avs_c::kPlaneDefault || plane == avs_c::kPlaneY ||
        (rgb && plane == avs_c::kPlaneG))
      i = 0;
    else if (plane == (rgb ? avs_c::kPlaneB : avs_c::kPlaneU))
      i = 1;
    else if (plane == (rgb ? avs_c::kPlaneR : avs_c::kPlaneV))
      i = 2;
    else if (plane == avs_c::kPlaneA)
      i = 3;
    return i < planeCount ? i : -1;
  }
  uint8_t* Row(int i, int y) {
    return planes[i].block.data() + planes[i].first + ptrdiff_t{y} * planes[i].pitch;
  }
};

// Either a source, which uses vi, fill and fillData, or a filter, which uses fi; isFilter decides
// which. The error text is guarded by its own mutex.
struct AVS_Clip {
  std::atomic<int> refs{1};
  AVS_ScriptEnvironment* env = nullptr;
  AVS_VideoInfo vi{};
  bool isFilter = false;
  AVS_FilterInfo fi{};
  StandinFill fill = nullptr;
  void* fillData = nullptr;
  std::mutex errorMutex;
  std::string error;
};

namespace {

AVS_VideoFrame* NewFrame(const AVS_VideoInfo& vi, const StandinLayout& layout) {
  auto* f = new AVS_VideoFrame;
  const Geometry g = GeometryOf(vi);
  f->pixelType = vi.pixel_type;
  f->planeCount = g.planes;
  f->rgb = g.rgb;
  for (int i = 0; i < g.planes; ++i) {
    AVS_VideoFrame::Plane& p = f->planes[i];
    p.rowSize = g.rowSize[i];
    p.height = g.height[i];
    // Padding past every row, as the host's alignment gives, and what the layout adds.
    const size_t pitch = size_t((p.rowSize + 31) / 32 * 32 + 32 + layout.extraPitch[i]);
    const size_t rows = pitch * size_t(std::max(p.height, 0));
    p.block.assign(kGuardBytes + rows + kGuardBytes, kGuard);
    p.first = kGuardBytes + (layout.bottomUp && p.height > 0 ? rows - pitch : 0);
    p.pitch = layout.bottomUp ? -ptrdiff_t(pitch) : ptrdiff_t(pitch);
  }
  ++liveFrames;
  return f;
}

bool GuardsIntact(const AVS_VideoFrame& f) {
  for (int i = 0; i < f.planeCount; ++i) {
    const AVS_VideoFrame::Plane& p = f.planes[i];
    const size_t pitch = size_t(p.pitch < 0 ? -p.pitch : p.pitch);
    const size_t rowsEnd = kGuardBytes + pitch * size_t(std::max(p.height, 0));
    const uint8_t* s = p.block.data();
    for (size_t k = 0; k < kGuardBytes; ++k)
      if (s[k] != kGuard) return false;
    for (size_t row = kGuardBytes; row < rowsEnd; row += pitch)
      for (size_t x = size_t(p.rowSize); x < pitch; ++x)
        if (s[row + x] != kGuard) return false;
    for (size_t k = rowsEnd; k < p.block.size(); ++k)
      if (s[k] != kGuard) return false;
  }
  return true;
}

// Gives null for a null frame or a plane it lacks, which the accessors below turn into a null
// pointer or a size of 0.
const AVS_VideoFrame::Plane* PlaneOf(const AVS_VideoFrame* f, int plane) {
  const int i = f ? f->Index(plane) : -1;
  return i < 0 ? nullptr : &f->planes[i];
}

// The stand-in's own conversions, just enough to run the remedies a plugin's message names: the
// output format is the one AviSynth+ gives; the pixel values are simple.
enum class ConversionKind { kTo8Bits, kToRgb32, kToPlanarRgb };

struct Conversion {
  ConversionKind kind;
  int fromType;
  Geometry from;
};

AVS_Value ErrorValue(const char* text) {
  AVS_Value v{};
  v.type = 'e';
  v.d.string = text;
  return v;
}

// Sample x of a row at `bits`, as an 8-bit level (float: 0.0-1.0 to 0-255).
int Level(const uint8_t* row, int x, int bits) {
  if (bits == 8) return row[x];
  if (bits == 32) {
    float v;
    std::memcpy(&v, row + 4 * ptrdiff_t{x}, 4);
    if (!(v > 0.0f)) return 0;
    return v >= 1.0f ? 255 : int(v * 255.0f + 0.5f);
  }
  uint16_t v;
  std::memcpy(&v, row + 2 * ptrdiff_t{x}, 2);
  return std::min(v >> (bits - 8), 255);
}

AVS_VideoFrame* ConvertFrame(AVS_FilterInfo* fi, int n) {
  const Conversion& c = *static_cast<const Conversion*>(fi->user_data);
  AVS_VideoFrame* src = avs_get_frame(fi->child, n);
  if (!src) return nullptr;
  AVS_VideoFrame* dst = avs_new_video_frame_p(fi->env, &fi->vi, src);
  if (!dst || !avs_get_write_ptr_p(dst, avs_c::kPlaneDefault)) {
    avs_release_video_frame(dst);
    avs_release_video_frame(src);
    fi->error = "stand-in conversion: no new frame";
    return nullptr;
  }
  const Geometry& g = c.from;
  if (c.kind == ConversionKind::kTo8Bits) {
    // Every sample of every plane, the layout kept.
    for (int i = 0; i < src->planeCount; ++i)
      for (int y = 0; y < src->planes[i].height; ++y)
        for (int x = 0; x < dst->planes[i].rowSize; ++x)
          dst->Row(i, y)[x] = uint8_t(Level(src->Row(i, y), x, g.bits));
  } else if (c.kind == ConversionKind::kToPlanarRgb) {
    // Planar YUV to planar RGB at the same depth with no colour matrix: blue, green and red take
    // Y, U and V sample for sample (chroma repeated over its subsampling; luma alone: Y each),
    // alpha the alpha plane's.
    const int size = g.bits == 8 ? 1 : g.bits == 32 ? 4 : 2;
    const int sw = SubsamplingShift(c.fromType & avs_c::kSubWidthMask);
    const int sh = SubsamplingShift((c.fromType & avs_c::kSubHeightMask) >> 8);
    const int from[4] = {g.planes >= 3 ? 1 : 0, 0, g.planes >= 3 ? 2 : 0, 3};  // for G, B, R, A
    for (int i = 0; i < dst->planeCount; ++i) {
      const bool chroma = from[i] == 1 || from[i] == 2;
      for (int y = 0; y < fi->vi.height; ++y) {
        const uint8_t* in = src->Row(from[i], chroma ? y >> sh : y);
        uint8_t* out = dst->Row(i, y);
        for (int x = 0; x < fi->vi.width; ++x)
          std::memcpy(out + ptrdiff_t{x} * size, in + ptrdiff_t{chroma ? x >> sw : x} * size,
                      size_t(size));
      }
    }
  } else {
    // 8-bit YUV to RGB32 with no colour matrix: blue, green and red take Y, U and V as they are
    // (luma alone: Y each), alpha the alpha plane's or 255.
    const bool yuy2 = (c.fromType & avs_c::kPlanar) == 0;
    const int sw = SubsamplingShift(c.fromType & avs_c::kSubWidthMask);
    const int sh = SubsamplingShift((c.fromType & avs_c::kSubHeightMask) >> 8);
    for (int y = 0; y < fi->vi.height; ++y) {
      uint8_t* out = dst->Row(0, y);
      const uint8_t* luma = src->Row(0, y);
      for (int x = 0; x < fi->vi.width; ++x) {
        int yv = luma[x], u = yv, v = yv, a = 255;
        if (yuy2) {
          yv = luma[2 * x];
          u = luma[4 * (x / 2) + 1];
          v = luma[4 * (x / 2) + 3];
        } else if (g.planes >= 3) {
          u = src->Row(1, y >> sh)[x >> sw];
          v = src->Row(2, y >> sh)[x >> sw];
        }
        if (g.planes == 4) a = src->Row(3, y)[x];
        out[4 * x] = uint8_t(yv);
        out[4 * x + 1] = uint8_t(u);
        out[4 * x + 2] = uint8_t(v);
        out[4 * x + 3] = uint8_t(a);
      }
    }
  }
  avs_release_video_frame(src);
  return dst;
}

AVS_Value NewConversion(AVS_ScriptEnvironment* env, AVS_Value child, ConversionKind kind,
                        int toType) {
  AVS_FilterInfo* fi = nullptr;
  AVS_Clip* clip = avs_new_c_filter(env, &fi, child, 1);
  if (!clip) return ErrorValue("stand-in conversion: no clip");
  fi->user_data = new Conversion{kind, fi->vi.pixel_type, GeometryOf(fi->vi)};
  fi->vi.pixel_type = toType;
  fi->get_frame = ConvertFrame;
  fi->free_filter = [](AVS_FilterInfo* f) { delete static_cast<Conversion*>(f->user_data); };
  AVS_Value result{};
  avs_set_to_clip(&result, clip);
  avs_release_clip(clip);
  return result;
}

const AVS_VideoInfo* ClipInfo(const AVS_Value& args) {
  if (args.type != 'a' || args.array_size < 1 || args.d.array[0].type != 'c') return nullptr;
  const AVS_VideoInfo* vi = avs_get_video_info(static_cast<AVS_Clip*>(args.d.array[0].d.clip));
  return vi->width > 0 ? vi : nullptr;
}

// ConvertBits(8): every format to its 8-bit member (RGB48 to RGB24, RGBAPS to RGBAP,
// YUV420P10 to YV12, Y16 to Y8); an 8-bit clip is returned as it is.
AVS_Value ConvertBits(AVS_ScriptEnvironment* env, AVS_Value args, void*) {
  const AVS_VideoInfo* vi = ClipInfo(args);
  if (!vi) return ErrorValue("ConvertBits: no clip with video");
  if (args.array_size < 2 || args.d.array[1].type != 'i' || args.d.array[1].d.integer != 8)
    return ErrorValue("ConvertBits: the stand-in converts to 8 bits only");
  if (SampleBits(vi->pixel_type) == 8) {
    AVS_Value same{};
    avs_set_to_clip(&same, static_cast<AVS_Clip*>(args.d.array[0].d.clip));
    return same;
  }
  return NewConversion(env, args.d.array[0], ConversionKind::kTo8Bits,
                       vi->pixel_type & ~avs_c::kSampleBitsMask);
}

// ConvertToRGB32(): 8-bit YUV of any family (YUY2, planar, luma only, with alpha) to RGB32. Deeper
// clips are refused, the strictest reading of what a core takes.
AVS_Value ConvertToRgb32(AVS_ScriptEnvironment* env, AVS_Value args, void*) {
  const AVS_VideoInfo* vi = ClipInfo(args);
  if (!vi) return ErrorValue("ConvertToRGB32: no clip with video");
  const int pt = vi->pixel_type;
  if ((pt & (avs_c::kYuvFamily | avs_c::kYuvaFamily)) == 0 || (pt & avs_c::kRgbFamily) != 0 ||
      SampleBits(pt) != 8)
    return ErrorValue("ConvertToRGB32: the stand-in converts 8-bit YUV only");
  return NewConversion(env, args.d.array[0], ConversionKind::kToRgb32, avs_c::kBgr32);
}

// ConvertToPlanarRGB(): planar YUV of any family and depth (with alpha, luma only) to planar RGB
// of the same depth, RGBAP when the source has alpha (YUV420P10 to RGBP10, YUVA444PS to RGBAPS,
// Y16 to RGBP16). YUY2 and RGB, which AviSynth+ also takes, are refused: no remedy uses them.
AVS_Value ConvertToPlanarRgb(AVS_ScriptEnvironment* env, AVS_Value args, void*) {
  const AVS_VideoInfo* vi = ClipInfo(args);
  if (!vi) return ErrorValue("ConvertToPlanarRGB: no clip with video");
  const int pt = vi->pixel_type;
  if ((pt & avs_c::kPlanar) == 0 || (pt & (avs_c::kYuvFamily | avs_c::kYuvaFamily)) == 0 ||
      (pt & avs_c::kRgbFamily) != 0 || avs_c::SampleBitsOf(pt) == 0)
    return ErrorValue("ConvertToPlanarRGB: the stand-in converts planar YUV only");
  const bool alpha = (pt & avs_c::kYuvaFamily) != 0;
  return NewConversion(env, args.d.array[0], ConversionKind::kToPlanarRgb,
                       (alpha ? avs_c::kRgbap : avs_c::kRgbp) | (pt & avs_c::kSampleBitsMask));
}

const Registration kBuiltins[] = {
    {"ConvertBits", "c[bits]i", ConvertBits, nullptr},
    {"ConvertToRGB32", "c", ConvertToRgb32, nullptr},
    {"ConvertToPlanarRGB", "c", ConvertToPlanarRgb, nullptr},
};

}  // namespace

extern "C" {

int avs_add_function(AVS_ScriptEnvironment* env, const char* name, const char* params,
                     AVS_ApplyFunc apply, void* ud) {
  if (!name || !params || !apply || !ValidParams(params)) return -1;
  std::lock_guard<std::mutex> lock(env->mutex);
  // Name and parameter string are copied, but ud stays the plugin's pointer and must remain valid
  // for later calls.
  env->functions.push_back({name, params, apply, ud});
  return 0;
}

// Compares the interface number alone; a plugin that needs 9.1 has to read the bugfix number
// through avs_get_env_property.
int avs_check_version(AVS_ScriptEnvironment* env, int version) {
  return env->interfaceVersion >= version ? 0 : -1;
}

size_t avs_get_env_property(AVS_ScriptEnvironment* env, int property) {
  if (property == avs_c::kEnvInterfaceVersion) return size_t(env->interfaceVersion);
  if (property == avs_c::kEnvInterfaceBugfix) return size_t(env->bugfix);
  return 0;
}

char* avs_save_string(AVS_ScriptEnvironment* env, const char* s, int length) {
  std::lock_guard<std::mutex> lock(env->mutex);
  env->saved.emplace_back(s, length < 0 ? std::strlen(s) : size_t(length));
  return &env->saved.back()[0];
}

// The new clip carries one reference for the caller. With storeChild it also takes its own hold on
// the child, given back when the filter ends; without it, fi.child stays null.
AVS_Clip* avs_new_c_filter(AVS_ScriptEnvironment* env, AVS_FilterInfo** fi, AVS_Value child,
                           int storeChild) {
  if (child.type != 'c' || !child.d.clip) return nullptr;
  auto* childClip = static_cast<AVS_Clip*>(child.d.clip);
  auto* clip = new AVS_Clip;
  clip->env = env;
  clip->isFilter = true;
  clip->fi.vi = *avs_get_video_info(childClip);
  clip->fi.env = env;
  if (storeChild) {
    ++childClip->refs;
    clip->fi.child = childClip;
  }
  ++liveClips;
  *fi = &clip->fi;
  return clip;
}

void avs_set_to_clip(AVS_Value* v, AVS_Clip* clip) {
  // The value gets a reference of its own, so a filter fresh from avs_new_c_filter now counts 2
  // until its creator releases the first.
  ++clip->refs;
  *v = AVS_Value{};
  v->type = 'c';
  v->d.clip = clip;
}

void avs_release_clip(AVS_Clip* clip) {
  if (--clip->refs != 0) return;
  if (clip->isFilter) {
    // free_filter runs before the child is released, so the callback can still use the child. That
    // release may in turn end a whole chain of filters.
    if (clip->fi.free_filter) {
      ++freeFilterCalls;
      clip->fi.free_filter(&clip->fi);
    }
    if (clip->fi.child) avs_release_clip(clip->fi.child);
  }
  delete clip;
  --liveClips;
}

void avs_release_value(AVS_Value v) {
  if (v.type == 'c') avs_release_clip(static_cast<AVS_Clip*>(v.d.clip));
}

const AVS_VideoInfo* avs_get_video_info(AVS_Clip* clip) {
  return clip->isFilter ? &clip->fi.vi : &clip->vi;
}

const char* avs_clip_get_error(AVS_Clip* clip) {
  std::lock_guard<std::mutex> lock(clip->errorMutex);
  // The pointer leads into the clip's own string and holds until the next failed request or the
  // end of the clip.
  return clip->error.empty() ? nullptr : clip->error.c_str();
}

AVS_VideoFrame* avs_get_frame(AVS_Clip* clip, int n) {
  const AVS_VideoInfo& vi = *avs_get_video_info(clip);
  if (n < 0) n = 0;
  if (n >= vi.num_frames) n = vi.num_frames - 1;
  if (!clip->isFilter) {
    AVS_VideoFrame* f = NewFrame(vi, clip->env->layouts[kStandinSourceFrames]);
    clip->fill(clip->fillData, n, f);
    f->props = {{"_Matrix", 0}, {"standin_frame", n}};
    return f;
  }
  AVS_FilterInfo& fi = clip->fi;
  AVS_VideoFrame* f = fi.get_frame ? fi.get_frame(&fi, n) : avs_get_frame(fi.child, n);
  if (!f) {
    std::lock_guard<std::mutex> lock(clip->errorMutex);
    clip->error = fi.error ? fi.error : "get_frame returned no frame and no error";
  }
  return f;
}

void avs_release_video_frame(AVS_VideoFrame* f) {
  if (!f || --f->refs != 0) return;
  // Guards are checked at the last release only, so a damaged frame counts once, and one never
  // released shows up in liveFrames instead.
  if (!GuardsIntact(*f)) ++guardFaults;
  delete f;
  --liveFrames;
}

AVS_VideoFrame* avs_new_video_frame_p(AVS_ScriptEnvironment* env, const AVS_VideoInfo* vi,
                                      const AVS_VideoFrame* propSrc) {
  if (newFramesToFail > 0 && newFramesToFail-- > 0) return nullptr;
  AVS_VideoFrame* f = NewFrame(*vi, env->layouts[kStandinNewFrames]);
  if (propSrc) f->props = propSrc->props;
  return f;
}

const uint8_t* avs_get_read_ptr_p(const AVS_VideoFrame* f, int plane) {
  const AVS_VideoFrame::Plane* p = PlaneOf(f, plane);
  return p ? p->block.data() + p->first : nullptr;
}

// As the host does: writability is checked on the first plane only.
uint8_t* avs_get_write_ptr_p(const AVS_VideoFrame* f, int plane) {
  const AVS_VideoFrame::Plane* p = PlaneOf(f, plane);
  if (!p) return nullptr;
  if (f->Index(plane) == 0 && f->refs != 1) return nullptr;
  return const_cast<uint8_t*>(p->block.data()) + p->first;
}

int avs_get_pitch_p(const AVS_VideoFrame* f, int plane) {
  const AVS_VideoFrame::Plane* p = PlaneOf(f, plane);
  return p ? int(p->pitch) : 0;
}

int avs_get_row_size_p(const AVS_VideoFrame* f, int plane) {
  const AVS_VideoFrame::Plane* p = PlaneOf(f, plane);
  return p ? p->rowSize : 0;
}

int avs_get_height_p(const AVS_VideoFrame* f, int plane) {
  const AVS_VideoFrame::Plane* p = PlaneOf(f, plane);
  return p ? p->height : 0;
}

AVS_ScriptEnvironment* standin_new_env(int interfaceVersion, int bugfix) {
  auto* env = new AVS_ScriptEnvironment;
  env->interfaceVersion = interfaceVersion;
  env->bugfix = bugfix;
  return env;
}

// Ends the saved strings and registrations, but not clips or frames, which have their own counts.
void standin_delete_env(AVS_ScriptEnvironment* env) { delete env; }

const char* standin_load_plugin(AVS_ScriptEnvironment* env, const char* path, const char** error) {
  typedef const char* (*Init)(AVS_ScriptEnvironment*);
  *error = nullptr;
#ifdef _WIN32
  HMODULE module = LoadLibraryA(path);
  if (!module) {
    *error = "LoadLibraryA failed";
    return nullptr;
  }
  auto init = reinterpret_cast<Init>(
      reinterpret_cast<void*>(GetProcAddress(module, "avisynth_c_plugin_init2")));
  if (!init)
    init = reinterpret_cast<Init>(
        reinterpret_cast<void*>(GetProcAddress(module, "avisynth_c_plugin_init")));
#else
  void* module = dlopen(path, RTLD_LAZY | RTLD_LOCAL);
  // The text from dlerror may be replaced by a later call, so a copy is kept in the environment.
  if (!module) {
    *error = avs_save_string(env, dlerror(), -1);
    return nullptr;
  }
  auto init = reinterpret_cast<Init>(dlsym(module, "avisynth_c_plugin_init2"));
  if (!init) init = reinterpret_cast<Init>(dlsym(module, "avisynth_c_plugin_init"));
#endif
  // The module stays loaded, as in the core.
  if (!init) {
    *error = "no C plugin entry point";
    return nullptr;
  }
  // Kept, as the core keeps the description: the call is then no tail call, so the plugin sees
  // the core as its caller, as it does in the host.
  const char* description = init(env);
  // Locked only after init has returned, since init registers through avs_add_function, which
  // takes the same mutex and would otherwise wait forever.
  std::lock_guard<std::mutex> lock(env->mutex);
  env->descriptions.emplace_back(description ? description : "");
  return description;
}

bool standin_registration(AVS_ScriptEnvironment* env, int index, const char** name,
                          const char** params, AVS_ApplyFunc* apply, void** userData) {
  std::lock_guard<std::mutex> lock(env->mutex);
  if (index < 0 || size_t(index) >= env->functions.size()) return false;
  // The pointers handed out lead into the list and may go stale when another function is
  // registered.
  const Registration& r = env->functions[size_t(index)];
  *name = r.name.c_str();
  *params = r.params.c_str();
  *apply = r.apply;
  *userData = r.userData;
  return true;
}

const char* standin_function_params(AVS_ScriptEnvironment* env, const char* name) {
  {
    std::lock_guard<std::mutex> lock(env->mutex);
    for (const Registration& r : env->functions)
      if (r.name == name) return r.params.c_str();
  }
  for (const Registration& r : kBuiltins)
    if (r.name == name) return r.params.c_str();
  return nullptr;
}

AVS_Value standin_invoke(AVS_ScriptEnvironment* env, const char* name, const AVS_Value* args,
                         int count) {
  AVS_ApplyFunc apply = nullptr;
  void* ud = nullptr;
  {
    std::lock_guard<std::mutex> lock(env->mutex);
    for (const Registration& r : env->functions) {
      if (r.name == name) {
        apply = r.apply;
        ud = r.userData;
      }
    }
  }
  for (const Registration& r : kBuiltins)
    if (!apply && r.name == name) apply = r.apply;
  AVS_Value result{};
  if (!apply) {
    result.type = 'e';
    result.d.string = "no such function";
    return result;
  }
  AVS_Value array{};
  array.type = 'a';
  array.array_size = static_cast<short>(count);
  array.d.array = args;
  return apply(env, array, ud);
}

// The video info is copied, but userData is only pointed to and must outlive the clip, since fill
// receives it for each frame drawn.
AVS_Clip* standin_new_source(AVS_ScriptEnvironment* env, const AVS_VideoInfo* vi, StandinFill fill,
                             void* userData) {
  auto* clip = new AVS_Clip;
  clip->env = env;
  clip->vi = *vi;
  clip->fill = fill;
  clip->fillData = userData;
  ++liveClips;
  return clip;
}

int standin_cache_hints(AVS_Clip* clip, int hints, int range) {
  // Sources and filters without a handler answer 0.
  if (!clip->isFilter || !clip->fi.set_cache_hints) return 0;
  return clip->fi.set_cache_hints(&clip->fi, hints, range);
}

int standin_prop_count(const AVS_VideoFrame* f) { return static_cast<int>(f->props.size()); }

bool standin_prop(const AVS_VideoFrame* f, int index, const char** key, int64_t* value) {
  if (index < 0 || size_t(index) >= f->props.size()) return false;
  *key = f->props[size_t(index)].first.c_str();
  *value = f->props[size_t(index)].second;
  return true;
}

void standin_set_layout(AVS_ScriptEnvironment* env, int which, const StandinLayout* layout) {
  env->layouts[which == kStandinNewFrames ? 1 : 0] = *layout;
}

int standin_clip_count(AVS_Clip* clip) { return clip->refs; }
int standin_live_clips() { return liveClips; }
int standin_live_frames() { return liveFrames; }
int standin_free_filter_calls() { return freeFilterCalls; }
int standin_guard_faults() { return guardFaults; }
// Replaces the remaining count instead of adding to it, so 0 cancels pending failures.
void standin_fail_new_frames(int count) { newFramesToFail = count; }

}  // extern "C"
