// The output: container and encoder chosen by the output name, audio stream-copied.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cli/audio_convert.h"
#include "cli/av_util.h"
#include "cli/colour.h"
#include "cli/media_input.h"

namespace tinct::cli {

enum class OutputKind { Image, ImageSequence, Video, Raw };

struct OutputPlan {
  OutputKind kind = OutputKind::Video;
  std::string muxer;                            // libavformat muxer name
  std::string encoder;                          // libavcodec encoder name
  AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;  // what the encoder is fed
  ColourTag colour;      // matrix and range of what is written (RGB: AVCOL_SPC_RGB, full)
  bool audio = false;    // the container can carry stream-copied audio
  std::string describe;  // for the summary line, e.g. "FFV1 in Matroska"
};

// True when the file name of `path` (not its folder) holds one frame number (%d, %04d).
bool IsSequencePattern(const std::string& path);

// Chooses muxer, encoder and pixel format for `path` ("-" is stdout); `rgb` is the plugin's
// frame format (BGRA or BGR24), `alpha` whether the input carries real alpha. `stream`: the
// output is written front to back with no going back (a pipe, a FIFO, a device), where a name
// without an extension gets NUT, as "-" does, and MP4 and MOV, which go back to write their
// index, are refused. Throws UsageError for an unknown extension and RuntimeError when the
// encoder is missing.
OutputPlan PlanOutput(const std::string& path, bool raw, AVPixelFormat rgb, bool alpha,
                      const VideoProps& in, bool stream = false);

// The FFV1 slice count for a frame size: fixed by the size alone, so that the bytes do not
// depend on the thread count; 0 for level 1, which has no slices.
int Ffv1Slices(int width, int height);

class MediaOutput {
 public:
  // Opens `url` and sets up the streams; `input` supplies the audio streams to copy (may be
  // null). The header is written with the first packet, or, after AwaitAudio, once the audio
  // streams are settled.
  MediaOutput(const OutputPlan& plan, const std::string& url, const VideoProps& props,
              AVFormatContext* input, int encoderThreads);
  ~MediaOutput();
  MediaOutput(const MediaOutput&) = delete;
  MediaOutput& operator=(const MediaOutput&) = delete;

  // A frame in plan.pixelFormat whose pts is in the input video time base. Frames come in order.
  void WriteVideo(AVFrame* frame);
  // A packet of an input stream; dropped unless that stream is copied. Thread-safe with WriteVideo.
  void WriteCopied(AVPacket* packet);
  // For a run that keeps only part of the input (-n): the header waits, and packets are held,
  // until every audio stream has had a packet or AudioEnded is called.
  void AwaitAudio();
  // No more audio packets come. An audio stream that had none gets silence from `start` to
  // `end` (input video time base) in place of a track with nothing in it. Thread-safe.
  void AudioEnded(int64_t start, int64_t end);
  // Flushes the encoder and writes the trailer.
  void Finish();
  // Names of input streams that could not go into this container.
  const std::vector<std::string>& Dropped() const { return dropped_; }
  // Input audio streams the container holds only as AAC, which they are converted to: their
  // names, with what changed on the way ("flac audio (192 kHz, resampled to 96 kHz: ...)").
  const std::vector<std::string>& Converted() const { return converted_; }

 private:
  void Open(const std::string& url, const VideoProps& props, AVFormatContext* input,
            int encoderThreads);
  void CloseFormat();
  void Drain();
  bool WriteAsRawPacket(AVFrame* frame);
  // Every packet goes to the muxer through here: `from` is the time base its timestamps are in.
  void Mux(AVPacket* packet, AVRational from);
  void MuxLocked(AVPacket* packet, AVRational from);  // mux_ held
  void WriteHeaderLocked();                           // mux_ held; then the held packets
  bool AllAudioHeardLocked() const;
  std::unique_ptr<AudioConverter> SilenceFor(unsigned input, AVStream* out) const;

  OutputPlan plan_;
  AVFormatContext* fmt_ = nullptr;
  const AVFormatContext* input_ = nullptr;
  CodecContextPtr enc_;
  AVStream* video_ = nullptr;
  AVRational inTimeBase_;
  std::vector<int> copyMap_;  // input stream index -> output stream index, or -1
  std::vector<AVRational> copyTimeBase_;
  std::vector<std::string> dropped_, converted_;
  std::vector<std::unique_ptr<AudioConverter>>
      convert_;              // by input stream index; null: not converted
  std::vector<bool> heard_;  // by input stream index: a packet of it reached the output
  PacketPtr pkt_;
  std::mutex mux_;
  bool awaitAudio_ = false, headerWritten_ = false;
  std::deque<std::pair<PacketPtr, AVRational>> held_;  // until the header is written
  int64_t lastPts_ = AV_NOPTS_VALUE;
  bool finished_ = false;
};

}  // namespace tinct::cli
