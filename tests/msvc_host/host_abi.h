// The frame server's plugin interface as its own SDK header would put it, for a host compiled by
// clang in Microsoft's C++ ABI (i686-pc-windows-msvc). Written here from the host's published
// layouts and slot order: clang then gives these classes the objects, slots and calling
// conventions the real host has, and the DLL under test must match them. Only compiled by clang
// for that target, never by the project's own compilers.
#pragma once

#pragma pack(push, 8)

typedef unsigned char BYTE;

enum {
  CS_BGR = 1 << 28,
  CS_YUV = 1 << 29,
  CS_INTERLEAVED = 1 << 30,
  CS_BGR24 = 1 << 0 | CS_BGR | CS_INTERLEAVED,  // 0x50000001
  CS_BGR32 = 1 << 1 | CS_BGR | CS_INTERLEAVED,  // 0x50000002
  CS_YUY2 = 1 << 2 | CS_YUV | CS_INTERLEAVED,   // 0x60000004
};

enum {
  SAMPLE_INT8 = 1 << 0,
  SAMPLE_INT16 = 1 << 1,
  SAMPLE_INT24 = 1 << 2,
  SAMPLE_INT32 = 1 << 3,
  SAMPLE_FLOAT = 1 << 4
};

struct VideoInfo {
  int width, height;
  unsigned fps_numerator, fps_denominator;
  int num_frames;
  int pixel_type;
  int audio_samples_per_second;
  int sample_type;
  __int64 num_audio_samples;
  int nchannels;
  int image_type;

  bool IsRGB24() const { return (pixel_type & CS_BGR24) == CS_BGR24; }
  bool IsRGB32() const { return (pixel_type & CS_BGR32) == CS_BGR32; }
  int RowSize() const { return width * (IsRGB32() ? 4 : IsRGB24() ? 3 : 2); }
};

class IScriptEnvironment;
class IClip;
class AVSValue;

// Host-owned memory behind frames; plugins only count it.
struct VideoFrameBuffer {
  BYTE* data;
  int data_size;
  long sequence_number;  // bumped by every GetWritePtr: the host's cache sees the change
  long refcount;         // frames referring to this buffer
};

// A host-owned frame record, no vtable; the inline functions are what every module compiles.
class VideoFrame {
 public:
  long refcount;
  VideoFrameBuffer* vfb;
  int offset, pitch, row_size, height, offsetU, offsetV, pitchUV;

  int GetPitch() const { return pitch; }
  int GetRowSize() const { return row_size; }
  int GetHeight() const { return height; }
  const BYTE* GetReadPtr() const { return vfb->data + offset; }
  bool IsWritable() const { return refcount == 1 && vfb->refcount == 1; }
  BYTE* GetWritePtr() const {
    if (!IsWritable()) return nullptr;
    _InterlockedIncrement(&vfb->sequence_number);
    return vfb->data + offset;
  }

  void AddRef() { _InterlockedIncrement(&refcount); }
  // The last handle gives the buffer back; the record itself stays the host's.
  void Release() {
    if (_InterlockedDecrement(&refcount) == 0) _InterlockedDecrement(&vfb->refcount);
  }
};

class PVideoFrame {
 public:
  PVideoFrame() : p(nullptr) {}
  PVideoFrame(VideoFrame* f) : p(f) {
    if (p) p->AddRef();
  }
  PVideoFrame(const PVideoFrame& o) : p(o.p) {
    if (p) p->AddRef();
  }
  PVideoFrame& operator=(const PVideoFrame& o) {
    if (o.p) o.p->AddRef();
    if (p) p->Release();
    p = o.p;
    return *this;
  }
  ~PVideoFrame() {
    if (p) p->Release();
  }

  VideoFrame* operator->() const { return p; }
  VideoFrame* get() const { return p; }

 private:
  VideoFrame* p;
};

class IClip {
 public:
  IClip() : refcnt(0) {}
  IClip(const IClip&) = delete;
  IClip& operator=(const IClip&) = delete;

  virtual int __stdcall GetVersion() { return 3; }
  virtual PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) = 0;
  virtual bool __stdcall GetParity(int n) = 0;
  virtual void __stdcall GetAudio(void* buf, __int64 start, __int64 count,
                                  IScriptEnvironment* env) = 0;
  virtual void __stdcall SetCacheHints(int cachehints, int frame_range) = 0;
  virtual const VideoInfo& __stdcall GetVideoInfo() = 0;
  // Slot 6; Microsoft's ABI makes it the deleting destructor, thiscall, with a flags argument.
  virtual ~IClip() {}

  void AddRef() { _InterlockedIncrement(&refcnt); }
  void Release() {
    if (_InterlockedDecrement(&refcnt) == 0) delete this;
  }

  long refcnt;
};

class PClip {
 public:
  PClip() : p(nullptr) {}
  PClip(IClip* c) : p(c) {
    if (p) p->AddRef();
  }
  PClip(const PClip& o) : p(o.p) {
    if (p) p->AddRef();
  }
  PClip& operator=(const PClip& o) {
    if (o.p) o.p->AddRef();
    if (p) p->Release();
    p = o.p;
    return *this;
  }
  ~PClip() {
    if (p) p->Release();
  }

  IClip* operator->() const { return p; }
  IClip* get() const { return p; }

 private:
  IClip* p;
};

// A script value. The host reads the fields directly to check what a plugin hands back.
class AVSValue {
 public:
  AVSValue() : type('v'), array_size(0), integer(0) {}
  AVSValue(IClip* c) : type('c'), array_size(0), clip(c) {
    if (c) c->AddRef();
  }
  AVSValue(const PClip& c) : AVSValue(c.get()) {}
  AVSValue(bool b) : type('b'), array_size(0), integer(0) { boolean = b; }
  AVSValue(int i) : type('i'), array_size(0), integer(i) {}
  AVSValue(float f) : type('f'), array_size(0), floating_pt(f) {}
  AVSValue(const char* s) : type('s'), array_size(0), string(s) {}
  AVSValue(const AVSValue* a, int size)
      : type('a'), array_size(static_cast<short>(size)), array(a) {}
  // All 8 bytes, whatever the type; a clip gains a count.
  AVSValue(const AVSValue& o) {
    __builtin_memcpy(this, &o, sizeof(AVSValue));
    if (IsClip() && clip) clip->AddRef();
  }
  AVSValue& operator=(const AVSValue& o) {
    if (o.IsClip() && o.clip) o.clip->AddRef();
    if (IsClip() && clip) clip->Release();
    __builtin_memcpy(this, &o, sizeof(AVSValue));
    return *this;
  }
  ~AVSValue() {
    if (IsClip() && clip) clip->Release();
  }

  bool IsClip() const { return type == 'c'; }
  bool IsArray() const { return type == 'a'; }
  int ArraySize() const { return IsArray() ? array_size : 1; }
  const AVSValue& operator[](int i) const {
    return (IsArray() && i >= 0 && i < array_size) ? array[i] : *this;
  }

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

typedef AVSValue(__cdecl* ApplyFunc)(AVSValue args, void* user_data, IScriptEnvironment* env);

class IScriptEnvironment {
 public:
  virtual ~IScriptEnvironment() {}                                         // 0
  virtual long __stdcall GetCPUFlags() = 0;                                // 1
  virtual char* __stdcall SaveString(const char* s, int length = -1) = 0;  // 2
  virtual char* __cdecl Sprintf(const char* fmt, ...) = 0;                 // 3
  virtual char* __stdcall VSprintf(const char* fmt, void* val) = 0;        // 4
  virtual void __cdecl ThrowError(const char* fmt, ...) = 0;               // 5
  virtual void __stdcall AddFunction(const char* name, const char* params, ApplyFunc apply,
                                     void* user_data) = 0;      // 6
  virtual bool __stdcall FunctionExists(const char* name) = 0;  // 7
  virtual AVSValue __stdcall Invoke(const char* name, const AVSValue args,
                                    const char** arg_names = nullptr) = 0;               // 8
  virtual AVSValue __stdcall GetVar(const char* name) = 0;                               // 9
  virtual bool __stdcall SetVar(const char* name, const AVSValue& val) = 0;              // 10
  virtual bool __stdcall SetGlobalVar(const char* name, const AVSValue& val) = 0;        // 11
  virtual void __stdcall PushContext(int level = 0) = 0;                                 // 12
  virtual void __stdcall PopContext() = 0;                                               // 13
  virtual PVideoFrame __stdcall NewVideoFrame(const VideoInfo& vi, int align = 16) = 0;  // 14
  virtual bool __stdcall MakeWritable(PVideoFrame* pvf) = 0;                             // 15
};

#pragma pack(pop)

// The published sizes and offsets. They hold for clang's Microsoft layout of the classes above;
// the ones of polymorphic classes are offsetof on non-standard-layout types, fine for this ABI.
#define MSVC_HOST_OFFSET(type, member) __builtin_offsetof(type, member)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(VideoInfo) == 48, "VideoInfo");
static_assert(MSVC_HOST_OFFSET(VideoInfo, pixel_type) == 20, "VideoInfo::pixel_type");
static_assert(MSVC_HOST_OFFSET(VideoInfo, num_audio_samples) == 32, "VideoInfo::num_audio_samples");
static_assert(MSVC_HOST_OFFSET(VideoInfo, image_type) == 44, "VideoInfo::image_type");
static_assert(sizeof(VideoFrameBuffer) == 16, "VideoFrameBuffer");
static_assert(MSVC_HOST_OFFSET(VideoFrameBuffer, sequence_number) == 8, "sequence_number");
static_assert(MSVC_HOST_OFFSET(VideoFrameBuffer, refcount) == 12, "VideoFrameBuffer::refcount");
static_assert(sizeof(VideoFrame) == 36, "VideoFrame");
static_assert(MSVC_HOST_OFFSET(VideoFrame, vfb) == 4, "VideoFrame::vfb");
static_assert(MSVC_HOST_OFFSET(VideoFrame, offset) == 8, "VideoFrame::offset");
static_assert(MSVC_HOST_OFFSET(VideoFrame, row_size) == 16, "VideoFrame::row_size");
static_assert(MSVC_HOST_OFFSET(VideoFrame, pitchUV) == 32, "VideoFrame::pitchUV");
static_assert(sizeof(PVideoFrame) == 4 && sizeof(PClip) == 4, "handles");
static_assert(sizeof(IClip) == 8, "IClip");
static_assert(MSVC_HOST_OFFSET(IClip, refcnt) == 4, "IClip::refcnt");
static_assert(sizeof(AVSValue) == 8, "AVSValue");
static_assert(MSVC_HOST_OFFSET(AVSValue, array_size) == 2, "AVSValue::array_size");
static_assert(MSVC_HOST_OFFSET(AVSValue, clip) == 4, "AVSValue payload");
#pragma clang diagnostic pop
#undef MSVC_HOST_OFFSET
