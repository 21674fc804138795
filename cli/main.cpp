// tinct: serves the frames of real media through the plugin's script functions.
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <iostream>
#include <memory>
#include <new>
#include <string>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
}

#include "cli/errors.h"
#include "cli/find_plugin.h"
#include "cli/frame_pattern.h"
#include "cli/input_files.h"
#include "cli/interrupt.h"
#include "cli/lut.h"
#include "cli/media_input.h"
#include "cli/media_output.h"
#include "cli/options.h"
#include "cli/pipeline.h"
#include "cli/plugin_chain.h"
#include "cli/printable.h"
#include "cli/progress.h"
#include "cli/script.h"
#include "cli/temp_output.h"
#include "cli/worker_threads.h"

#ifndef TINCT_VERSION
// Fallback for builds that pass no version of their own; the Version mode then prints "tinct 0".
#define TINCT_VERSION "0"
#endif

namespace tinct::cli {
namespace {

// Frame-sized blocks (decoder packets and frames) are freed and allocated again for every
// frame. Kept in one heap and never handed back to the kernel, they are reused without page
// faults; per-thread arenas would map and unmap their own heaps as frames cross threads.
void KeepFrameMemory() {
  mallopt(M_ARENA_MAX, 1);
  // Blocks of 33,554,432 bytes or more can still be mapped one by one. A 3840x2160 picture at 4
  // bytes a pixel is 33,177,600 bytes, so it just stays in the heap.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest glibc accepts
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

int ListFunctions(const Options& o) {
  PluginChain chain(FindPlugin(o.plugin));
  for (const host::FunctionInfo& f : chain.Functions()) std::cout << DescribeFunction(f) << "\n";
  return 0;
}

// Rewords a syntax error as a RuntimeError that says where in the script it arose, so main reports
// it like other run failures, with status 1.
std::vector<ScriptCall> Parse(const std::string& script) {
  try {
    return ParseScript(script);
  } catch (const ScriptSyntaxError& e) {
    throw RuntimeError(std::string("script error at ") + e.what());
  }
}

// The returned source holds a reference to inputs inside onOpen, and MediaInput keeps a copy of
// that callback for later opens. The InputFiles object must therefore outlive the MediaInput; Run
// declares it first for that reason.
InputSource SourceFor(const Options& o, InputFiles& inputs) {
  InputSource s;
  s.onOpen = [&inputs](const std::string& url) { inputs.AddOpened(url); };
  s.path = o.input;
  s.raw = o.rawIn;
  s.rawWidth = o.rawWidth;
  s.rawHeight = o.rawHeight;
  // Any name other than bgr24 becomes BGRA here, without an error.
  s.rawFormat = o.rawFormat == "bgr24" ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGRA;
  s.rawRate = AVRational{o.rateNum, o.rateDen};
  // A matrix or range that matches none of these names leaves the colour field as it was, so the
  // input's own tags decide. Setting either one for input that is not YUV makes MediaInput throw a
  // UsageError.
  if (o.matrix == "bt601") s.colour.matrix = AVCOL_SPC_SMPTE170M;
  if (o.matrix == "bt709") s.colour.matrix = AVCOL_SPC_BT709;
  if (o.matrix == "bt2020") s.colour.matrix = AVCOL_SPC_BT2020_NCL;
  if (o.range == "tv") s.colour.range = AVCOL_RANGE_MPEG;
  if (o.range == "pc") s.colour.range = AVCOL_RANGE_JPEG;
  return s;
}

// The input's frame count, and how it was found: only a count made by reading files is given
// bare, a container's word and an estimate from a duration say so.
struct FrameCount {
  std::string count, how;  // how: empty for a count made
};
FrameCount FrameCountOf(const VideoProps& p) {
  const std::string n = std::to_string(p.frameCount);
  switch (p.frameCountBasis) {
    case FrameCountBasis::kCounted:
      return {n, ""};
    case FrameCountBasis::kStated:
      return {n, "as the container states"};
    case FrameCountBasis::kStreamDuration:
      return {"about " + n, "estimated from the video stream's duration"};
    case FrameCountBasis::kContainerDuration:
      return {"about " + n, "estimated from the container's duration"};
    default:
      return {"unknown until read", ""};
  }
}

// What the source's samples are: YUV by its matrix (marked when assumed); grey (one or two
// components: gray, gray16, ya8, monob, ...) and RGB need none.
std::string SampleModel(const VideoProps& p) {
  if (IsYuv(p.format))
    return std::string(MatrixName(p.colour.matrix)) + (p.colour.matrixAssumed ? " (assumed)" : "");
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(p.format);
  const bool grey =
      d && !(d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) && d->nb_components <= 2;
  return grey ? "grey" : "RGB";
}

// `resultFrames`: the script's result's count (INT_MAX where the source's is unknown), or -1
// without a script.
void PrintInfo(const MediaInput& in, const VideoInfo& vi, int resultFrames) {
  const VideoProps& p = in.Props();
  std::printf("width: %d\nheight: %d\n", vi.width, vi.height);
  const bool shortened = resultFrames > 0 && resultFrames < INT_MAX &&
                         (p.frameCount <= 0 || resultFrames < p.frameCount);
  const FrameCount input = FrameCountOf(p);
  if (!shortened)
    std::printf("frames: %s%s%s%s\n", input.count.c_str(), input.how.empty() ? "" : " (",
                input.how.c_str(), input.how.empty() ? "" : ")");
  else if (p.frameCountBasis == FrameCountBasis::kCounted)
    std::printf("frames: %d\n", resultFrames);
  else if (p.frameCountBasis == FrameCountBasis::kUnknown)
    std::printf(
        "frames: at most %d (the script's result; the input's length is unknown until "
        "read)\n",
        resultFrames);
  else  // a source shorter than stated or estimated gives fewer
    std::printf("frames: at most %d (the script's result; the input has %s, %s)\n", resultFrames,
                input.count.c_str(), input.how.c_str());
  std::printf("frame rate: %u/%u (%.3f fps)\n", vi.fps_numerator, vi.fps_denominator,
              static_cast<double>(vi.fps_numerator) / vi.fps_denominator);
  std::printf("pixel type: %s\n", vi.IsRGB24() ? "RGB24" : vi.IsRGB32() ? "RGB32" : "other");
  const char* fmt = av_get_pix_fmt_name(p.format);
  std::printf("source: %s %s, %s, %s range%s\n",
              avcodec_get_name(in.Format()->streams[in.VideoStream()]->codecpar->codec_id),
              fmt ? fmt : "?", SampleModel(p).c_str(),
              p.colour.range == AVCOL_RANGE_JPEG ? "full" : "limited",
              p.colour.rangeAssumed ? " (assumed)" : "");
  std::printf("converter: %s\n", ConverterName(p.format, p.colour, AV_PIX_FMT_BGRA));
  for (unsigned i = 0; i < in.Format()->nb_streams; ++i) {
    const AVCodecParameters* a = in.Format()->streams[i]->codecpar;
    if (a->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    std::printf("audio: %s, %d Hz, %d channel%s\n", avcodec_get_name(a->codec_id), a->sample_rate,
                a->ch_layout.nb_channels, a->ch_layout.nb_channels == 1 ? "" : "s");
  }
}

// Everything about the output that can be checked without reading the input.
void CheckOutput(const Options& o, const OutputTarget& target, const InputFiles& inputs,
                 AVPixelFormat rgb) {
  const OutputPlan plan =
      PlanOutput(target.name, o.rawOut, rgb, false, VideoProps{},
                 target.kind != OutputTarget::Kind::kFile);  // unknown formats fail here
  if (o.frame >= 0 && plan.kind != OutputKind::Image)
    throw UsageError(
        "--frame chooses the picture of a single-image output (.png, .bmp, .tif, .jpg), which '" +
        o.output + "' is not");
  if (target.kind == OutputTarget::Kind::kDescriptor) {
    const std::string which =
        target.fd == STDOUT_FILENO ? "stdout" : "descriptor " + std::to_string(target.fd);
    if (inputs.HoldsDescriptor(target.fd))
      throw RuntimeError("refusing to overwrite the input '" + o.input + "': " + which +
                         " is one of its files");
    if (isatty(target.fd))
      throw RuntimeError("refusing to write video to a terminal; redirect " + which);
    return;
  }
  if (target.kind == OutputTarget::Kind::kStream) {
    inputs.RefuseToOverwrite(target.path);  // the FIFO the input is read from, say
    return;
  }
  if (!o.rawOut) FramePattern::CheckWidth(target.name);
  if (!o.rawOut && FramePattern::NumberInFolder(target.name))
    throw UsageError("output '" + o.output +
                     "' has a frame number in a folder name; only file names are numbered");
  if (plan.kind == OutputKind::ImageSequence) {
    const std::optional<FramePattern> pattern = FramePattern::Parse(target.path);
    if (pattern)
      for (int64_t n : pattern->NumbersPresent()) inputs.RefuseToOverwrite(pattern->Path(n));
  } else {
    inputs.RefuseToOverwrite(target.path);
  }
}

// A pipe of 1 MiB (the usual unprivileged limit) instead of 64 KiB: the reader at the other
// end gets frames in fewer, larger pieces and the two sides wait on each other less.
void WidenPipe(int fd) {
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) (void)fcntl(fd, F_SETPIPE_SZ, 1 << 20);
}

int Run(const Options& o) {
  InstallInterruptHandlers();
  SetInputInterruptFlag(InterruptFlag());
  const bool propertiesOnly = o.mode == Options::Mode::Info && !o.hasScript;
  const std::vector<ScriptCall> calls =
      propertiesOnly ? std::vector<ScriptCall>{} : Parse(o.script);
  const int threads = FrameThreads(o.threads);
  const AVPixelFormat rgb = o.rgb24 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGRA;

  const bool run = o.mode == Options::Mode::Run;
  if (!o.rawIn) FramePattern::CheckWidth(o.input);
  InputFiles inputs(o.input);
  OutputTarget target;
  std::unique_ptr<TempOutput> temp;
  if (run) {
    target = ResolveOutput(o.output, o.rawOut);
    CheckOutput(o, target, inputs, rgb);
    if (target.kind == OutputTarget::Kind::kFile)
      temp = std::make_unique<TempOutput>(target.path, target.sequence);
  }
  const bool toStdout =
      target.kind == OutputTarget::Kind::kDescriptor && target.fd == STDOUT_FILENO;

  if (propertiesOnly) {
    // The input as the plugin would get it; no plugin needed.
    MediaInput in(SourceFor(o, inputs), 1);
    const VideoProps& p = in.Props();
    VideoInfo vi;
    vi.width = p.width;
    vi.height = p.height;
    vi.fps_numerator = static_cast<unsigned>(p.frameRate.num);
    vi.fps_denominator = static_cast<unsigned>(p.frameRate.den);
    vi.pixel_type = rgb == AV_PIX_FMT_BGR24 ? CS_BGR24 : CS_BGR32;
    PrintInfo(in, vi, -1);
    return 0;
  }
  PluginChain chain(FindPlugin(o.plugin));
  MediaInput in(SourceFor(o, inputs), threads);
  if (!run) {
    FrameServer server(in, chain, calls, rgb, threads, false);
    PrintInfo(in, server.ResultInfo(), server.ResultInfo().num_frames);
    return 0;
  }
  const OutputPlan plan = PlanOutput(target.name, o.rawOut, rgb, HasAlpha(in.Props().format),
                                     in.Props(), target.kind != OutputTarget::Kind::kFile);
  const bool still = plan.kind == OutputKind::Image;
  FrameServer server(in, chain, calls, rgb, threads, still);

  const VideoProps& props = in.Props();
  Progress progress(!o.quiet && !still, o.maxFrames > 0 && props.frameCount > 0
                                            ? std::min(o.maxFrames, props.frameCount)
                                            : props.frameCount);
  int64_t frames = 1;
  {
    // A FIFO or a device is opened only now, once the input has been read from: a FIFO
    // waits here for its reader.
    struct Stream {
      int fd = -1;
      ~Stream() {
        if (fd >= 0) close(fd);
      }
    } stream;
    if (target.kind == OutputTarget::Kind::kStream) stream.fd = OpenStream(target);
    const int fd = target.kind == OutputTarget::Kind::kDescriptor ? target.fd : stream.fd;
    if (fd >= 0) WidenPipe(fd);
    MediaOutput out(plan, fd >= 0 ? "pipe:" + std::to_string(fd) : temp->WritePath(), props,
                    still ? nullptr : in.Format(), threads);
    if (!o.quiet)
      for (const std::string& d : out.Dropped())
        if (plan.kind == OutputKind::Video)
          std::fprintf(stderr, "tinct: note: %s not copied: the container cannot hold it\n",
                       d.c_str());
    if (!o.quiet)
      for (const std::string& c : out.Converted())
        std::fprintf(stderr,
                     "tinct: note: %s converted to AAC: the container cannot hold it as it is\n",
                     c.c_str());
    if (still)
      server.ServeStill(out, plan, o.frame < 0 ? 0 : o.frame);
    else
      frames = server.ServeVideo(out, plan, o.maxFrames, progress);
    out.Finish();
  }
  if (Interrupted()) throw RuntimeError("interrupted");
  // The input may have opened more files than its name shows (a playlist's segments, a
  // graph's movie source): none of them may be replaced either.
  inputs.AddOpenDescriptors();
  int files = temp ? temp->Commit(inputs) : 0;
  progress.Clear();
  // An earlier, longer run's later frames are not this run's to delete (ffmpeg keeps them
  // too), but a reader of the sequence would take them for part of it.
  if (plan.kind == OutputKind::ImageSequence && !o.quiet)
    if (const std::optional<FramePattern> pattern = FramePattern::Parse(target.path)) {
      struct stat st;
      const std::string next = pattern->Path(files + 1);
      if (lstat(next.c_str(), &st) == 0)
        std::fprintf(stderr,
                     "tinct: note: '%s' and any later files are an earlier run's, kept as they "
                     "were; this run wrote '%s' to '%s'\n",
                     Printable(next).c_str(), Printable(pattern->Path(1)).c_str(),
                     Printable(pattern->Path(files)).c_str());
    }
  if (!o.quiet) {
    double secs = progress.Seconds();
    std::fprintf(stderr, "tinct: %lld frame%s %dx%d %s in %.2f s (%.1f fps) -> %s (%s%s)\n",
                 static_cast<long long>(frames), frames == 1 ? "" : "s", props.width, props.height,
                 o.rgb24 ? "RGB24" : "RGB32", secs, secs > 0 ? frames / secs : 0.0,
                 toStdout ? "stdout" : Printable(o.output).c_str(), plan.describe.c_str(),
                 plan.kind == OutputKind::ImageSequence
                     ? (", " + std::to_string(files) + " files").c_str()
                     : "");
  }
  return 0;
}

}  // namespace
}  // namespace tinct::cli

int main(int argc, char** argv) {
  using namespace tinct::cli;
  KeepFrameMemory();  // before any thread starts
  Options o;
  try {
    o = ParseOptions(argc, argv);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "tinct: %s\nTry 'tinct --help' for more information.\n",
                 Printable(e.what()).c_str());
    return 2;
  }
  // The plugin carries its own copy of the pixel code and reads the level from the environment
  // when its filters are built, which happens later.
  if (!o.simd.empty()) setenv("TINCT_SIMD", o.simd.c_str(), 1);
  av_log_set_level(o.verbose ? AV_LOG_WARNING : AV_LOG_ERROR);
  CaptureInputLog(o.verbose);
  try {
    switch (o.mode) {
      case Options::Mode::Help:
        std::fputs(UsageText().c_str(), stdout);
        return 0;
      case Options::Mode::Version:
        std::printf("tinct %s\n", TINCT_VERSION);
        return 0;
      case Options::Mode::List:
        return ListFunctions(o);
      case Options::Mode::Lut:
        return WriteLut(o);
      default:
        return Run(o);
    }
  } catch (const UsageError& e) {
    std::fprintf(stderr, "tinct: %s\n", Printable(e.what()).c_str());
    return 2;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "tinct: not enough memory\n");
    return Interrupted() ? 128 + InterruptSignal() : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tinct: %s\n", Printable(e.what()).c_str());
    return Interrupted() ? 128 + InterruptSignal() : 1;
  }
}
