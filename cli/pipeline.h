// Serving frames: decoded input frames become the source clip's frames, the script's clip is
// asked for them from several threads, and the results are encoded in order.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "cli/buffer_frames.h"
#include "cli/media_input.h"
#include "cli/media_output.h"
#include "cli/plugin_chain.h"
#include "cli/progress.h"

namespace tinct::cli {

// Converters for one pair of formats, one per thread using it at a time.
class ConverterPool {
 public:
  ConverterPool(int width, int height, AVPixelFormat src, ColourTag srcTag, AVPixelFormat dst,
                ColourTag dstTag);
  void Convert(const uint8_t* const srcPlanes[], const int srcPitches[], uint8_t* const dstPlanes[],
               const int dstPitches[]);

 private:
  int width_, height_;
  AVPixelFormat src_, dst_;
  ColourTag srcTag_, dstTag_;
  std::mutex m_;
  std::vector<std::unique_ptr<Converter>> idle_;
};

class FrameServer {
 public:
  // Builds the script once on a source clip of the input's frames in `rgb` (BGRA or BGR24),
  // or for `still`, on row bands of one picture (ServeStill only).
  FrameServer(MediaInput& in, PluginChain& chain, const std::vector<ScriptCall>& calls,
              AVPixelFormat rgb, int threads, bool still);
  ~FrameServer();

  const VideoInfo& ResultInfo() const { return resultInfo_; }

  // Every frame (or the first maxFrames), `threads` at a time, in order. Returns the count.
  int64_t ServeVideo(MediaOutput& out, const OutputPlan& plan, int64_t maxFrames,
                     Progress& progress);
  // One frame, split into row bands served in parallel (the plugin's functions work per pixel).
  void ServeStill(MediaOutput& out, const OutputPlan& plan, int64_t frameIndex);

 private:
  struct Sources;
  class VideoRun;  // one ServeVideo: its reader, workers and writer (video_run.cpp)
  // Frame n of the result, ready for the encoder, from the decoded input frame n, or from the
  // raw frame n already read (rawReads_), or with neither, read by this thread now.
  FramePtr ServeFrame(int n, FramePtr decoded, PVideoFrame source, int64_t pts,
                      const OutputPlan& plan, IScriptEnvironment* env);
  // Raw frame n read into a pooled frame, which the plugin then adjusts in place.
  PVideoFrame ReadRaw(int n);
  // `e`, or for a refused allocation an error naming the frames it was for.
  std::exception_ptr NamingMemory(std::exception_ptr e) const;
  PVideoFrame Produce(int n);
  // The decoded frame as the source clip's frame: adopted in place, moved or converted.
  PVideoFrame ToSource(AVFrame* decoded);
  // The frame for the encoder: the result's own pixels where the layouts agree, else a copy.
  FramePtr ToOutput(const PVideoFrame& frame, const OutputPlan& plan);

  MediaInput& in_;
  PluginChain& chain_;
  AVPixelFormat rgb_;
  int threads_;
  // Raw input in the plugin's own layout, from a file the serving threads read themselves: the
  // reads of one frame after another would be the one serial step left.
  bool rawReads_ = false;
  VideoInfo sourceInfo_, resultInfo_;
  std::unique_ptr<Sources> sources_;
  std::unique_ptr<ConverterPool> toRgb_, fromRgb_;
  std::unique_ptr<FramePool> pool_;  // source frames
  int64_t resultFrames_ =
      -1;  // the script's result is shorter than its source: only these are served
  PClip source_, result_;
  AppliedChain applied_;
};

}  // namespace tinct::cli
