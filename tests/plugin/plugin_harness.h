// Test helpers: the plugin loaded into the substitute host, clips of chosen pixels, frame bytes,
// and the core applied directly as the reference for what the plugin must produce.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/transform.h"
#include "host/substitute/frames.h"
#include "host/substitute/script_host.h"
#include "host/substitute/source_clips.h"

namespace tinct::test {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& os, const Rgb& c);

constexpr BYTE kAlpha = 0x5A;    // alpha of every RGB32 pixel made here
constexpr BYTE kPadding = 0xC3;  // every byte past rowSize

// A one-row clip of the given pixels (alpha and padding set to the markers above), frames fresh.
PClip PixelClip(int pixelType, const std::vector<Rgb>& pixels);
std::vector<Rgb> Pixels(const PVideoFrame& frame, int pixelStep);

// Every byte of the frame, padding included.
std::vector<BYTE> AllBytes(const PVideoFrame& frame);
uint64_t Fnv1a(const BYTE* p, size_t n, uint64_t h = 14695981039346656037ull);
uint64_t HashRows(const PVideoFrame& frame);

// A copy of the frame adjusted by the core directly.
inline std::vector<BYTE> Reference(const PVideoFrame& source, const Transform& t, int pixelStep) {
  std::vector<BYTE> out = AllBytes(source);
  t.Process(FrameView{out.data(), source->GetPitch(), source->GetRowSize(), source->GetHeight(),
                      pixelStep});
  return out;
}

// The same with a transform built for the purpose.
inline std::vector<BYTE> ReferenceWith(const PVideoFrame& source, int pixelStep, Model model,
                                       const Parameters& params) {
  return Reference(source, *MakeTransform(model, params), pixelStep);
}

// Script error text of a call, or "no error".
std::string ErrorOf(host::ScriptHost& h, const std::string& function,
                    const std::vector<AVSValue>& positional,
                    const std::vector<host::NamedArg>& named = {});

}  // namespace tinct::test
