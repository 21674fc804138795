// Audio a container cannot hold as it is (FLAC or TrueHD in MP4), decoded and encoded again
// as AAC with FFmpeg's own encoder, which every MP4 and MOV reader plays; and silence, for a
// track whose sound starts after the last frame kept.
#pragma once

#include <memory>
#include <string>

#include "cli/av_util.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

namespace tinct::cli {

class AudioConverter {
 public:
  // Decodes `in` and encodes it as AAC for a container of `format`; throws RuntimeError when
  // the input stream cannot be decoded or AAC cannot be set up for it.
  static std::unique_ptr<AudioConverter> ToAac(const AVStream* in, const AVOutputFormat* format);
  // Encodes silence only, with `encoder`, at the rate, channels and sample format of `in` as far
  // as the encoder takes them; throws RuntimeError when it cannot be opened for them.
  static std::unique_ptr<AudioConverter> Silence(const AVStream* in, const AVCodec* encoder,
                                                 const AVOutputFormat* format);
  ~AudioConverter();
  AudioConverter(const AudioConverter&) = delete;
  AudioConverter& operator=(const AudioConverter&) = delete;

  // Describes the stream `st` of the output (whose header is not written yet) as what this
  // encoder makes; its packets then carry st's index.
  void Attach(AVStream* st);
  // What the encoder makes, for asking the muxer whether it takes it.
  void Parameters(AVCodecParameters* par) const;
  // The time base of the packets it hands out.
  AVRational TimeBase() const { return enc_->time_base; }
  // How the sound changed on the way: empty when it keeps its rate, else what the rate
  // became and why ("192 kHz, resampled to 96 kHz: AAC goes no higher").
  const std::string& Changes() const { return changes_; }

  // Packets of the input stream in, encoded packets out through `write` (which interleaves them).
  template <typename Write>
  void Convert(AVPacket* packet, Write&& write) {
    Decode(packet);
    Encode(false, write);
  }
  template <typename Write>
  void Finish(Write&& write) {
    if (dec_) Decode(nullptr);
    Encode(true, write);
  }
  // `samples` samples of silence from `pts` (in TimeBase()), then the encoder is drained: this
  // is all the stream gets. Codecs that take only whole frames get the last one whole.
  template <typename Write>
  void WriteSilence(int64_t pts, int64_t samples, Write&& write) {
    for (int64_t done = 0; done < samples;) {
      done += SendSilentFrame(pts + done, samples - done);
      while (AVPacket* p = ReceivePacket()) write(p);
    }
    flushedEncoder_ = true;
    avcodec_send_frame(enc_.get(), nullptr);
    while (AVPacket* p = ReceivePacket()) write(p);
  }

 private:
  AudioConverter(const AVStream* in, const AVCodec* encoder, bool decode,
                 const AVOutputFormat* format);
  void Decode(AVPacket* packet);  // into the FIFO, resampled; null drains the decoder
  template <typename Write>
  void Encode(bool last, Write& write) {
    while (AVPacket* p = NextPacket(last)) write(p);
  }
  AVPacket* NextPacket(
      bool last);             // null when the FIFO holds less than a frame (or, last, nothing)
  AVPacket* ReceivePacket();  // the encoder's next packet, or null when it has none now
  int FrameSize() const;      // samples a frame takes
  // A frame of silence at `pts`, of a frame's samples or the `left` ones; returns how many.
  int SendSilentFrame(int64_t pts, int64_t left);

  CodecContextPtr dec_, enc_;
  int streamIndex_ = -1;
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
