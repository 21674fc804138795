// The filter as a clip: what it forwards to its source, and how it and its source go away.
#include "cases.h"
#include "host_frames.h"

namespace msvc_host {
namespace {

// An __int64 for reports, as two 32-bit halves: printed alike by every msvcrt.dll.
Text Hex64(__int64 v) {
  // The cast to unsigned comes before the shift, so a negative value brings in zeros instead of
  // copies of its sign bit; the second cast keeps the low 32 bits. For 0x389ABCDEF the halves are
  // 0x3 and 0x89abcdef, printed as 0x0000000389abcdef.
  return Text("0x%08x%08x", static_cast<unsigned>(static_cast<unsigned __int64>(v) >> 32),
              static_cast<unsigned>(v));
}

constexpr bool kExclusiveThenShared[] = {false, true};

SourceOptions SmallSource(bool shared) {
  SourceOptions o;
  o.vi = MakeVideoInfo(21, 6, CS_BGR32, 3);
  o.seed = 5;
  o.shared = shared;
  return o;
}

// Asks for every frame and lets go of it again.
void ReadAllFrames(Session& s, IClip* filter, const char* name, int frames) {
  // The returned PVideoFrame is a temporary that goes at the end of the statement, so this loop
  // leaves no frame held when LifetimeCase counts them.
  for (int n = 0; n < frames; ++n) GetFrameOf(s, filter, n, name);
}

}  // namespace

void PassThroughCase(Session& s) {
  SourceOptions options;
  options.vi = MakeVideoInfo(64, 4, CS_BGR32, 10);
  options.vi.fps_numerator = 30000;
  options.vi.fps_denominator = 1001;
  options.vi.audio_samples_per_second = 48000;
  options.vi.sample_type = SAMPLE_INT16;
  // Needs more than 32 bits (high half 2, low half 0x1234), so a sample count cut to its low half
  // would fail the byte comparison below.
  options.vi.num_audio_samples = 0x200001234LL;
  options.vi.nchannels = 2;
  options.vi.image_type = 2;
  const NumberArg numbers[4] = {F(10), kNo, kNo, kNo};
  for (const char* function : kFunctions) {
    SourceClip* source = new SourceClip(options);
    // Holds a count for the whole iteration, so the plain pointer can still be used to read the
    // source's call counters after the call's arguments have gone.
    const PClip held(source);
    Created made(s, CallArgs(function, source, numbers, nullptr));
    IClip* filter = made.FilterOf(function);
    if (!filter) continue;

    int version = 0;
    RunStep(Text("GetVersion of %s", function), [&] { version = filter->GetVersion(); });
    Check(version == 3, "%s's GetVersion is %d, expected 3", function, version);

    const VideoInfo* vi = nullptr;
    RunStep(Text("GetVideoInfo of %s", function), [&] { vi = &filter->GetVideoInfo(); });
    if (Check(vi != nullptr, "%s's GetVideoInfo gave a null reference", function)) {
      // Stays -1 while the bytes agree; otherwise it becomes the offset of the first difference,
      // which ends the loop and shows which field is off.
      int first = -1;
      for (int i = 0; i < static_cast<int>(sizeof(VideoInfo)) && first < 0; ++i)
        if (reinterpret_cast<const BYTE*>(vi)[i] != reinterpret_cast<const BYTE*>(&options.vi)[i])
          first = i;
      Check(first < 0, "%s's VideoInfo differs from its source's from byte %d on", function, first);
    }

    for (int n = 0; n < 6; ++n) {
      const int calls = source->parityCalls;
      // Starts as the opposite of the expected answer, so a step that never assigns it cannot pass
      // by luck.
      bool parity = !source->ExpectedParity(n);
      RunStep(Text("GetParity %d of %s", n, function), [&] { parity = filter->GetParity(n); });
      Check(parity == source->ExpectedParity(n), "%s's GetParity(%d) is %d, its source's %d",
            function, n, parity, source->ExpectedParity(n));
      // The right answer is not enough: it must come from exactly one call to the source, made
      // with the same frame number.
      Check(source->parityCalls == calls + 1 && source->lastParityFrame == n,
            "%s's GetParity(%d) reached its source %d times, last for frame %d", function, n,
            source->parityCalls - calls, source->lastParityFrame);
    }

    // A start past 2^32 shows both halves of each 64-bit argument arrive.
    const __int64 start = 0x389ABCDEFLL, count = 12;
    // Sixteen bytes more than the twelve samples take. They are filled with 0xEE like the rest, so
    // a write past the requested samples shows up.
    BYTE buf[count * SourceClip::kAudioBytesPerSample + 16];
    memset(buf, 0xEE, sizeof buf);
    const int audioCalls = source->audioCalls;
    RunStep(Text("GetAudio of %s", function), [&] { filter->GetAudio(buf, start, count, s.env); });
    const AudioCall& a = source->lastAudio;
    // The recorded arguments belong to this call only if the counter moved by one, so they are
    // compared under that condition.
    if (Check(source->audioCalls == audioCalls + 1, "%s's GetAudio reached its source %d times",
              function, source->audioCalls - audioCalls)) {
      Check(a.buf == buf && a.start == start && a.count == count && a.env == s.env,
            "%s's GetAudio(%p, %s, %s, %p) reached its source as GetAudio(%p, %s, %s, %p)",
            function, static_cast<void*>(buf), static_cast<const char*>(Hex64(start)),
            static_cast<const char*>(Hex64(count)), static_cast<void*>(s.env), a.buf,
            static_cast<const char*>(Hex64(a.start)), static_cast<const char*>(Hex64(a.count)),
            static_cast<void*>(a.env));
    }
    int wrong = 0;
    // Bytes belonging to the samples must be what the source writes for this start; the sixteen
    // after them must still be 0xEE.
    for (int i = 0; i < static_cast<int>(sizeof buf); ++i)
      wrong +=
          buf[i] !=
          (i < count * SourceClip::kAudioBytesPerSample ? SourceClip::AudioByte(start, i) : 0xEE);
    Check(wrong == 0, "%s's GetAudio left %d bytes of the buffer other than its source wrote them",
          function, wrong);

    // Unlike the calls above, this one must stop at the filter, so the source's counter has to
    // stay where it was.
    const int hints = source->cacheHintCalls;
    RunStep(Text("SetCacheHints of %s", function), [&] { filter->SetCacheHints(1, 20); });
    Check(source->cacheHintCalls == hints, "%s's SetCacheHints called its source's", function);
  }
}

void LifetimeCase(Session& s) {
  // The host holds the source throughout; the filter's own counts must all come back.
  for (const char* function : kFunctions) {
    for (const bool shared : kExclusiveThenShared) {
      const Text what("%s on %s frames", function, shared ? "shared" : "exclusive");
      // The counters run on from earlier functions and cases, so both baselines are taken before
      // the source exists and only differences are judged.
      const int destroyed = g_sources.destructorRuns;
      const int countedBefore = FramesStillCounted();
      SourceClip* source = new SourceClip(SmallSource(shared));
      PClip held(source);
      // Taken after the host's own count and before the call's arguments add theirs, so the same
      // number must come back once the filter is released.
      const long before = source->refcnt;
      Created made(s, CallArgs(function, source, kDefaults, nullptr));
      IClip* filter = made.outcome == Outcome::kReturned ? made.Filter() : nullptr;
      if (!Check(filter != nullptr, "%s: no filter made (%s)", static_cast<const char*>(what),
                 LastScriptError()))
        continue;
      ReadAllFrames(s, filter, what, source->options.vi.num_frames);
      made.Release();
      Check(source->refcnt == before,
            "%s: the source's refcnt is %ld after the filter went, was %ld",
            static_cast<const char*>(what), source->refcnt, before);
      Check(g_sources.destructorRuns == destroyed,
            "%s: releasing the filter deleted a source the host still holds",
            static_cast<const char*>(what));
      // Drops the host's count, which should be the last one. Frames are counted after this
      // because the check is about filter and source both being gone.
      held = PClip();
      const int counted = FramesStillCounted() - countedBefore;
      Check(counted == 0, "%s: %d more frames counted once filter and source were released",
            static_cast<const char*>(what), counted);
    }
  }

  // The filter holds the only count of its source: letting the filter go must delete the source
  // through its deleting destructor (slot 6, thiscall) with flag 1, so its memory is freed too.
  for (const char* function : kFunctions) {
    // A copy, not a reference: g_sources changes while the steps below run.
    const SourceLifetimes before = g_sources;
    SourceClip* source = new SourceClip(SmallSource(false));
    Created made(s,
                 CallArgs(function, source, kDefaults, nullptr));  // the arguments go right after
    IClip* filter = made.outcome == Outcome::kReturned ? made.Filter() : nullptr;
    if (!Check(filter != nullptr, "%s: no filter made (%s)", function, LastScriptError())) continue;
    // Goes no further on this path, since the next check would read the refcnt of a deleted
    // object.
    if (g_sources.destructorRuns != before.destructorRuns)
      Abort("%s: the source was deleted with the host's arguments: the filter holds no count of it",
            function);
    Check(source->refcnt == 1,
          "%s: the source's refcnt is %ld with only the filter holding it, expected 1", function,
          source->refcnt);
    ReadAllFrames(s, filter, function, source->options.vi.num_frames);
    made.Release();
    // The source should be gone by now, so its pointer serves only as an address to compare and
    // must not be followed from here on.
    Check(
        g_sources.destructorRuns == before.destructorRuns + 1 && g_sources.lastDestroyed == source,
        "%s: releasing the filter ran its source's destructor %d times, expected once", function,
        g_sources.destructorRuns - before.destructorRuns);
    // Checked apart from the destructor: a call with flag 0 would destroy the object but leave its
    // memory allocated, passing the check above and failing this one.
    Check(g_sources.memoryFreed == before.memoryFreed + 1 && g_sources.lastFreed == source,
          "%s: the source's deleting destructor freed its memory %d times, expected once (flags "
          "without bit 0?)",
          function, g_sources.memoryFreed - before.memoryFreed);
  }
}

}  // namespace msvc_host
