// The script parser, argument binding and the loaded plugin: any text either fails with a
// script error or gives a clip whose frame is the source's size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cli/errors.h"
#include "cli/plugin_chain.h"
#include "cli/script.h"
#include "host/substitute/frames.h"
#include "host/substitute/source_clips.h"

using namespace tinct;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static cli::PluginChain chain(TINCT_PLUGIN_FILE);
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<cli::ScriptCall> calls;
  try {
    calls = cli::ParseScript(text);
  } catch (const cli::ScriptSyntaxError&) {
    return 0;
  }
  if (calls.size() > 8) return 0;  // each instance holds about 1 MiB of tables
  // Odd widths reach the fast paths' loop tails; the length picks the pixel type.
  const VideoInfo vi = host::MakeVideoInfo(7, 3, size % 2 ? CS_BGR24 : CS_BGR32, 1);
  try {
    PClip source = host::MakeCallbackClip(vi, [&](int) {
      PVideoFrame f = host::NewFrame(vi);
      for (int y = 0; y < vi.height; ++y)
        for (int x = 0; x < vi.RowSize(); ++x)
          f->GetWritePtr()[y * f->GetPitch() + x] = static_cast<BYTE>(x * 37 + y * 91 + size);
      return f;
    });
    const cli::AppliedChain applied = chain.Apply(calls, source);
    PClip result = applied.Result();
    PVideoFrame frame = result->GetFrame(0, chain.Environment());
    if (frame->GetRowSize() != vi.RowSize() || frame->GetHeight() != vi.height) std::abort();
  } catch (const cli::RuntimeError&) {
  }
  host::RecycleFrames();
  return 0;
}
