// msvc_host_expected [plugin]: the lines msvc_host's frames case must print, produced by the
// Linux plugin through the substitute host on the same source frames and calls.
#include <cstdio>
#include <exception>
#include <vector>

#include "frame_calls.h"
#include "host/substitute/frames.h"
#include "host/substitute/script_host.h"
#include "host/substitute/source_clips.h"
#include "source_bytes_and_hash.h"

namespace {

using msvc_host::NumberArg;
using tinct::host::NamedArg;

// Every byte of each row up to the pitch, from (frame, y, x) alone: the pitch is this host's.
template <class ByteOf>
PClip SourceOf(const VideoInfo& vi, ByteOf byteOf) {
  // The lambda takes vi and byteOf by value because the clip calls it after this function has
  // returned. A new frame is built on each request, so nothing written to one frame carries over
  // to the next.
  return tinct::host::MakeCallbackClip(vi, [vi, byteOf](int n) {
    PVideoFrame frame = tinct::host::NewFrame(vi);
    BYTE* p = frame->GetWritePtr();
    const int pitch = frame->GetPitch();
    for (int y = 0; y < vi.height; ++y)
      for (int x = 0; x < pitch; ++x) p[y * pitch + x] = byteOf(n, y, x);
    return frame;
  });
}

std::vector<NamedArg> Named(const NumberArg numbers[4], const char* brightness) {
  std::vector<NamedArg> named;
  for (int i = 0; i < 4; ++i) {
    // An omitted number adds no argument at all, which leaves the plugin to apply its own default.
    if (numbers[i].kind == msvc_host::kFloat)
      named.push_back({msvc_host::kNumberNames[i], AVSValue(numbers[i].value)});
    // The value is kept as a float, which is exact for the integers used: the largest, 3600123,
    // lies below 2^24 = 16777216.
    if (numbers[i].kind == msvc_host::kInt)
      named.push_back({msvc_host::kNumberNames[i], AVSValue(static_cast<int>(numbers[i].value))});
  }
  // Must stay out when null, because Tinctessa and Tinctivo have no parameter of this name.
  if (brightness) named.push_back({"brightness", AVSValue(brightness)});
  return named;
}

unsigned Hash(const PVideoFrame& f) {
  return msvc_host::HashRows(f->GetReadPtr(), f->GetPitch(), f->GetRowSize(), f->GetHeight());
}

}  // namespace

int main(int argc, char** argv) {
  const char* plugin = argc > 1 ? argv[1] : TINCT_PLUGIN_PATH;
  try {
    // Declared ahead of the clips, so they are destroyed before the host whose plugin made them.
    tinct::host::ScriptHost host;
    host.LoadPlugin(plugin);
    for (int i = 0; i < msvc_host::kFrameCallCount; ++i) {
      const msvc_host::FrameCall& c = msvc_host::kFrameCalls[i];
      const VideoInfo vi = tinct::host::MakeVideoInfo(
          c.width, c.height, c.bytesPerPixel == 3 ? CS_BGR24 : CS_BGR32, msvc_host::kFramesPerCall);
      // Depends on the call's position in the table: call 4 gets seed 104 on both hosts.
      const unsigned seed = msvc_host::CallSeed(i);
      const PClip source = SourceOf(vi, [seed](int n, int y, int x) {
        return msvc_host::PatternByte(seed, static_cast<unsigned>(n), static_cast<unsigned>(y),
                                      static_cast<unsigned>(x));
      });
      const PClip out = host.Invoke(c.function, {source}, Named(c.numbers, c.brightness)).AsClip();
      for (int n = 0; n < msvc_host::kFramesPerCall; ++n) {
        // The source's hash is printed beside the output's, so differing lines show whether the
        // input or the filter's work differs.
        const unsigned in = Hash(source->GetFrame(n, host.Environment()));
        std::printf(msvc_host::kCallLine, i, c.function, msvc_host::PixelName(c.bytesPerPixel),
                    c.width, c.height, n, in, Hash(out->GetFrame(n, host.Environment())));
      }
    }
    // 4096 x 4096 is 16777216 pixels, as many as there are 24-bit colours.
    const VideoInfo all = tinct::host::MakeVideoInfo(4096, 4096, CS_BGR24, 1);
    const PClip everyColour = SourceOf(all, [](int, int y, int x) {
      return msvc_host::AllColoursByte(static_cast<unsigned>(y), static_cast<unsigned>(x));
    });
    const unsigned in = Hash(everyColour->GetFrame(0, host.Environment()));
    for (const char* function : msvc_host::kAllColourFunctions) {
      const PClip out =
          host.Invoke(function, {everyColour}, Named(msvc_host::kAllColourNumbers, nullptr))
              .AsClip();
      std::printf(msvc_host::kAllColoursLine, function, in,
                  Hash(out->GetFrame(0, host.Environment())));
    }
  } catch (const std::exception& e) {
    // The message goes to stderr, which keeps stdout to the lines that are compared; the exit code
    // marks the list as incomplete.
    std::fprintf(stderr, "msvc_host_expected: %s\n", e.what());
    return 1;
  }
  return 0;
}
