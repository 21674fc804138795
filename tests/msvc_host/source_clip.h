// Source clips written by the host, derived from IClip as any clip is. Everything the filter
// asks of them is recorded for the cases to check, down to their own deletion.
#pragma once

#include "host_abi.h"

namespace msvc_host {

// What each source frame holds.
enum class Content {
  kPattern,     // PatternByte(seed, frame, y, x), padding and alpha included
  kPixels,      // the given B,G,R pixels repeated along every row; alpha and padding patterned
  kAllColours,  // 4096x4096 RGB24, every colour once
};

struct SourceOptions {
  VideoInfo vi;
  unsigned seed = 1;
  // Keep every frame and hand out a second reference to it, as a cache does (refcount 2);
  // otherwise every request gets a fresh frame held only by the caller.
  bool shared = false;
  // Rows bottom-up, as FlipVertical hands a frame on: the record starts at the last row in
  // memory and its pitch is negative; rows y and bytes x are counted from the top as usual.
  bool bottomUp = false;
  Content content = Content::kPattern;
  const BYTE* pixels = nullptr;  // kPixels: pixelCount B,G,R triplets
  int pixelCount = 0;
};

VideoInfo MakeVideoInfo(int width, int height, int pixelType, int numFrames);

// Births and deaths of source clips, kept outside them since the objects are gone afterwards.
struct SourceLifetimes {
  int made;
  int destructorRuns;  // destructor bodies run
  int memoryFreed;     // the deleting destructor's call of operator delete: flags bit 0 was set
  const void* lastDestroyed;
  const void* lastFreed;
};
extern SourceLifetimes g_sources;

struct AudioCall {
  void* buf;
  __int64 start, count;
  IScriptEnvironment* env;
};

class SourceClip : public IClip {
 public:
  explicit SourceClip(const SourceOptions& options);
  ~SourceClip() override;
  // Reached only from the deleting destructor with bit 0 of its flags set.
  static void operator delete(void* p);

  PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) override;
  bool __stdcall GetParity(int n) override;
  void __stdcall GetAudio(void* buf, __int64 start, __int64 count,
                          IScriptEnvironment* env) override;
  void __stdcall SetCacheHints(int cachehints, int frame_range) override;
  const VideoInfo& __stdcall GetVideoInfo() override;
  // Past the destructor: a plugin that counts two destructor slots calls these.
  virtual void __stdcall Slot7();
  virtual void __stdcall Slot8();

  // What frame n holds at byte x of row y (x counted in bytes, padding included).
  BYTE ExpectedByte(int n, int y, int x) const;
  bool ExpectedParity(int n) const {
    return ((static_cast<unsigned>(n) * 5u + options.seed) & 2u) != 0;
  }
  static BYTE AudioByte(__int64 start, int i);
  static constexpr int kAudioBytesPerSample = 4;  // 16-bit stereo

  const SourceOptions options;

  // Observed.
  int frameCalls = 0;
  IScriptEnvironment* lastFrameEnv = nullptr;
  VideoFrame* lastFrame = nullptr;
  long lastFrameSequence = 0;  // its buffer's sequence_number when handed out
  int parityCalls = 0;
  int lastParityFrame = -1;
  int audioCalls = 0;
  AudioCall lastAudio = {nullptr, 0, 0, nullptr};
  int cacheHintCalls = 0;

 private:
  static constexpr int kMaxShared = 8;
  PVideoFrame cache[kMaxShared];
};

}  // namespace msvc_host
