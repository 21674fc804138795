#include "cli/pipeline.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <new>
#include <unordered_map>

#include "cli/buffer_frames.h"
#include "cli/errors.h"
#include "cli/interrupt.h"
#include "cli/packed_rgb.h"
#include "cli/worker_threads.h"
#include "host/substitute/frames.h"
#include "host/substitute/source_clips.h"

namespace tinct::cli {

ConverterPool::ConverterPool(int width, int height, AVPixelFormat src, ColourTag srcTag,
                             AVPixelFormat dst, ColourTag dstTag)
    : width_(width), height_(height), src_(src), dst_(dst), srcTag_(srcTag), dstTag_(dstTag) {
  idle_.push_back(
      std::make_unique<Converter>(width_, height_, src_, srcTag_, dst_, dstTag_));  // fail early
}

void ConverterPool::Convert(const uint8_t* const srcPlanes[], const int srcPitches[],
                            uint8_t* const dstPlanes[], const int dstPitches[]) {
  std::unique_ptr<Converter> c;
  {
    std::lock_guard<std::mutex> lock(m_);
    if (!idle_.empty()) {
      c = std::move(idle_.back());
      idle_.pop_back();
    }
  }
  if (!c) c = std::make_unique<Converter>(width_, height_, src_, srcTag_, dst_, dstTag_);
  c->Convert(srcPlanes, srcPitches, dstPlanes, dstPitches);
  std::lock_guard<std::mutex> lock(m_);
  idle_.push_back(std::move(c));
}

// Frames the source clip can hand out: input frames by number, each once (video), or one whole
// picture cut into row bands (still).
struct FrameServer::Sources {
  std::mutex m;
  std::unordered_map<int, PVideoFrame> decoded;  // an empty handle: already handed out
  PVideoFrame picture;                           // still mode: the whole converted picture
  int bandHeight = 0;
};

namespace {

VideoInfo InfoFor(const VideoProps& p, AVPixelFormat rgb) {
  VideoInfo vi;
  vi.width = p.width;
  vi.height = p.height;
  vi.fps_numerator = static_cast<unsigned>(p.frameRate.num);
  vi.fps_denominator = static_cast<unsigned>(p.frameRate.den);
  vi.num_frames =
      p.frameCount > 0 && p.frameCount < INT_MAX ? static_cast<int>(p.frameCount) : INT_MAX;
  vi.pixel_type = rgb == AV_PIX_FMT_BGR24 ? CS_BGR24 : CS_BGR32;
  return vi;
}

const char* PixelTypeName(const VideoInfo& vi) {
  return vi.IsRGB24() ? "RGB24" : vi.IsRGB32() ? "RGB32" : "another pixel type";
}

// Names what differs. For a still, the chain was built on bands of its rows: a height that
// changed is told as the band's, never as the picture's.
void CheckResult(const VideoInfo& src, const VideoInfo& out, bool still, bool bands) {
  std::string wrong;
  const auto add = [&](const std::string& what) { wrong += (wrong.empty() ? "" : ", ") + what; };
  if (out.width != src.width)
    add(std::to_string(out.width) + " pixels wide instead of " + std::to_string(src.width));
  if (out.height != src.height)
    add(bands
            ? "bands of " + std::to_string(out.height) + " rows instead of " +
                  std::to_string(src.height)
            : std::to_string(out.height) + " pixels high instead of " + std::to_string(src.height));
  if (out.pixel_type != src.pixel_type)
    add(std::string(PixelTypeName(out)) + " instead of " + PixelTypeName(src));
  if (!wrong.empty())
    throw RuntimeError("the script's result is " + wrong +
                       "; tinct writes clips of the input's size and format");
  // The output is timed by the input's frames: a result at another rate would be written wrongly.
  const std::string rate =
      std::to_string(out.fps_numerator) + "/" + std::to_string(out.fps_denominator);
  if (out.fps_numerator == 0 || out.fps_denominator == 0)
    throw RuntimeError("the script's result has no valid frame rate (" + rate + ")");
  if (uint64_t{out.fps_numerator} * src.fps_denominator !=
      uint64_t{src.fps_numerator} * out.fps_denominator)
    throw RuntimeError("the script's result runs at " + rate + " fps, not the input's " +
                       std::to_string(src.fps_numerator) + "/" +
                       std::to_string(src.fps_denominator) +
                       "; tinct writes clips at the input's rate");
  if (out.num_frames <= 0) throw RuntimeError("the script's result has no frames");
  // A picture is served as row bands, every one of which the result must give back.
  if (still && out.num_frames < src.num_frames)
    throw RuntimeError(
        "the script's result is shorter than its source; tinct cannot serve a picture through it");
}

// A refused allocation says nothing by itself: name what it was for.
RuntimeError NoMemoryForFrames(const VideoInfo& vi) {
  return RuntimeError("not enough memory for frames of " + std::to_string(vi.width) + "x" +
                      std::to_string(vi.height) + " pixels");
}

PVideoFrame NewFrameOrFail(const VideoInfo& vi) {
  try {
    return host::NewFrame(vi);
  } catch (const std::bad_alloc&) {
    throw NoMemoryForFrames(vi);
  }
}

}  // namespace

FrameServer::FrameServer(MediaInput& in, PluginChain& chain, const std::vector<ScriptCall>& calls,
                         AVPixelFormat rgb, int threads, bool still)
    : in_(in),
      chain_(chain),
      rgb_(rgb),
      threads_(std::max(1, threads)),
      sources_(std::make_unique<Sources>()) {
  const VideoProps& p = in.Props();
  sourceInfo_ = InfoFor(p, rgb);
  // The chain is built once: on the input's frames, or for a still on bands of its rows
  // (bands of at least 16 rows, a few per thread so uneven bands even out).
  VideoInfo clipInfo = sourceInfo_;
  if (still) {
    const int height = sourceInfo_.height;
    const int bands = threads_ == 1 ? 1 : std::max(1, std::min(threads_ * 4, height / 16));
    sources_->bandHeight = (height + bands - 1) / bands;
    clipInfo.height = sources_->bandHeight;
    clipInfo.num_frames = (height + sources_->bandHeight - 1) / sources_->bandHeight;
  }
  source_ = host::MakeCallbackClip(clipInfo, [this](int n) { return Produce(n); });
  applied_ = chain_.Apply(calls, source_, still);
  result_ = applied_.Result();
  CheckResult(clipInfo, result_->GetVideoInfo(), still, clipInfo.height != sourceInfo_.height);
  resultInfo_ = result_->GetVideoInfo();
  resultInfo_.height = sourceInfo_.height;
  // A result shorter than its source (as a trim would make) is served to its end and no further;
  // otherwise every frame of the input is.
  if (!still && resultInfo_.num_frames < sourceInfo_.num_frames)
    resultFrames_ = resultInfo_.num_frames;
  resultInfo_.num_frames = std::min(resultInfo_.num_frames, sourceInfo_.num_frames);
  toRgb_ = std::make_unique<ConverterPool>(p.width, p.height, p.format, p.colour, rgb,
                                           ColourTag{AVCOL_SPC_RGB, AVCOL_RANGE_JPEG});
  if (!still) pool_ = std::make_unique<FramePool>(sourceInfo_.RowSize(), sourceInfo_.height);
  rawReads_ = !still && in.RawFrameBytes() > 0 && p.format == rgb_;
}

FrameServer::~FrameServer() {
  result_ = PClip();
  applied_.Release();
  source_ = PClip();
  host::RecycleFrames();  // decoded pictures go back to FFmpeg now, not at the next run's first
                          // frame
}

PVideoFrame FrameServer::Produce(int n) {
  {
    std::lock_guard<std::mutex> lock(sources_->m);
    if (sources_->picture) {
      // Band n of the picture; rows past its bottom repeat the last row.
      const int bh = sources_->bandHeight;
      PVideoFrame band = host::NewFrame(sourceInfo_.RowSize(), bh);
      const VideoFrame& pic = *sources_->picture.get();
      for (int y = 0; y < bh; ++y) {
        int sy = std::min(n * bh + y, pic.GetHeight() - 1);
        std::memcpy(band->GetWritePtr() + static_cast<ptrdiff_t>(y) * band->GetPitch(),
                    pic.GetReadPtr() + static_cast<ptrdiff_t>(sy) * pic.GetPitch(),
                    pic.GetRowSize());
      }
      return band;
    }
    auto it = sources_->decoded.find(n);
    if (it == sources_->decoded.end())
      throw RuntimeError("the script asked for frame " + std::to_string(n) +
                         ", which is not being served (tinct serves each frame in turn)");
    if (!it->second)
      throw RuntimeError("the script asked for frame " + std::to_string(n) +
                         " twice (tinct hands each input frame out once)");
    // Handed over exclusively, so the plugin adjusts it in place.
    return std::move(it->second);
  }
}

PVideoFrame FrameServer::ToSource(AVFrame* decoded) {
  const VideoProps& p = in_.Props();
  if (IsPackedMove(p.format, rgb_)) {
    // Already the plugin's layout: the decoded picture itself when nobody else holds it.
    if (PVideoFrame own = AdoptDecoded(decoded, sourceInfo_.RowSize())) {
      if (p.format != rgb_) FillOpaqueAlpha(own->GetWritePtr(), own->GetPitch(), p.width, p.height);
      return own;
    }
    PVideoFrame frame = pool_->Get();
    PackedMove(p.format, decoded->data[0], decoded->linesize[0], rgb_, frame->GetWritePtr(),
               frame->GetPitch(), p.width, p.height);
    return frame;
  }
  PVideoFrame frame = pool_->Get();
  uint8_t* dst[4] = {frame->GetWritePtr(), nullptr, nullptr, nullptr};
  int dstPitch[4] = {frame->GetPitch(), 0, 0, 0};
  toRgb_->Convert(decoded->data, decoded->linesize, dst, dstPitch);
  return frame;
}

FramePtr FrameServer::ToOutput(const PVideoFrame& frame, const OutputPlan& plan) {
  if (frame->GetRowSize() != resultInfo_.RowSize() || frame->GetHeight() != resultInfo_.height)
    throw RuntimeError("the script returned a frame of the wrong size");
  // FFV1's BGR0 ignores the fourth byte, so BGRA pixels serve as they are.
  const bool sameLayout =
      plan.pixelFormat == rgb_ ||
      (plan.pixelFormat == AV_PIX_FMT_BGR0 && rgb_ == AV_PIX_FMT_BGRA && plan.encoder == "ffv1");
  if (sameLayout)
    if (FramePtr shared = ReferAsAvFrame(frame, plan.pixelFormat, resultInfo_.width)) return shared;
  FramePtr out = NewAvFrame();
  AVFrame* dst = out.get();
  dst->format = plan.pixelFormat;
  dst->width = resultInfo_.width;
  dst->height = resultInfo_.height;
  int err = av_frame_get_buffer(dst, 0);
  if (err < 0) throw RuntimeError("out of memory for an output frame");
  const uint8_t* src[4] = {frame->GetReadPtr(), nullptr, nullptr, nullptr};
  int srcPitch[4] = {frame->GetPitch(), 0, 0, 0};
  if (plan.pixelFormat == rgb_) {
    av_image_copy_plane(dst->data[0], dst->linesize[0], src[0], srcPitch[0], frame->GetRowSize(),
                        frame->GetHeight());
    return out;
  }
  if (!fromRgb_) throw RuntimeError("internal: no output converter");
  fromRgb_->Convert(src, srcPitch, dst->data, dst->linesize);
  return out;
}

std::exception_ptr FrameServer::NamingMemory(std::exception_ptr e) const {
  try {
    std::rethrow_exception(e);
  } catch (const std::bad_alloc&) {
    return std::make_exception_ptr(NoMemoryForFrames(sourceInfo_));
  } catch (...) {
    return e;
  }
}

PVideoFrame FrameServer::ReadRaw(int n) {
  PVideoFrame frame = pool_->Get();
  in_.ReadRawFrame(n, frame->GetWritePtr(), frame->GetPitch());
  return frame;
}

FramePtr FrameServer::ServeFrame(int n, FramePtr decoded, PVideoFrame source, int64_t pts,
                                 const OutputPlan& plan, IScriptEnvironment* env) {
  if (decoded) {
    source = ToSource(decoded.get());
    decoded.reset();
  } else if (!source) {
    source = ReadRaw(n);
  }
  {
    std::lock_guard<std::mutex> lock(sources_->m);
    sources_->decoded[n] = std::move(source);
  }
  PVideoFrame result = result_->GetFrame(n, env);
  {
    std::lock_guard<std::mutex> lock(sources_->m);
    sources_->decoded.erase(n);
  }
  FramePtr encoded = ToOutput(result, plan);
  encoded->pts = pts;
  return encoded;
}

void FrameServer::ServeStill(MediaOutput& out, const OutputPlan& plan, int64_t frameIndex) {
  FramePtr f;
  for (int64_t n = 0; n <= frameIndex; ++n) {
    if (Interrupted()) throw RuntimeError("interrupted");
    f = in_.NextFrame(nullptr);
    if (!f) {
      if (n == 0) throw RuntimeError("input '" + in_.Name() + "' has no frames");
      throw RuntimeError("input '" + in_.Name() + "' has only " + std::to_string(n) + " frame" +
                         (n == 1 ? "" : "s") + "; frame " + std::to_string(frameIndex) +
                         " does not exist");
    }
  }
  const int height = sourceInfo_.height;
  PVideoFrame picture = NewFrameOrFail(sourceInfo_);
  {
    uint8_t* dst[4] = {picture->GetWritePtr(), nullptr, nullptr, nullptr};
    int dstPitch[4] = {picture->GetPitch(), 0, 0, 0};
    toRgb_->Convert(f->data, f->linesize, dst, dstPitch);
  }
  f.reset();

  const int bandHeight = sources_->bandHeight;
  if (bandHeight <= 0) throw RuntimeError("internal: the chain was not built for a still");
  const int bandCount = (height + bandHeight - 1) / bandHeight;
  {
    std::lock_guard<std::mutex> lock(sources_->m);
    sources_->picture = picture;
  }
  const PClip& bandResult = result_;

  PVideoFrame whole = NewFrameOrFail(resultInfo_);
  IScriptEnvironment* env = chain_.Environment();
  std::mutex m;
  std::exception_ptr error;
  int nextBand = 0;
  auto work = [&] {
    try {
      for (;;) {
        int b;
        {
          std::lock_guard<std::mutex> lock(m);
          if (error || nextBand >= bandCount) return;
          b = nextBand++;
        }
        PVideoFrame r = bandResult->GetFrame(b, env);
        if (r->GetRowSize() != whole->GetRowSize() || r->GetHeight() != bandHeight)
          throw RuntimeError("the script returned a band of the wrong size");
        const int rows = std::min(bandHeight, height - b * bandHeight);
        // Bands cover disjoint rows of `whole`; no lock needed for the copy.
        av_image_copy_plane(
            whole->GetWritePtr() + static_cast<ptrdiff_t>(b) * bandHeight * whole->GetPitch(),
            whole->GetPitch(), r->GetReadPtr(), r->GetPitch(), r->GetRowSize(), rows);
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(m);
      if (!error) error = std::current_exception();
    }
  };
  // On threads of their own, this one's stack being the stack limit's, whatever the chain needs.
  const int wanted = std::min(threads_, bandCount);
  WorkerThreads pool(static_cast<size_t>(wanted), StackForChain(applied_.Calls()));
  for (int t = 0; t < wanted; ++t)
    if (!pool.Start(work)) break;
  if (pool.Count() == 0) error = std::make_exception_ptr(RuntimeError(pool.Error()));
  pool.JoinAll();
  {
    std::lock_guard<std::mutex> lock(sources_->m);
    sources_->picture = PVideoFrame();
  }
  if (error) std::rethrow_exception(NamingMemory(error));

  if (plan.pixelFormat != rgb_)
    fromRgb_ = std::make_unique<ConverterPool>(resultInfo_.width, resultInfo_.height, rgb_,
                                               ColourTag{AVCOL_SPC_RGB, AVCOL_RANGE_JPEG},
                                               plan.pixelFormat, plan.colour);
  FramePtr encoded = ToOutput(whole, plan);
  encoded->pts = 0;
  out.WriteVideo(encoded.get());
}

}  // namespace tinct::cli
