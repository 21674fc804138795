// Frames owned by the host: made writable, adjusted in place, hashed for the Linux comparison.
#include "cases.h"
#include "host_frames.h"
#include "source_bytes_and_hash.h"

namespace msvc_host {
namespace {

enum class Bytes { kAll, kPadding, kAlpha };

// Here x is a byte offset within the pitch, not a pixel. On a 37 pixel RGB32 row of 148 bytes,
// kAlpha picks 3, 7 and so on up to 147 and kPadding picks 148 onwards; on RGB24 kAlpha picks
// nothing.
bool Selected(Bytes which, int x, int rowSize, int step) {
  switch (which) {
    case Bytes::kAll:
      return true;
    case Bytes::kPadding:
      return x >= rowSize;
    case Bytes::kAlpha:
      return x < rowSize && step == 4 && x % 4 == 3;
  }
  return false;
}

// Counts the selected bytes (whole pitch) of the frame that differ from the source's frame n;
// the first one's position goes to *where.
int Differences(const VideoFrame* frame, const SourceClip& source, int n, Bytes which,
                Text* where) {
  const int step = source.options.vi.IsRGB32() ? 4 : 3;
  const int rowBytes = frame->GetPitch() < 0 ? -frame->GetPitch() : frame->GetPitch();
  int count = 0;
  for (int y = 0; y < frame->GetHeight(); ++y) {
    const BYTE* row = frame->GetReadPtr() + y * frame->GetPitch();
    for (int x = 0; x < rowBytes; ++x) {
      if (!Selected(which, x, frame->GetRowSize(), step) || row[x] == source.ExpectedByte(n, y, x))
        continue;
      if (count++ == 0)
        *where =
            Text("row %d byte %d: 0x%02x, was 0x%02x", y, x, row[x], source.ExpectedByte(n, y, x));
    }
  }
  return count;
}

// Pixels (colour bytes) that differ from the source's.
int ChangedPixels(const VideoFrame* frame, const SourceClip& source, int n) {
  const int step = source.options.vi.IsRGB32() ? 4 : 3;
  int changed = 0;
  for (int y = 0; y < frame->GetHeight(); ++y) {
    const BYTE* row = frame->GetReadPtr() + y * frame->GetPitch();
    for (int x = 0; x < frame->GetRowSize(); x += step) {
      // Stops at the first colour byte that differs, so a pixel counts once however many of its
      // bytes changed. Alpha is left out.
      for (int c = 0; c < 3; ++c) {
        if (row[x + c] != source.ExpectedByte(n, y, x + c)) {
          ++changed;
          break;
        }
      }
    }
  }
  return changed;
}

const char* PixelTypeName(int pixelType) { return pixelType == CS_BGR24 ? "RGB24" : "RGB32"; }

constexpr int kRgbTypes[] = {CS_BGR24, CS_BGR32};

// Exclusive then shared frames, top-down, then bottom-up as FlipVertical hands them on.
struct Run {
  bool shared, bottomUp;
};
constexpr Run kRuns[] = {{false, false}, {true, false}, {false, true}, {true, true}};

struct Bgr {
  // The members follow the order of the bytes in a frame, so b goes with p[0], g with p[1] and r
  // with p[2].
  BYTE b, g, r;
};

// The colours of ColoursCase's rows by their codes.
struct Coded {
  char code;
  Bgr colour;
};
// Some codes are results of others: Y is y plus 10, d is k plus 10, and m is 255 / 3, the mean of
// a primary's three components.
constexpr Coded kColourCodes[] = {
    {'r', {0, 0, 255}},     {'g', {0, 255, 0}},     {'b', {255, 0, 0}},
    {'k', {0, 0, 0}},       {'w', {255, 255, 255}}, {'y', {100, 100, 100}},  // grey
    {'Y', {110, 110, 110}}, {'d', {10, 10, 10}},    {'m', {85, 85, 85}},     // greys
};

Bgr Colour(char code) {
  // An unknown code aborts instead of giving a default colour, so a typing error in a row cannot
  // pass as a real expectation.
  for (const Coded& c : kColourCodes)
    if (c.code == code) return c.colour;
  Abort("no colour '%c'", code);
}

}  // namespace

void WritableCase(Session& s) {
  HostEnvironment& env = *s.env;
  const NumberArg numbers[4] = {I(120), F(1.5f), kNo, kNo};
  for (const char* function : kFunctions) {
    for (const int pixelType : kRgbTypes) {
      PVideoFrame inPlace[2];  // the first exclusive run's output, which the others must equal
      for (const Run run : kRuns) {
        const bool shared = run.shared;
        SourceOptions options;
        options.vi = MakeVideoInfo(37, 9, pixelType, 2);  // odd width: the pitch has padding
        options.seed = 11;
        options.shared = shared;
        options.bottomUp = run.bottomUp;
        SourceClip* source = new SourceClip(options);
        const PClip held(source);
        const Text label("%s on %s %s %s frames",
                         static_cast<const char*>(CallText(function, numbers, nullptr)),
                         shared ? "shared" : "exclusive", run.bottomUp ? "bottom-up" : "top-down",
                         PixelTypeName(pixelType));
        Created made(s, CallArgs(function, source, numbers, nullptr));
        IClip* filter = made.FilterOf(static_cast<const char*>(label));
        if (!filter) continue;
        for (int n = 0; n < 2; ++n) {
          const int calls = env.makeWritableCalls, copies = env.makeWritableCopies;
          const PVideoFrame out = GetFrameOf(s, filter, n, label);
          if (!out.get()) continue;
          const Text what("%s, frame %d", static_cast<const char*>(label), n);
          const VideoFrame* original = source->lastFrame;
          Check(source->lastFrameEnv == s.env,
                "%s: the source got environment %p, not the host's %p",
                static_cast<const char*>(what), static_cast<void*>(source->lastFrameEnv),
                static_cast<void*>(s.env));
          Check(env.makeWritableCalls - calls == 1,
                "%s: MakeWritable called %d times, expected once", static_cast<const char*>(what),
                env.makeWritableCalls - calls);
          Text where("");
          if (shared) {
            Check(env.makeWritableCopies - copies == 1,
                  "%s: MakeWritable made %d copies of the shared frame, expected 1",
                  static_cast<const char*>(what), env.makeWritableCopies - copies);
            Check(out.get() != original, "%s: the shared frame itself came back",
                  static_cast<const char*>(what));
            const int changed = Differences(original, *source, n, Bytes::kAll, &where);
            Check(changed == 0, "%s: %d bytes of the shared original changed, first at %s",
                  static_cast<const char*>(what), changed, static_cast<const char*>(where));
            if (inPlace[n].get())
              Check(SameRows(out, inPlace[n]),
                    "%s: the copy's output differs from the in-place output",
                    static_cast<const char*>(what));
          } else {
            Check(env.makeWritableCopies == copies, "%s: MakeWritable copied an exclusive frame",
                  static_cast<const char*>(what));
            Check(out.get() == original,
                  "%s: frame %p came back, not the source's %p adjusted in place",
                  static_cast<const char*>(what), static_cast<const void*>(out.get()),
                  static_cast<const void*>(original));
            Check(original->vfb->sequence_number > source->lastFrameSequence,
                  "%s: the buffer's sequence_number stayed %ld: not written through GetWritePtr",
                  static_cast<const char*>(what), original->vfb->sequence_number);
            if (inPlace[n].get())
              Check(SameRows(out, inPlace[n]),
                    "%s: the output differs from the top-down frame's output",
                    static_cast<const char*>(what));
            else
              inPlace[n] = out;
          }
          if (!Check(out->GetRowSize() == options.vi.RowSize() &&
                         out->GetHeight() == options.vi.height,
                     "%s: frame of %d bytes by %d rows, expected %d by %d",
                     static_cast<const char*>(what), out->GetRowSize(), out->GetHeight(),
                     options.vi.RowSize(), options.vi.height))
            continue;
          const int padding = Differences(out.get(), *source, n, Bytes::kPadding, &where);
          Check(padding == 0, "%s: %d padding bytes changed, first at %s",
                static_cast<const char*>(what), padding, static_cast<const char*>(where));
          if (pixelType == CS_BGR32) {
            const int alpha = Differences(out.get(), *source, n, Bytes::kAlpha, &where);
            Check(alpha == 0, "%s: %d alpha bytes changed, first at %s",
                  static_cast<const char*>(what), alpha, static_cast<const char*>(where));
          }
          Check(GuardsIntact(out.get()),
                "%s: bytes before the first row or after the last were written",
                static_cast<const char*>(what));
          // A hue turn of 120 degrees moves every colour that is not grey.
          const int pixels = options.vi.width * options.vi.height;
          const int changed = ChangedPixels(out.get(), *source, n);
          Check(changed * 10 >= pixels * 9, "%s: only %d of %d pixels changed",
                static_cast<const char*>(what), changed, pixels);
        }
      }
    }
  }
}

void ColoursCase(Session& s) {
  struct Row {
    const char* function;
    NumberArg numbers[4];
    const char* brightness;
    // Code i of in must become code i of out, so both strings need the same length. With hue 120,
    // rgb becomes gbr: red turns green, green blue and blue red. Hues 480 and -240 are the same
    // turn, one full circle away. With bright 10, grey 100 becomes 110, black becomes 10 and white
    // stays at 255.
    const char* in;  // pixels along each row, repeated; colour codes as Colour's
    const char* out;
  };
  // What the colour models must do to primaries and greys, whatever their rounding.
  const Row rows[] = {
      {"Tinctora", {I(120), kNo, kNo, kNo}, nullptr, "rgbykw", "gbrykw"},
      {"Tinctessa", {I(120), kNo, kNo, kNo}, nullptr, "rgbykw", "gbrykw"},
      {"Tinctivo", {I(120), kNo, kNo, kNo}, nullptr, "rgbykw", "gbrykw"},
      {"Tinctora", {F(-120), kNo, kNo, kNo}, nullptr, "rgb", "brg"},
      {"Tinctora", {F(480), kNo, kNo, kNo}, "lightness", "rgb", "gbr"},
      {"Tinctivo", {I(-240), kNo, kNo, kNo}, nullptr, "rgb", "gbr"},
      {"Tinctora", {kNo, kNo, I(10), kNo}, nullptr, "ykwr", "Ydwr"},
      {"Tinctessa", {kNo, kNo, I(10), kNo}, nullptr, "ykw", "Ydw"},
      {"Tinctivo", {kNo, kNo, I(10), kNo}, nullptr, "ykw", "Ydw"},
      {"Tinctora", {kNo, F(0), kNo, kNo}, nullptr, "rgby", "wwwy"},
      {"Tinctivo", {kNo, F(0), kNo, kNo}, nullptr, "rgby", "mmmy"},
  };
  for (const Row& row : rows) {
    const int count = static_cast<int>(strlen(row.in));
    // Room for eight pixels; the longest row has six codes. A longer string needs a larger array.
    BYTE pixels[3 * 8];
    for (int i = 0; i < count; ++i) {
      const Bgr c = Colour(row.in[i]);
      pixels[3 * i] = c.b, pixels[3 * i + 1] = c.g, pixels[3 * i + 2] = c.r;
    }
    for (const int pixelType : kRgbTypes) {
      SourceOptions options;
      options.vi = MakeVideoInfo(13, 3, pixelType, 1);
      options.content = Content::kPixels;
      // The source gets a pointer to the local array, which is declared outside this loop and so
      // outlives the source.
      options.pixels = pixels;
      options.pixelCount = count;
      const PClip source = NewSource(options);
      const Text call = CallText(row.function, row.numbers, row.brightness);
      Created made(s, CallArgs(row.function, source.get(), row.numbers, row.brightness));
      IClip* filter = made.FilterOf(static_cast<const char*>(call));
      if (!filter) continue;
      const PVideoFrame out = GetFrameOf(s, filter, 0, call);
      if (!out.get()) continue;
      // The first pixel off, if any: one report per call is enough.
      const int step = pixelType == CS_BGR32 ? 4 : 3;
      // Both stay -1 when the frame is right. The inner break leaves the row, and the test of
      // wrongY ends the outer loop.
      int wrongY = -1, wrongI = -1;
      for (int y = 0; y < options.vi.height && wrongY < 0; ++y) {
        for (int i = 0; i < options.vi.width; ++i) {
          const BYTE* p = out->GetReadPtr() + y * out->GetPitch() + i * step;
          // The pattern restarts on each row: with six codes, pixel 12 is the first code again.
          const Bgr want = Colour(row.out[i % count]);
          if (p[0] != want.b || p[1] != want.g || p[2] != want.r) {
            wrongY = y, wrongI = i;
            break;
          }
        }
      }
      // The arguments of Check are worked out even when it passes, so -1 is replaced by 0 to keep
      // the pointer and the index inside the frame and the strings.
      const int y = wrongY < 0 ? 0 : wrongY, i = wrongI < 0 ? 0 : wrongI;
      const BYTE* p = out->GetReadPtr() + y * out->GetPitch() + i * step;
      const Bgr in = Colour(row.in[i % count]), want = Colour(row.out[i % count]);
      Check(wrongY < 0,
            "%s on %s: (B,G,R) (%d,%d,%d) became (%d,%d,%d), expected (%d,%d,%d) (row %d pixel %d)",
            static_cast<const char*>(call), PixelTypeName(pixelType), in.b, in.g, in.r, p[0], p[1],
            p[2], want.b, want.g, want.r, y, i);
    }
  }
}

void FramesCase(Session& s) {
  // The index picks the seed and is printed in the line, so moving a row of the table changes the
  // output of both hosts alike.
  for (int i = 0; i < kFrameCallCount; ++i) {
    const FrameCall& c = kFrameCalls[i];
    SourceOptions options;
    options.vi = MakeVideoInfo(c.width, c.height, c.bytesPerPixel == 3 ? CS_BGR24 : CS_BGR32,
                               kFramesPerCall);
    options.seed = CallSeed(i);
    SourceClip* source = new SourceClip(options);
    const PClip held(source);
    const Text call = CallText(c.function, c.numbers, c.brightness);
    Created made(s, CallArgs(c.function, source, c.numbers, c.brightness));
    IClip* filter = made.FilterOf(static_cast<const char*>(call));
    if (!filter) continue;
    for (int n = 0; n < kFramesPerCall; ++n) {
      // Asks the source directly. The frame is a temporary, released before the filter makes its
      // own request for the same number.
      const unsigned in = RowsHash(GetFrameOf(s, source, n, "a source"));
      const PVideoFrame out = GetFrameOf(s, filter, n, call);
      if (!out.get()) continue;
      // A frame of the wrong size prints no line, so the list also comes out short against the
      // expected one.
      if (!Check(out->GetRowSize() == options.vi.RowSize() && out->GetHeight() == c.height,
                 "%s: frame %d has %d bytes by %d rows, expected %d by %d",
                 static_cast<const char*>(call), n, out->GetRowSize(), out->GetHeight(),
                 options.vi.RowSize(), c.height))
        continue;
      printf(kCallLine, i, c.function, PixelName(c.bytesPerPixel), c.width, c.height, n, in,
             RowsHash(out));
    }
  }

  SourceOptions options;
  // One pixel for each of the 2^24 colours; at three bytes each the frame takes 48 MiB, which is
  // why it is worth sharing.
  options.vi = MakeVideoInfo(4096, 4096, CS_BGR24, 1);
  options.content = Content::kAllColours;
  options.shared = true;  // made once; each filter gets its copy through MakeWritable
  SourceClip* source = new SourceClip(options);
  const PClip held(source);
  // Hashed once, before any filter runs, and printed again in the line of each function.
  const unsigned in = RowsHash(GetFrameOf(s, source, 0, "the all-colours source"));
  for (const char* function : kAllColourFunctions) {
    const Text call = CallText(function, kAllColourNumbers, nullptr);
    Created made(s, CallArgs(function, source, kAllColourNumbers, nullptr));
    IClip* filter = made.FilterOf(static_cast<const char*>(call));
    if (!filter) continue;
    const PVideoFrame out = GetFrameOf(s, filter, 0, call);
    if (!out.get()) continue;
    if (!Check(out->GetRowSize() == 3 * 4096 && out->GetHeight() == 4096,
               "%s: frame of %d bytes by %d rows", static_cast<const char*>(call),
               out->GetRowSize(), out->GetHeight()))
      continue;
    // The format is the one the Linux program uses, so equal hashes give identical text.
    printf(kAllColoursLine, function, in, RowsHash(out));
  }
}

}  // namespace msvc_host
