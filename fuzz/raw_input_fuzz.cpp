// The raw-input reader: headerless frames of a size and format the first bytes choose, read
// through FFmpeg and handed over as the plugin's source frames, must carry exactly the bytes
// of the file, whole frames only; a partial last frame is an error.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/buffer_frames.h"
#include "cli/errors.h"
#include "cli/media_input.h"
#include "cli/packed_rgb.h"

using namespace tinct;

namespace {

char g_scratch[] = "/tmp/tinct-raw-fuzz-XXXXXX";

// One file rewritten for every input, removed at exit.
std::string ScratchFile() {
  int fd = mkstemp(g_scratch);
  if (fd < 0) std::abort();
  close(fd);
  std::atexit([] { unlink(g_scratch); });
  return g_scratch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    cli::CaptureInputLog(false);
    return ScratchFile();
  }();
  if (size < 3 || size > (1 << 16)) return 0;
  cli::InputSource source;
  source.path = path;
  source.raw = true;
  source.rawWidth = 1 + data[0] % 48;
  source.rawHeight = 1 + data[1] % 16;
  source.rawFormat = data[2] & 1 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGRA;
  const int step = source.rawFormat == AV_PIX_FMT_BGR24 ? 3 : 4;
  const uint8_t* pixels = data + 3;
  const size_t bytes = size - 3;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(pixels, 1, bytes, f);
    std::fclose(f);
  }
  const size_t frameBytes = static_cast<size_t>(source.rawWidth) * source.rawHeight * step;
  const AVPixelFormat rgb = source.rawFormat;  // the plugin's layout, as tinct asks for it
  int64_t frames = 0;
  try {
    cli::MediaInput in(source, 1);
    const int rowSize = source.rawWidth * step;
    cli::FramePool pool(rowSize, source.rawHeight);
    while (cli::FramePtr decoded = in.NextFrame(nullptr)) {
      PVideoFrame frame = cli::AdoptDecoded(decoded.get(), rowSize);
      if (!frame) {
        frame = pool.Get();
        cli::PackedMove(source.rawFormat, decoded->data[0], decoded->linesize[0], rgb,
                        frame->GetWritePtr(), frame->GetPitch(), source.rawWidth, source.rawHeight);
      }
      const uint8_t* expected = pixels + frames * frameBytes;
      for (int y = 0; y < source.rawHeight; ++y)
        if (std::memcmp(frame->GetReadPtr() + y * frame->GetPitch(), expected + y * rowSize,
                        rowSize) != 0)
          std::abort();
      ++frames;
    }
    if (bytes % frameBytes != 0) std::abort();  // a partial frame must not pass as the end
  } catch (const cli::RuntimeError&) {
    if (bytes % frameBytes == 0 && bytes > 0) std::abort();  // whole frames read without an error
  }
  if (frames != static_cast<int64_t>(bytes / frameBytes) && bytes % frameBytes == 0) std::abort();
  host::RecycleFrames();
  return 0;
}
