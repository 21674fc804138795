/*
 * Builds one-row clips with known bytes, reads frames back as colours, raw bytes or a checksum,
 * and turns a script error into text. The clips mark alpha and padding, so a test that compares
 * raw bytes notices a write there, while the colour and checksum readers stop at the row size.
 */
#include "plugin_harness.h"

#include <ostream>

namespace tinct::test {

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

PClip PixelClip(int pixelType, const std::vector<Rgb>& pixels) {
  const VideoInfo vi = host::MakeVideoInfo(static_cast<int>(pixels.size()), 1, pixelType, 1);
  return host::MakeCallbackClip(vi, [vi, pixels, pixelType](int) {
    PVideoFrame f = host::NewFrame(vi);
    BYTE* p = f->GetWritePtr();
    // Every bit of CS_BGR24 is compared because CS_BGR32 shares some of them; a plain nonzero test
    // would match both.
    const int step = (pixelType & CS_BGR24) == CS_BGR24 ? 3 : 4;
    // The whole row is marked first and the pixels overwrite their part, which leaves the marker
    // in the padding.
    for (int i = 0; i < f->GetPitch(); ++i) p[i] = kPadding;
    for (size_t i = 0; i < pixels.size(); ++i) {
      BYTE* px = p + i * step;
      px[0] = static_cast<BYTE>(pixels[i].b);
      px[1] = static_cast<BYTE>(pixels[i].g);
      px[2] = static_cast<BYTE>(pixels[i].r);
      if (step == 4) px[3] = kAlpha;
    }
    return f;
  });
}

std::vector<Rgb> Pixels(const PVideoFrame& frame, int pixelStep) {
  std::vector<Rgb> out;
  const BYTE* p = frame->GetReadPtr();
  for (int x = 0; x + pixelStep <= frame->GetRowSize(); x += pixelStep)
    out.push_back({p[x + 2], p[x + 1], p[x]});
  return out;
}

std::vector<BYTE> AllBytes(const PVideoFrame& frame) {
  const BYTE* p = frame->GetReadPtr();
  return std::vector<BYTE>(p, p + static_cast<size_t>(frame->GetPitch()) * frame->GetHeight());
}

uint64_t Fnv1a(const BYTE* p, size_t n, uint64_t h) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// One hash runs on through all rows and skips padding, so the pitch does not affect it.
uint64_t HashRows(const PVideoFrame& frame) {
  uint64_t h = 14695981039346656037ull;
  for (int y = 0; y < frame->GetHeight(); ++y) {
    h = Fnv1a(frame->GetReadPtr() + static_cast<size_t>(y) * frame->GetPitch(),
              static_cast<size_t>(frame->GetRowSize()), h);
  }
  return h;
}

std::string ErrorOf(host::ScriptHost& h, const std::string& function,
                    const std::vector<AVSValue>& positional,
                    const std::vector<host::NamedArg>& named) {
  // Only script errors become text; another exception type passes through to the caller.
  try {
    h.Invoke(function, positional, named);
  } catch (const host::ScriptError& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace tinct::test
