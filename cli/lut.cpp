#include "cli/lut.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "cli/av_util.h"
#include "cli/errors.h"
#include "cli/find_plugin.h"
#include "cli/input_files.h"
#include "cli/interrupt.h"
#include "cli/options.h"
#include "cli/plugin_chain.h"
#include "cli/script.h"
#include "cli/temp_output.h"
#include "host/substitute/frames.h"
#include "host/substitute/source_clips.h"

namespace tinct::cli {
namespace {

// A level-16 Hald CLUT: 16^3 pixels a side, one pixel per 8-bit colour, red fastest.
constexpr int kHaldSide = 4096;
constexpr int kColours = 1 << 24;

// Every colour through the script, as one 4096x4096 frame in which pixel i (top row first) is
// colour i. The functions work per pixel, so where a colour sits in the frame does not matter;
// the table is read back from the same places.
ColourTable Evaluate(const Options& o) {
  std::vector<ScriptCall> calls;
  try {
    calls = ParseScript(o.script);
  } catch (const ScriptSyntaxError& e) {
    throw RuntimeError(std::string("script error at ") + e.what());
  }
  PluginChain chain(FindPlugin(o.plugin));
  const VideoInfo vi = host::MakeVideoInfo(kHaldSide, kHaldSide, CS_BGR32, 1);
  const PClip source = host::MakeCallbackClip(vi, [&vi](int) {
    PVideoFrame f = host::NewFrame(vi);
    BYTE* p = f->GetWritePtr();
    const int pitch = f->GetPitch();
    for (int y = 0; y < kHaldSide; ++y)
      for (int x = 0; x < kHaldSide; ++x) {
        const uint32_t c = static_cast<uint32_t>(y) * kHaldSide + static_cast<uint32_t>(x);
        BYTE* px = p + static_cast<ptrdiff_t>(y) * pitch + 4 * x;
        px[0] = static_cast<BYTE>(c >> 16);  // blue
        px[1] = static_cast<BYTE>(c >> 8);   // green
        px[2] = static_cast<BYTE>(c);        // red
        px[3] = 255;
      }
    return f;
  });
  ColourTable table(kColours);
  {
    AppliedChain applied = chain.Apply(calls, source);
    const PClip result = applied.Result();
    const VideoInfo& out = result->GetVideoInfo();
    // A table holds a colour for a colour: anything that reshapes, retimes or changes the
    // format of the clip has none to give.
    if (out.width != vi.width || out.height != vi.height || out.pixel_type != vi.pixel_type ||
        out.num_frames < 1)
      throw RuntimeError(
          "--lut needs a script that maps colours to colours; its result is not the source's "
          "RGB32 picture of every colour");
    const PVideoFrame f = result->GetFrame(0, chain.Environment());
    if (f->GetRowSize() != 4 * kHaldSide || f->GetHeight() != kHaldSide)
      throw RuntimeError("--lut: the script's frame is not the size of its clip");
    const BYTE* p = f->GetReadPtr();
    const int pitch = f->GetPitch();
    for (int y = 0; y < kHaldSide; ++y)
      for (int x = 0; x < kHaldSide; ++x) {
        const BYTE* px = p + static_cast<ptrdiff_t>(y) * pitch + 4 * x;
        table[static_cast<size_t>(y) * kHaldSide + static_cast<size_t>(x)] = {px[2], px[1], px[0]};
      }
  }
  host::RecycleFrames();
  return table;
}

// The Hald picture as PNG, by FFmpeg's encoder (8-bit RGB, no alpha).
std::string HaldPng(const ColourTable& table) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
  if (!codec) throw RuntimeError("this FFmpeg has no PNG encoder");
  CodecContextPtr enc(avcodec_alloc_context3(codec));
  if (!enc) throw std::bad_alloc();
  enc->width = kHaldSide;
  enc->height = kHaldSide;
  enc->pix_fmt = AV_PIX_FMT_RGB24;
  enc->time_base = AVRational{1, 25};
  enc->color_range = AVCOL_RANGE_JPEG;
  if (avcodec_open2(enc.get(), codec, nullptr) < 0)
    throw RuntimeError("cannot open FFmpeg's PNG encoder");
  FramePtr frame = NewAvFrame();
  frame->format = AV_PIX_FMT_RGB24;
  frame->width = kHaldSide;
  frame->height = kHaldSide;
  if (av_frame_get_buffer(frame.get(), 0) < 0) throw std::bad_alloc();
  for (int y = 0; y < kHaldSide; ++y) {
    uint8_t* row = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
    for (int x = 0; x < kHaldSide; ++x) {
      const auto& c = table[static_cast<size_t>(y) * kHaldSide + static_cast<size_t>(x)];
      row[3 * x] = c[0], row[3 * x + 1] = c[1], row[3 * x + 2] = c[2];
    }
  }
  frame->pts = 0;
  PacketPtr pkt = NewAvPacket();
  std::string bytes;
  if (avcodec_send_frame(enc.get(), frame.get()) < 0 || avcodec_send_frame(enc.get(), nullptr) < 0)
    throw RuntimeError("FFmpeg's PNG encoder refused the Hald picture");
  while (avcodec_receive_packet(enc.get(), pkt.get()) == 0) {
    bytes.append(reinterpret_cast<const char*>(pkt->data), static_cast<size_t>(pkt->size));
    av_packet_unref(pkt.get());
  }
  if (bytes.empty()) throw RuntimeError("FFmpeg's PNG encoder gave nothing for the Hald picture");
  return bytes;
}

void WriteAll(const std::string& path, const std::string& bytes, const std::string& shown) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw RuntimeError("cannot write '" + shown + "'");
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !written) throw RuntimeError("cannot write '" + shown + "'");
}

}  // namespace

int WriteLut(const Options& o) {
  InstallInterruptHandlers();
  const bool png = ExtensionOf(o.lut) == "png";  // else .cube: ParseOptions allows no other
  const OutputTarget target = ResolveOutput(o.lut, true);
  if (target.kind != OutputTarget::Kind::kFile)
    throw RuntimeError("--lut writes a file; '" + o.lut + "' is not one");
  TempOutput temp(target.path, false);  // fails now if the folder cannot take it
  const ColourTable table = Evaluate(o);
  WriteAll(temp.WritePath(), png ? HaldPng(table) : CubeText(table, o.lutSize, o.script), o.lut);
  if (Interrupted()) throw RuntimeError("interrupted");
  temp.Commit(InputFiles(""));
  if (!o.quiet)
    std::fprintf(stderr, "tinct: %s -> %s\n",
                 png ? "Hald CLUT level 16 (4096x4096)"
                     : ("3D LUT of " + std::to_string(o.lutSize) + " nodes a side").c_str(),
                 o.lut.c_str());
  return 0;
}

}  // namespace tinct::cli
