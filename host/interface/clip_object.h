// Clips written as ordinary C++ classes: the host's IClip record sits inside the object, and its
// table is one set of thunks per module that reach the object's virtual functions. The host only
// ever sees the record; the C++ object behind it is this module's business.
#pragma once

#include <new>

#include "host/interface/host_interface.h"

// Base of every clip this module implements (source clips, filters).
class ClipObject : public IClip {
 public:
  ClipObject() {
    vtable = &kThunks;
    refcnt = 0;  // counted by the handles and values that hold it
  }
  ClipObject(const ClipObject&) = delete;
  ClipObject& operator=(const ClipObject&) = delete;
  virtual ~ClipObject() = default;

  virtual int GetVersion() { return 3; }
  virtual PVideoFrame GetFrame(int n, IScriptEnvironment* env) = 0;
  virtual bool GetParity(int n) = 0;  // true: top field first
  virtual void GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) = 0;
  virtual void SetCacheHints(int cachehints, int frame_range) = 0;
  virtual const VideoInfo& GetVideoInfo() = 0;

 private:
  static ClipObject* Self(IClip* c) { return static_cast<ClipObject*>(c); }
  static int AVSC_CC Version(IClip* c) { return Self(c)->GetVersion(); }
  static PVideoFrame* AVSC_CC Frame(IClip* c, PVideoFrame* result, int n, IScriptEnvironment* env) {
    return new (result) PVideoFrame(Self(c)->GetFrame(n, env));
  }
  static bool AVSC_CC Parity(IClip* c, int n) { return Self(c)->GetParity(n); }
  static void AVSC_CC Audio(IClip* c, void* buf, int64_t start, int64_t count,
                            IScriptEnvironment* env) {
    Self(c)->GetAudio(buf, start, count, env);
  }
  static void AVSC_CC CacheHints(IClip* c, int hints, int range) {
    Self(c)->SetCacheHints(hints, range);
  }
  static const VideoInfo* AVSC_CC Info(IClip* c) { return &Self(c)->GetVideoInfo(); }
  // Flags bit 0: free the memory, with this module's allocator, which made the object.
  static void* AVSC_THISCALL Delete(IClip* c, unsigned flags) {
    ClipObject* self = Self(c);
    if (flags & 1) {
      delete self;
    } else {
      self->~ClipObject();
    }
    return c;
  }

  static constexpr IClipVtable kThunks = {Version, Frame, Parity, Audio, CacheHints, Info, Delete};
};

// The usual base of a filter: holds the source clip and a copy of its properties, forwards
// frames, parity and audio to it, ignores cache hints and reports vi.
class GenericVideoFilter : public ClipObject {
 public:
  explicit GenericVideoFilter(const PClip& source) : child(source), vi(source->GetVideoInfo()) {}

  PVideoFrame GetFrame(int n, IScriptEnvironment* env) override { return child->GetFrame(n, env); }
  bool GetParity(int n) override { return child->GetParity(n); }
  void GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) override {
    child->GetAudio(buf, start, count, env);
  }
  void SetCacheHints(int, int) override {}
  const VideoInfo& GetVideoInfo() override { return vi; }

 protected:
  PClip child;
  VideoInfo vi;
};
