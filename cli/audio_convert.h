// Audio a container cannot hold as it is (FLAC or TrueHD in MP4), decoded and encoded again
// as AAC with FFmpeg's own encoder, which every MP4 and MOV reader plays.
#pragma once

#include <string>

#include "cli/av_util.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

namespace tinct::cli {

class AudioConverter {
 public:
  // Adds the AAC stream to `out` (before its header is written); throws RuntimeError when the
  // input stream cannot be decoded or AAC cannot be set up for it.
  AudioConverter(const AVStream* in, AVFormatContext* out);
  ~AudioConverter();
  AudioConverter(const AudioConverter&) = delete;
  AudioConverter& operator=(const AudioConverter&) = delete;

  // How the sound changed on the way: empty when it keeps its rate, else what the rate
  // became and why ("192 kHz, resampled to 96 kHz: AAC goes no higher").
  const std::string& Changes() const { return changes_; }

  // Packets of the input stream in, AAC packets out through `write` (which interleaves them).
  template <typename Write>
  void Convert(AVPacket* packet, Write&& write) {
    Decode(packet);
    Encode(false, write);
  }
  template <typename Write>
  void Finish(Write&& write) {
    Decode(nullptr);
    Encode(true, write);
  }

 private:
  void Decode(AVPacket* packet);  // into the FIFO, resampled; null drains the decoder
  template <typename Write>
  void Encode(bool last, Write& write) {
    while (AVPacket* p = NextPacket(last)) write(p);
  }
  AVPacket* NextPacket(
      bool last);  // null when the FIFO holds less than a frame (or, last, nothing)

  CodecContextPtr dec_, enc_;
  AVStream* stream_ = nullptr;
  AVRational inTimeBase_;
  SwrContext* swr_ = nullptr;
  AVAudioFifo* fifo_ = nullptr;
  FramePtr decoded_;
  PacketPtr pkt_;
  std::string changes_;
  int64_t nextPts_ = AV_NOPTS_VALUE;  // in 1/sample rate
  bool flushedEncoder_ = false;
};

}  // namespace tinct::cli
