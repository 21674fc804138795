// Our stand-in for the frame server's class-based plugin interface (version 3): the values,
// clips, frames and environment a plugin sees. Written from what a plugin relies on; names are
// spelled as the host spells them. Plain pointers, ints and a fixed virtual slot order only, so
// the plugin and the host may live in different modules.
#pragma once

#include <atomic>
#include <cstdint>

#ifdef _WIN32
#define AVSC_CC __stdcall
#define AVSC_CDECL __cdecl
#else
#define AVSC_CC
#define AVSC_CDECL
#endif

typedef unsigned char BYTE;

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
enum { SAMPLE_INT8 = 1 << 0, SAMPLE_INT16 = 1 << 1, SAMPLE_INT24 = 1 << 2, SAMPLE_INT32 = 1 << 3,
       SAMPLE_FLOAT = 1 << 4 };

// Properties of a clip: picture, rate, length and audio.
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
      case SAMPLE_INT8: return 1;
      case SAMPLE_INT16: return 2;
      case SAMPLE_INT24: return 3;
      case SAMPLE_INT32: case SAMPLE_FLOAT: return 4;
      default: return 0;
    }
  }
  int BytesPerAudioSample() const { return nchannels * BytesPerChannelSample(); }
};

class IScriptEnvironment;
class PVideoFrame;
class PClip;
class AVSValue;

// One frame in memory. The module that made it frees it (virtual destructor) when the last
// counted handle lets go; plugins only read its geometry and write through GetWritePtr.
class VideoFrame {
 public:
  VideoFrame(const VideoFrame&) = delete;
  VideoFrame& operator=(const VideoFrame&) = delete;

  const BYTE* GetReadPtr() const { return data; }
  // Null unless this handle is the only one: shared frames must go through MakeWritable.
  BYTE* GetWritePtr() const { return IsWritable() ? data : nullptr; }
  int GetPitch() const { return pitch; }
  int GetRowSize() const { return rowSize; }
  int GetHeight() const { return height; }
  bool IsWritable() const { return refcnt.load(std::memory_order_acquire) == 1; }
  long RefCount() const { return refcnt.load(std::memory_order_acquire); }

 protected:
  VideoFrame(BYTE* data_, int pitch_, int rowSize_, int height_)
      : data(data_), pitch(pitch_), rowSize(rowSize_), height(height_) {}
  virtual ~VideoFrame() = default;

 private:
  friend class PVideoFrame;
  void AddRef() { refcnt.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (refcnt.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  std::atomic<long> refcnt{0};
  BYTE* const data;
  const int pitch, rowSize, height;
};

// Counted handle to a frame (interlocked count; the frame goes at zero).
class PVideoFrame {
 public:
  PVideoFrame() = default;
  PVideoFrame(VideoFrame* f) : p(f) { if (p) p->AddRef(); }
  PVideoFrame(const PVideoFrame& o) : p(o.p) { if (p) p->AddRef(); }
  PVideoFrame(PVideoFrame&& o) noexcept : p(o.p) { o.p = nullptr; }
  PVideoFrame& operator=(const PVideoFrame& o) { Set(o.p); return *this; }
  PVideoFrame& operator=(PVideoFrame&& o) noexcept {
    if (this != &o) { VideoFrame* old = p; p = o.p; o.p = nullptr; if (old) old->Release(); }
    return *this;
  }
  ~PVideoFrame() { if (p) p->Release(); }

  VideoFrame* operator->() const { return p; }
  VideoFrame* get() const { return p; }
  explicit operator bool() const { return p != nullptr; }

 private:
  void Set(VideoFrame* f) {
    if (f) f->AddRef();
    if (p) p->Release();
    p = f;
  }
  VideoFrame* p = nullptr;
};

// A clip: the virtual operations keep this slot order, destructor last.
class IClip {
 public:
  IClip() = default;
  IClip(const IClip&) = delete;
  IClip& operator=(const IClip&) = delete;

  virtual int AVSC_CC GetVersion() { return 3; }
  virtual PVideoFrame AVSC_CC GetFrame(int n, IScriptEnvironment* env) = 0;
  virtual bool AVSC_CC GetParity(int n) = 0;  // true: top field first
  virtual void AVSC_CC GetAudio(void* buf, int64_t start, int64_t count,
                                IScriptEnvironment* env) = 0;
  virtual void AVSC_CC SetCacheHints(int cachehints, int frame_range) = 0;
  virtual const VideoInfo& AVSC_CC GetVideoInfo() = 0;
  virtual ~IClip() = default;

  long RefCount() const { return refcnt.load(std::memory_order_acquire); }

 private:
  friend class PClip;
  friend class AVSValue;
  void AddRef() { refcnt.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (refcnt.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  std::atomic<long> refcnt{0};
};

// Counted handle to a clip (interlocked count; the clip is deleted at zero).
class PClip {
 public:
  PClip() = default;
  PClip(IClip* c) : p(c) { if (p) p->AddRef(); }
  PClip(const PClip& o) : p(o.p) { if (p) p->AddRef(); }
  PClip(PClip&& o) noexcept : p(o.p) { o.p = nullptr; }
  PClip& operator=(const PClip& o) { Set(o.p); return *this; }
  PClip& operator=(PClip&& o) noexcept {
    if (this != &o) { IClip* old = p; p = o.p; o.p = nullptr; if (old) old->Release(); }
    return *this;
  }
  ~PClip() { if (p) p->Release(); }

  IClip* operator->() const { return p; }
  IClip* get() const { return p; }
  explicit operator bool() const { return p != nullptr; }

 private:
  void Set(IClip* c) {
    if (c) c->AddRef();
    if (p) p->Release();
    p = c;
  }
  IClip* p = nullptr;
};

// A script value. Type letters: 'v' void (left out), 'a' array, 'c' clip, 'b' bool,
// 'i' 32-bit integer, 'f' float (stored in 32 bits), 's' string. Strings and arrays are not
// owned: whoever made the value keeps them alive while it is in use.
class AVSValue {
 public:
  AVSValue() : type('v'), integer(0) {}
  AVSValue(IClip* c) : type('c'), clip(c) { if (clip) clip->AddRef(); }
  AVSValue(const PClip& c) : AVSValue(c.get()) {}
  AVSValue(bool b) : type('b'), boolean(b) {}
  AVSValue(int i) : type('i'), integer(i) {}
  AVSValue(float f) : type('f'), floating(f) {}
  AVSValue(double f) : type('f'), floating(static_cast<float>(f)) {}  // narrowed, as scripts are
  AVSValue(const char* s) : type('s'), string(s) {}
  AVSValue(const AVSValue* a, int size) : type('a'), arraySize(size), array(a) {}
  AVSValue(const AVSValue& o) : type(o.type), arraySize(o.arraySize) { CopyPayload(o); }
  AVSValue& operator=(const AVSValue& o) {
    if (this != &o) {
      if (o.type == 'c' && o.clip) o.clip->AddRef();  // before releasing: o may be owned by us
      ReleasePayload();
      type = o.type;
      arraySize = o.arraySize;
      Payload(o);
    }
    return *this;
  }
  ~AVSValue() { ReleasePayload(); }

  char GetType() const { return type; }
  bool Defined() const { return type != 'v'; }
  bool IsClip() const { return type == 'c'; }
  bool IsBool() const { return type == 'b'; }
  bool IsInt() const { return type == 'i'; }
  bool IsFloat() const { return type == 'f' || type == 'i'; }  // integers serve as floats
  bool IsString() const { return type == 's'; }
  bool IsArray() const { return type == 'a'; }

  PClip AsClip() const { return IsClip() ? PClip(clip) : PClip(); }
  bool AsBool(bool def) const { return IsBool() ? boolean : def; }
  int AsInt(int def) const { return IsInt() ? integer : def; }
  double AsFloat(float def) const {
    return type == 'i' ? static_cast<double>(integer)
                       : type == 'f' ? static_cast<double>(floating) : static_cast<double>(def);
  }
  const char* AsString(const char* def) const { return IsString() ? string : def; }

  int ArraySize() const { return IsArray() ? arraySize : 1; }
  // Element i of an array; for any index outside it (or a non-array) the value itself.
  const AVSValue& operator[](int index) const {
    return (IsArray() && index >= 0 && index < arraySize) ? array[index] : *this;
  }

 private:
  void CopyPayload(const AVSValue& o) {
    Payload(o);
    if (type == 'c' && clip) clip->AddRef();
  }
  void Payload(const AVSValue& o) {
    switch (o.type) {
      case 'c': clip = o.clip; break;
      case 'b': boolean = o.boolean; break;
      case 'f': floating = o.floating; break;
      case 's': string = o.string; break;
      case 'a': array = o.array; break;
      default: integer = o.integer; break;
    }
  }
  void ReleasePayload() {
    if (type == 'c' && clip) {
      IClip* c = clip;
      clip = nullptr;
      c->Release();
    }
  }

  char type;
  short arraySize = 0;
  union {
    IClip* clip;
    bool boolean;
    int integer;
    float floating;
    const char* string;
    const AVSValue* array;
  };
};

class IScriptEnvironment;
// A creation callback: the host passes the bound arguments in declared order.
typedef AVSValue(AVSC_CDECL* ApplyFunc)(AVSValue args, void* user_data, IScriptEnvironment* env);

// What the host offers a plugin.
class IScriptEnvironment {
 public:
  virtual ~IScriptEnvironment() = default;

  // Raises the host's script error with the formatted text; does not return.
  virtual void AVSC_CDECL ThrowError(const char* fmt, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      = 0;
  // Registers a script function; only valid while the plugin's entry point runs.
  virtual void AVSC_CC AddFunction(const char* name, const char* params, ApplyFunc apply,
                                   void* user_data) = 0;
  // A new frame for vi, exclusively held, rows aligned.
  virtual PVideoFrame AVSC_CC NewVideoFrame(const VideoInfo& vi) = 0;
  // Afterwards *pvf is held only by the caller and writable (a copy if it was shared).
  // Returns true when it had to copy.
  virtual bool AVSC_CC MakeWritable(PVideoFrame* pvf) = 0;
  // A copy of s (len bytes, or up to the terminator) that lives as long as the host.
  virtual const char* AVSC_CC SaveString(const char* s, int len = -1) = 0;
};

// The usual base of a filter: holds the source clip and a copy of its properties, forwards
// everything to it and returns vi.
class GenericVideoFilter : public IClip {
 public:
  explicit GenericVideoFilter(const PClip& source) : child(source), vi(source->GetVideoInfo()) {}

  PVideoFrame AVSC_CC GetFrame(int n, IScriptEnvironment* env) override {
    return child->GetFrame(n, env);
  }
  bool AVSC_CC GetParity(int n) override { return child->GetParity(n); }
  void AVSC_CC GetAudio(void* buf, int64_t start, int64_t count,
                        IScriptEnvironment* env) override {
    child->GetAudio(buf, start, count, env);
  }
  void AVSC_CC SetCacheHints(int, int) override {}
  const VideoInfo& AVSC_CC GetVideoInfo() override { return vi; }

 protected:
  PClip child;
  VideoInfo vi;
};
