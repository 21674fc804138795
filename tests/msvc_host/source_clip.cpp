#include "source_clip.h"

#include "guarded_calls.h"
#include "host_frames.h"
#include "source_bytes_and_hash.h"

namespace msvc_host {

SourceLifetimes g_sources = {0, 0, 0, nullptr, nullptr};

VideoInfo MakeVideoInfo(int width, int height, int pixelType, int numFrames) {
  VideoInfo vi;
  // Fields not set below, audio included, stay zero; a case that wants audio has to fill them in.
  memset(&vi, 0, sizeof vi);
  vi.width = width;
  vi.height = height;
  vi.fps_numerator = 25;
  vi.fps_denominator = 1;
  vi.num_frames = numFrames;
  vi.pixel_type = pixelType;
  return vi;
}

SourceClip::SourceClip(const SourceOptions& o) : options(o) {
  ++g_sources.made;
  // GetFrame uses the frame number as an index into cache, so this limit keeps it in range.
  // Sources that are not shared may have more frames.
  if (o.shared && o.vi.num_frames > kMaxShared)
    Abort("a shared source keeps at most %d frames", kMaxShared);
}

SourceClip::~SourceClip() {
  ++g_sources.destructorRuns;
  g_sources.lastDestroyed = this;
}

void SourceClip::operator delete(void* p) {
  ++g_sources.memoryFreed;
  g_sources.lastFreed = p;
  ::operator delete(p);
}

BYTE SourceClip::ExpectedByte(int n, int y, int x) const {
  const int rowSize = options.vi.RowSize();
  switch (options.content) {
    case Content::kAllColours:
      return AllColoursByte(static_cast<unsigned>(y), static_cast<unsigned>(x));
    case Content::kPixels: {
      // In RGB32 with two pixels given, x = 9 is byte 1 of pixel 2, which wraps to pixel 0 and
      // reads pixels[1]; x = 7 is alpha and falls through to the pattern. pixelCount must not be 0
      // here.
      const int step = options.vi.IsRGB32() ? 4 : 3;
      if (x < rowSize && x % step < 3)
        return options.pixels[3 * ((x / step) % options.pixelCount) + x % step];
      break;
    }
    case Content::kPattern:
      break;
  }
  return PatternByte(options.seed, static_cast<unsigned>(n), static_cast<unsigned>(y),
                     static_cast<unsigned>(x));
}

PVideoFrame __stdcall SourceClip::GetFrame(int n, IScriptEnvironment* env) {
  ++frameCalls;
  lastFrameEnv = env;
  if (n < 0 || n >= options.vi.num_frames)
    Abort("frame %d of a %d-frame source asked for", n, options.vi.num_frames);
  if (options.shared && cache[n].get()) {
    lastFrame = cache[n].get();
    lastFrameSequence = lastFrame->vfb->sequence_number;
    return cache[n];
  }
  PVideoFrame frame = NewFrame(options.vi.RowSize(), options.vi.height);
  if (options.bottomUp) {
    frame->offset += (options.vi.height - 1) * frame->pitch;
    frame->pitch = -frame->pitch;
  }
  BYTE* p = frame->GetWritePtr();
  const int pitch = frame->GetPitch();
  const int rowBytes = pitch < 0 ? -pitch : pitch;  // padding included
  if (options.content == Content::kAllColours) {
    // ExpectedByte's bytes, a colour at a time: 48 MiB is worth the shortcut.
    for (int y = 0; y < options.vi.height; ++y) {
      BYTE* row = p + y * pitch;
      memset(row, 0, static_cast<unsigned>(rowBytes));
      for (unsigned x = 0, colour = static_cast<unsigned>(y) * 4096; x < 4096; ++x, ++colour) {
        row[3 * x] = static_cast<BYTE>(colour);
        row[3 * x + 1] = static_cast<BYTE>(colour >> 8);
        row[3 * x + 2] = static_cast<BYTE>(colour >> 16);
      }
    }
  } else {
    for (int y = 0; y < options.vi.height; ++y)
      for (int x = 0; x < rowBytes; ++x) p[y * pitch + x] = ExpectedByte(n, y, x);
  }
  if (options.shared) cache[n] = frame;
  lastFrame = frame.get();
  lastFrameSequence = lastFrame->vfb->sequence_number;
  return frame;
}

bool __stdcall SourceClip::GetParity(int n) {
  ++parityCalls;
  lastParityFrame = n;
  return ExpectedParity(n);
}

BYTE SourceClip::AudioByte(__int64 start, int i) {
  // The upper half of start is mixed in so that a start cut to 32 bits shows: for i = 0, start 0
  // gives 1 but 2^32 gives 8. The bytes depend on where the request starts, not just on the
  // sample's position.
  return static_cast<BYTE>(static_cast<unsigned>(start) * 31u +
                           static_cast<unsigned>(start >> 32) * 7u +
                           static_cast<unsigned>(i) * 13u + 1u);
}

void __stdcall SourceClip::GetAudio(void* buf, __int64 start, __int64 count,
                                    IScriptEnvironment* env) {
  ++audioCalls;
  lastAudio = AudioCall{buf, start, count, env};
  // Checked before the narrowing to int below; the largest request fills 4096 * 4 = 16384 bytes of
  // buf.
  if (count < 0 || count > 4096) Abort("GetAudio asked for %lld samples", count);
  BYTE* out = static_cast<BYTE*>(buf);
  for (int i = 0; i < static_cast<int>(count) * kAudioBytesPerSample; ++i)
    out[i] = AudioByte(start, i);
}

void __stdcall SourceClip::SetCacheHints(int, int) { ++cacheHintCalls; }

const VideoInfo& __stdcall SourceClip::GetVideoInfo() { return options.vi; }

void __stdcall SourceClip::Slot7() {
  Abort("the plugin called slot 7 of a source clip (past its destructor) while %s", CurrentStep());
}
void __stdcall SourceClip::Slot8() {
  Abort("the plugin called slot 8 of a source clip (past its destructor) while %s", CurrentStep());
}

}  // namespace msvc_host
