// Prints a checksum of every output frame for a fixed set of clips and script calls. Built for
// Linux and for Win32: the two outputs must be identical.
#include <cinttypes>
#include <cstdio>

#include "plugin_harness.h"

namespace {

using tinct::host::NamedArg;

// One line of the printed table: the function to call, the pixel layout of its source clip and the
// named arguments. An empty list leaves every parameter at its default.
struct Call {
  const char* function;
  int pixelType;
  std::vector<NamedArg> named;
};

}  // namespace

int main(int argc, char** argv) {
  const char* plugin = argc > 1 ? argv[1] : TINCT_PLUGIN_PATH;
  try {
    tinct::host::ScriptHost host;
    host.LoadPlugin(plugin);
    // A call's place in this list is printed and also goes into its source clip, so add new calls
    // at the end: one put in the middle renumbers the lines after it and changes their input.
    const std::vector<Call> calls = {
        {"Tinctora", CS_BGR32, {}},
        {"Tinctora", CS_BGR24, {{"hue", 120}}},
        {"Tinctora", CS_BGR32, {{"hue", -30.5}, {"sat", 1.1}, {"bright", -0.1}, {"cont", 1.2}}},
        {"Tinctora", CS_BGR24, {{"sat", 2}, {"brightness", "LightNess"}}},
        {"Tinctora", CS_BGR32, {{"hue", 1e30}, {"sat", 20}, {"cont", 30}, {"bright", 300}}},
        {"Tinctessa", CS_BGR24, {{"hue", 10.5}, {"sat", 0.5}, {"bright", 50}}},
        {"Tinctessa", CS_BGR32, {{"sat", -1}, {"cont", 0.7}}},
        {"Tinctivo", CS_BGR32, {}},
        {"Tinctivo", CS_BGR24, {{"hue", 200}, {"sat", 3}, {"bright", 20}, {"cont", 1.5}}},
        {"Tinctivo", CS_BGR32, {{"hue", -0.4}, {"sat", 0.25}, {"bright", -40}, {"cont", 17}}},
    };
    int index = 0;
    for (const Call& c : calls) {
      // In RGB24 a row of 257 pixels is 771 bytes, not a multiple of four, so rows of odd length
      // are covered too.
      const PClip src =
          tinct::host::MakeMemoryClip(tinct::host::MakeVideoInfo(257, 67, c.pixelType, 3),
                                      {static_cast<uint32_t>(100 + index), false});
      const PClip out = host.Invoke(c.function, {src}, c.named).AsClip();
      for (int n = 0; n < 3; ++n) {
        // The source is hashed as well, so when two platforms disagree the "in" column tells a
        // different input from a different adjustment.
        const uint64_t in = tinct::test::HashRows(src->GetFrame(n, nullptr));
        const uint64_t adjusted = tinct::test::HashRows(out->GetFrame(n, host.Environment()));
        std::printf("%2d %-9s frame %d  in %016" PRIx64 "  out %016" PRIx64 "\n", index, c.function,
                    n, in, adjusted);
      }
      ++index;
    }
    // Every one of the 16,777,216 colours once, through each function.
    const VideoInfo all = tinct::host::MakeVideoInfo(4096, 4096, CS_BGR24, 1);
    // 4096 x 4096 is exactly 2^24, one pixel for each 24-bit colour.
    const PClip everyColour = tinct::host::MakeCallbackClip(all, [all](int) {
      PVideoFrame f = tinct::host::NewFrame(all);
      for (int y = 0; y < 4096; ++y) {
        BYTE* row = f->GetWritePtr() + static_cast<size_t>(y) * f->GetPitch();
        for (int x = 0; x < 4096; ++x) {
          // The pixel's index is its colour, lowest byte first: y = 1, x = 2 gives 4098 =
          // 0x001002, so blue 0x02, green 0x10, red 0.
          const uint32_t colour = static_cast<uint32_t>(y) * 4096 + static_cast<uint32_t>(x);
          row[3 * x] = static_cast<BYTE>(colour);
          row[3 * x + 1] = static_cast<BYTE>(colour >> 8);
          row[3 * x + 2] = static_cast<BYTE>(colour >> 16);
        }
      }
      return f;
    });
    const std::vector<NamedArg> numbers = {
        {"hue", 77.7}, {"sat", 1.3}, {"bright", 6}, {"cont", 1.1}};
    for (const char* f : {"Tinctora", "Tinctessa", "Tinctivo"}) {
      const PClip out = host.Invoke(f, {everyColour}, numbers).AsClip();
      std::printf("all colours %-9s out %016" PRIx64 "\n", f,
                  tinct::test::HashRows(out->GetFrame(0, host.Environment())));
    }
  } catch (const std::exception& e) {
    // Failures go to stderr, which leaves stdout with checksums alone for the comparison.
    std::fprintf(stderr, "frame_checksums: %s\n", e.what());
    return 1;
  }
  return 0;
}
