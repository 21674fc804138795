// Our stand-in for the frame server's class-based plugin interface (version 3), laid out by hand
// so that its bytes and calls are those of the real host, which is built by Microsoft's compiler:
// plain records, tables of function pointers with explicit calling conventions, results returned
// through a caller-provided slot. Any compiler that honours the conventions then speaks the host's
// interface (mingw g++ for the DLL, g++ on Linux with the same layout where pointer sizes allow).
// The inline functions here are the header's semantics that run inside whichever module calls
// them: reference counts, GetWritePtr, value copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#if defined(_WIN32) && defined(__i386__)
#define AVSC_CC __attribute__((stdcall))
#define AVSC_CDECL __attribute__((cdecl))
#define AVSC_THISCALL __attribute__((thiscall))
#else
#define AVSC_CC
#define AVSC_CDECL
#define AVSC_THISCALL
#endif

typedef unsigned char BYTE;
// The host's `long` counts: 32 bits, changed only by interlocked operations.
typedef int32_t AvsCount;

namespace avs_interlocked {
inline AvsCount Increment(AvsCount* c) { return __atomic_add_fetch(c, 1, __ATOMIC_SEQ_CST); }
inline AvsCount Decrement(AvsCount* c) { return __atomic_sub_fetch(c, 1, __ATOMIC_SEQ_CST); }
inline AvsCount Load(const AvsCount* c) { return __atomic_load_n(c, __ATOMIC_ACQUIRE); }
}  // namespace avs_interlocked

// pixel_type flags.
enum {
  CS_BGR = 1 << 28,
  CS_YUV = 1 << 29,
  CS_INTERLEAVED = 1 << 30,
  CS_BGR24 = 1 << 0 | CS_BGR | CS_INTERLEAVED,  // 0x50000001
  CS_BGR32 = 1 << 1 | CS_BGR | CS_INTERLEAVED,  // 0x50000002
  CS_YUY2 = 1 << 2 | CS_YUV | CS_INTERLEAVED,   // 0x60000004
};

// sample_type values.
enum {
  SAMPLE_INT8 = 1 << 0,
  SAMPLE_INT16 = 1 << 1,
  SAMPLE_INT24 = 1 << 2,
  SAMPLE_INT32 = 1 << 3,
  SAMPLE_FLOAT = 1 << 4
};

// Properties of a clip: picture, rate, length and audio (48 bytes).
struct VideoInfo {
  int width = 0, height = 0;
  unsigned fps_numerator = 0, fps_denominator = 1;
  int num_frames = 0;
  int pixel_type = 0;
  int audio_samples_per_second = 0;
  int sample_type = 0;
  int64_t num_audio_samples = 0;
  int nchannels = 0;
  int image_type = 0;

  bool IsRGB() const { return (pixel_type & CS_BGR) != 0; }
  bool IsRGB24() const { return (pixel_type & CS_BGR24) == CS_BGR24; }
  bool IsRGB32() const { return (pixel_type & CS_BGR32) == CS_BGR32; }
  bool IsYUY2() const { return (pixel_type & CS_YUY2) == CS_YUY2; }
  int BytesFromPixels(int pixels) const {
    return pixels * (IsRGB32() ? 4 : IsRGB24() ? 3 : IsYUY2() ? 2 : 1);
  }
  int RowSize() const { return BytesFromPixels(width); }
  int BytesPerChannelSample() const {
    switch (sample_type) {
      case SAMPLE_INT8:
        return 1;
      case SAMPLE_INT16:
        return 2;
      case SAMPLE_INT24:
        return 3;
      case SAMPLE_INT32:
      case SAMPLE_FLOAT:
        return 4;
      default:
        return 0;
    }
  }
  int BytesPerAudioSample() const { return nchannels * BytesPerChannelSample(); }
};

// Pixel memory, owned and recycled by the host. refcount: frame records that use it.
struct VideoFrameBuffer {
  BYTE* data;
  int data_size;
  AvsCount sequence_number;  // bumped by every GetWritePtr: the host's cache sees the change
  AvsCount refcount;
};

// A frame: a host-owned record over a buffer, no vtable. Plugins never free one; when its count
// drops to zero it no longer holds its buffer, and the host reuses both.
struct VideoFrame {
  AvsCount refcount;
  VideoFrameBuffer* vfb;
  int offset, pitch, row_size, height, offsetU, offsetV, pitchUV;

  int GetPitch() const { return pitch; }
  int GetRowSize() const { return row_size; }
  int GetHeight() const { return height; }
  const BYTE* GetReadPtr() const { return vfb->data + offset; }
  bool IsWritable() const {
    return avs_interlocked::Load(&refcount) == 1 && avs_interlocked::Load(&vfb->refcount) == 1;
  }
  // Null unless this is the only holder of the frame and of its buffer.
  BYTE* GetWritePtr() {
    if (!IsWritable()) return nullptr;
    avs_interlocked::Increment(&vfb->sequence_number);
    return vfb->data + offset;
  }
  AvsCount RefCount() const { return avs_interlocked::Load(&refcount); }
};

// Counted handle to a frame: one pointer.
class PVideoFrame {
 public:
  PVideoFrame() = default;
  PVideoFrame(VideoFrame* f) : p(f) { AddRef(p); }
  PVideoFrame(const PVideoFrame& o) : p(o.p) { AddRef(p); }
  PVideoFrame(PVideoFrame&& o) noexcept : p(o.p) { o.p = nullptr; }
  PVideoFrame& operator=(const PVideoFrame& o) {
    AddRef(o.p);
    Release(p);
    p = o.p;
    return *this;
  }
  PVideoFrame& operator=(PVideoFrame&& o) noexcept {
    if (this != &o) {
      VideoFrame* old = p;
      p = o.p;
      o.p = nullptr;
      Release(old);
    }
    return *this;
  }
  ~PVideoFrame() { Release(p); }

  VideoFrame* operator->() const { return p; }
  VideoFrame* get() const { return p; }
  explicit operator bool() const { return p != nullptr; }

  // Moves out a handle a callee constructed in `slot` (a result returned by value), ending it.
  static PVideoFrame TakeResult(PVideoFrame* slot) {
    PVideoFrame out(std::move(*slot));
    slot->~PVideoFrame();
    return out;
  }

 private:
  static void AddRef(VideoFrame* f) {
    if (f) avs_interlocked::Increment(&f->refcount);
  }
  static void Release(VideoFrame* f) {
    if (f && avs_interlocked::Decrement(&f->refcount) == 0)
      avs_interlocked::Decrement(&f->vfb->refcount);
  }

  VideoFrame* p = nullptr;
};

// Uninitialised storage a callee constructs a returned value in.
template <class T>
struct ResultSlot {
  alignas(T) unsigned char bytes[sizeof(T)];
  T* get() { return std::launder(reinterpret_cast<T*>(bytes)); }
};

class IClip;
class IScriptEnvironment;

// A clip's table of operations, in the host's slot order; slot 6 is the deleting destructor
// (`this` in ECX on Win32, flags bit 0: free the memory; returns `this`).
struct IClipVtable {
  int(AVSC_CC* GetVersion)(IClip* self);
  PVideoFrame*(AVSC_CC* GetFrame)(IClip* self, PVideoFrame* result, int n, IScriptEnvironment* env);
  bool(AVSC_CC* GetParity)(IClip* self, int n);
  void(AVSC_CC* GetAudio)(IClip* self, void* buf, int64_t start, int64_t count,
                          IScriptEnvironment* env);
  void(AVSC_CC* SetCacheHints)(IClip* self, int cachehints, int frame_range);
  const VideoInfo*(AVSC_CC* GetVideoInfo)(IClip* self);
  void*(AVSC_THISCALL* DeletingDestructor)(IClip* self, unsigned flags);
};

// A clip as the host sees it: its table and its count, nothing else. Whoever implements a clip
// puts this record in its object (see clip_object.h); callers go through the table.
class IClip {
 public:
  const IClipVtable* vtable;
  AvsCount refcnt;

  int GetVersion() { return vtable->GetVersion(this); }
  PVideoFrame GetFrame(int n, IScriptEnvironment* env) {
    ResultSlot<PVideoFrame> slot;
    vtable->GetFrame(this, slot.get(), n, env);
    return PVideoFrame::TakeResult(slot.get());
  }
  bool GetParity(int n) { return vtable->GetParity(this, n); }  // true: top field first
  void GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) {
    vtable->GetAudio(this, buf, start, count, env);
  }
  void SetCacheHints(int cachehints, int frame_range) {
    vtable->SetCacheHints(this, cachehints, frame_range);
  }
  const VideoInfo& GetVideoInfo() { return *vtable->GetVideoInfo(this); }

  AvsCount RefCount() const { return avs_interlocked::Load(&refcnt); }
  void AddRef() { avs_interlocked::Increment(&refcnt); }
  // At zero the clip is deleted through its own slot, by the module that made it.
  void Release() {
    if (avs_interlocked::Decrement(&refcnt) == 0) vtable->DeletingDestructor(this, 1);
  }
};

// Counted handle to a clip: one pointer.
class PClip {
 public:
  PClip() = default;
  PClip(IClip* c) : p(c) {
    if (p) p->AddRef();
  }
  PClip(const PClip& o) : p(o.p) {
    if (p) p->AddRef();
  }
  PClip(PClip&& o) noexcept : p(o.p) { o.p = nullptr; }
  PClip& operator=(const PClip& o) {
    if (o.p) o.p->AddRef();
    if (p) p->Release();
    p = o.p;
    return *this;
  }
  PClip& operator=(PClip&& o) noexcept {
    if (this != &o) {
      IClip* old = p;
      p = o.p;
      o.p = nullptr;
      if (old) old->Release();
    }
    return *this;
  }
  ~PClip() {
    if (p) p->Release();
  }

  IClip* operator->() const { return p; }
  IClip* get() const { return p; }
  explicit operator bool() const { return p != nullptr; }

 private:
  IClip* p = nullptr;
};

class AVSValue;

// The 8 bytes of a script value as they cross the boundary: trivially copyable, so every compiler
// passes it by value in place, as the host passes its values.
struct AVSValueBits {
  short type;
  short array_size;
  union {
    IClip* clip;
    bool boolean;
    int integer;
    float floating_pt;
    const char* string;
    const AVSValue* array;
  };
};

// A script value. Type letters: 'v' void (left out), 'a' array, 'c' clip, 'b' bool,
// 'i' 32-bit integer, 'f' float (stored in 32 bits), 's' string. A clip value holds a count;
// strings and arrays are not owned: whoever made the value keeps them alive while it is in use.
class AVSValue {
 public:
  AVSValue() { Set('v'); }
  AVSValue(IClip* c) {
    Set('c').clip = c;
    if (c) c->AddRef();
  }
  AVSValue(const PClip& c) : AVSValue(c.get()) {}
  AVSValue(bool b) { Set('b').boolean = b; }
  AVSValue(int i) { Set('i').integer = i; }
  AVSValue(float f) { Set('f').floating_pt = f; }
  AVSValue(double f) { Set('f').floating_pt = static_cast<float>(f); }  // narrowed, as scripts are
  AVSValue(const char* s) { Set('s').string = s; }
  AVSValue(const AVSValue* a, int size) {
    Set('a').array = a;
    bits.array_size = static_cast<short>(size);
  }
  AVSValue(const AVSValue& o) : bits(o.bits) { AddRefClip(); }
  AVSValue& operator=(const AVSValue& o) {
    const AVSValueBits old = bits;  // o may be owned by us: take its count before dropping ours
    bits = o.bits;
    AddRefClip();
    ReleaseClip(old);
    return *this;
  }
  ~AVSValue() { ReleaseClip(bits); }

  // A value from bits whose count (if a clip) this value takes over: a by-value argument the
  // callee now owns, or a result a callee constructed.
  static AVSValue Adopt(const AVSValueBits& b) {
    AVSValue v;
    v.bits = b;
    return v;
  }
  // The bits of a new reference: what a caller passes by value (the callee destroys it).
  AVSValueBits CopyBits() const {
    AddRefClip();
    return bits;
  }

  char GetType() const { return static_cast<char>(bits.type); }
  bool Defined() const { return bits.type != 'v'; }
  bool IsClip() const { return bits.type == 'c'; }
  bool IsBool() const { return bits.type == 'b'; }
  bool IsInt() const { return bits.type == 'i'; }
  bool IsFloat() const { return bits.type == 'f' || bits.type == 'i'; }  // integers serve as floats
  bool IsString() const { return bits.type == 's'; }
  bool IsArray() const { return bits.type == 'a'; }

  PClip AsClip() const { return IsClip() ? PClip(bits.clip) : PClip(); }
  bool AsBool(bool def) const { return IsBool() ? bits.boolean : def; }
  int AsInt(int def) const { return IsInt() ? bits.integer : def; }
  double AsFloat(float def) const {
    return IsInt()            ? static_cast<double>(bits.integer)
           : bits.type == 'f' ? static_cast<double>(bits.floating_pt)
                              : static_cast<double>(def);
  }
  const char* AsString(const char* def) const { return IsString() ? bits.string : def; }

  int ArraySize() const { return IsArray() ? bits.array_size : 1; }
  // Element i of an array; for any index outside it (or a non-array) the value itself.
  const AVSValue& operator[](int index) const {
    return (IsArray() && index >= 0 && index < bits.array_size) ? bits.array[index] : *this;
  }

 private:
  AVSValueBits& Set(char type) {
    bits.type = type;
    bits.array_size = 0;
    return bits;
  }
  void AddRefClip() const {
    if (bits.type == 'c' && bits.clip) bits.clip->AddRef();
  }
  static void ReleaseClip(const AVSValueBits& b) {
    if (b.type == 'c' && b.clip) b.clip->Release();
  }

  AVSValueBits bits{};  // zeroed first: no byte of a value is ever left undefined
};

// A creation callback, as the host's `AVSValue __cdecl (AVSValue args, void* user_data,
// IScriptEnvironment* env)` is called: the result is constructed in the caller's slot (first
// argument, also returned), and `args` arrives by value, to be destroyed by the callee.
typedef AVSValue*(AVSC_CDECL* ApplyFunc)(AVSValue* result, AVSValueBits args, void* user_data,
                                         IScriptEnvironment* env);

// Adapts a callback written naturally to that form.
template <AVSValue (*Create)(const AVSValue& args, void* user_data, IScriptEnvironment* env)>
AVSValue* AVSC_CDECL AsApplyFunc(AVSValue* result, AVSValueBits args, void* user_data,
                                 IScriptEnvironment* env) {
  const AVSValue owned = AVSValue::Adopt(args);
  return new (result) AVSValue(Create(owned, user_data, env));
}

// What the host offers, in its slot order. A plugin needs none past MakeWritable; the slots it
// has no use for are typed all the same, so the table has the host's shape.
struct IScriptEnvironmentVtable {
  void*(AVSC_THISCALL* DeletingDestructor)(IScriptEnvironment* self, unsigned flags);  // 0
  AvsCount(AVSC_CC* GetCPUFlags)(IScriptEnvironment* self);                            // 1
  char*(AVSC_CC* SaveString)(IScriptEnvironment* self, const char* s, int length);     // 2
  char*(AVSC_CDECL* Sprintf)(IScriptEnvironment* self, const char* fmt, ...);          // 3
  char*(AVSC_CC* VSprintf)(IScriptEnvironment* self, const char* fmt, void* args);     // 4
  void(AVSC_CDECL* ThrowError)(IScriptEnvironment* self, const char* fmt, ...);        // 5
  void(AVSC_CC* AddFunction)(IScriptEnvironment* self, const char* name, const char* params,
                             ApplyFunc apply, void* user_data);               // 6
  bool(AVSC_CC* FunctionExists)(IScriptEnvironment* self, const char* name);  // 7
  AVSValue*(AVSC_CC* Invoke)(IScriptEnvironment* self, AVSValue* result, const char* name,
                             AVSValueBits args, const char** arg_names);                     // 8
  AVSValue*(AVSC_CC* GetVar)(IScriptEnvironment* self, AVSValue* result, const char* name);  // 9
  bool(AVSC_CC* SetVar)(IScriptEnvironment* self, const char* name, const AVSValue* value);  // 10
  bool(AVSC_CC* SetGlobalVar)(IScriptEnvironment* self, const char* name,
                              const AVSValue* value);               // 11
  void(AVSC_CC* PushContext)(IScriptEnvironment* self, int level);  // 12
  void(AVSC_CC* PopContext)(IScriptEnvironment* self);              // 13
  PVideoFrame*(AVSC_CC* NewVideoFrame)(IScriptEnvironment* self, PVideoFrame* result,
                                       const VideoInfo* vi,
                                       int align);                          // 14
  bool(AVSC_CC* MakeWritable)(IScriptEnvironment* self, PVideoFrame* pvf);  // 15
};

// The host's environment as a plugin sees it: a table pointer first.
class IScriptEnvironment {
 public:
  const IScriptEnvironmentVtable* vtable;

  // Raises the host's script error with the formatted text; does not return. The host may leave
  // the caller's frames without running their destructors, so call it from frames that own nothing.
  template <class... Args>
  void ThrowError(const char* fmt, Args... args) {
    vtable->ThrowError(this, fmt, args...);
  }
  // Registers a script function; only valid while the plugin's entry point runs.
  void AddFunction(const char* name, const char* params, ApplyFunc apply, void* user_data) {
    vtable->AddFunction(this, name, params, apply, user_data);
  }
  // A new frame for vi, exclusively held.
  PVideoFrame NewVideoFrame(const VideoInfo& vi, int align = 16) {
    ResultSlot<PVideoFrame> slot;
    vtable->NewVideoFrame(this, slot.get(), &vi, align);
    return PVideoFrame::TakeResult(slot.get());
  }
  // Afterwards *pvf is held only by the caller and writable (a copy if it was shared).
  bool MakeWritable(PVideoFrame* pvf) { return vtable->MakeWritable(this, pvf); }
  // A copy of s (length bytes, or up to the terminator) that lives as long as the host.
  const char* SaveString(const char* s, int length = -1) {
    return vtable->SaveString(this, s, length);
  }
};

// The Win32 host's layout, byte for byte. (On 64-bit Linux pointers are wider; the order is the
// same.)
#if defined(_WIN32) && defined(__i386__)
static_assert(sizeof(VideoInfo) == 48 && offsetof(VideoInfo, num_frames) == 16 &&
                  offsetof(VideoInfo, pixel_type) == 20 &&
                  offsetof(VideoInfo, num_audio_samples) == 32 &&
                  offsetof(VideoInfo, nchannels) == 40 && offsetof(VideoInfo, image_type) == 44,
              "VideoInfo");
static_assert(sizeof(VideoFrameBuffer) == 16 && offsetof(VideoFrameBuffer, data_size) == 4 &&
                  offsetof(VideoFrameBuffer, sequence_number) == 8 &&
                  offsetof(VideoFrameBuffer, refcount) == 12,
              "VideoFrameBuffer");
static_assert(sizeof(VideoFrame) == 36 && offsetof(VideoFrame, refcount) == 0 &&
                  offsetof(VideoFrame, vfb) == 4 && offsetof(VideoFrame, offset) == 8 &&
                  offsetof(VideoFrame, pitch) == 12 && offsetof(VideoFrame, row_size) == 16 &&
                  offsetof(VideoFrame, height) == 20 && offsetof(VideoFrame, offsetU) == 24 &&
                  offsetof(VideoFrame, offsetV) == 28 && offsetof(VideoFrame, pitchUV) == 32,
              "VideoFrame");
static_assert(sizeof(PVideoFrame) == 4 && sizeof(PClip) == 4, "handles are one pointer");
static_assert(sizeof(AVSValueBits) == 8 && offsetof(AVSValueBits, array_size) == 2 &&
                  offsetof(AVSValueBits, clip) == 4 && sizeof(AVSValue) == 8,
              "AVSValue");
static_assert(sizeof(IClip) == 8 && offsetof(IClip, refcnt) == 4, "IClip");
static_assert(offsetof(IClipVtable, GetFrame) == 1 * 4 &&
                  offsetof(IClipVtable, GetAudio) == 3 * 4 &&
                  offsetof(IClipVtable, GetVideoInfo) == 5 * 4 &&
                  offsetof(IClipVtable, DeletingDestructor) == 6 * 4,
              "IClip slots");
static_assert(offsetof(IScriptEnvironmentVtable, SaveString) == 2 * 4 &&
                  offsetof(IScriptEnvironmentVtable, ThrowError) == 5 * 4 &&
                  offsetof(IScriptEnvironmentVtable, AddFunction) == 6 * 4 &&
                  offsetof(IScriptEnvironmentVtable, NewVideoFrame) == 14 * 4 &&
                  offsetof(IScriptEnvironmentVtable, MakeWritable) == 15 * 4 &&
                  sizeof(IScriptEnvironmentVtable) == 16 * 4,
              "IScriptEnvironment slots");
#endif
static_assert(sizeof(AVSValue) == sizeof(AVSValueBits), "a value is its bits");
