#include "cli/audio_convert.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <new>

#include "cli/errors.h"

namespace tinct::cli {

namespace {

// The rate the encoder takes for `rate`: the same where it takes it, else the highest below
// it (a higher one would hold nothing the source has), else its lowest.
int RateFor(const AVCodec* codec, int rate) {
  if (!codec->supported_samplerates) return rate;
  int below = 0, lowest = INT_MAX;
  for (const int* r = codec->supported_samplerates; *r; ++r) {
    if (*r == rate) return rate;
    if (*r < rate) below = std::max(below, *r);
    lowest = std::min(lowest, *r);
  }
  return below > 0 ? below : lowest;
}

std::string Khz(int rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%g kHz", rate / 1000.0);
  return text;
}

// What the note says of a changed rate, e.g. "192 kHz, resampled to 96 kHz: AAC goes no higher".
std::string RateChange(const AVCodec* codec, int from, int to) {
  if (from == to) return "";
  std::string name = avcodec_get_name(codec->id);
  for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  bool above = false;  // the encoder has a rate above `to`
  for (const int* r = codec->supported_samplerates; r && *r; ++r) above = above || *r > to;
  const char* why = to > from ? " goes no lower"
                    : above   ? " takes no rate between"
                              : " goes no higher";
  return Khz(from) + ", resampled to " + Khz(to) + ": " + name + why;
}

// The input's sample format where the encoder takes it, else the encoder's first.
AVSampleFormat FormatFor(const AVCodec* codec, AVSampleFormat in) {
  if (!codec->sample_fmts) return in;
  for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
    if (*f == in) return in;
  return codec->sample_fmts[0];
}

// The input's layout where the encoder offers it, else its default layout for as many
// channels, else stereo.
AVChannelLayout LayoutFor(const AVCodec* codec, const AVChannelLayout& in) {
  AVChannelLayout wanted{};
  if (in.order == AV_CHANNEL_ORDER_NATIVE)
    av_channel_layout_copy(&wanted, &in);
  else
    av_channel_layout_default(&wanted, in.nb_channels);
  if (!codec->ch_layouts) return wanted;
  // The comparison gives 0 for equal layouts, and an entry without channels ends the list.
  for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l)
    if (!av_channel_layout_compare(l, &wanted)) return wanted;
  // A layout can own memory, so it is released before being filled again.
  av_channel_layout_uninit(&wanted);
  av_channel_layout_default(&wanted, in.nb_channels);
  for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l)
    if (!av_channel_layout_compare(l, &wanted)) return wanted;
  av_channel_layout_uninit(&wanted);
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  return stereo;
}

}  // namespace

std::unique_ptr<AudioConverter> AudioConverter::ToAac(const AVStream* in,
                                                      const AVOutputFormat* format) {
  const AVCodec* encoder = avcodec_find_encoder_by_name("aac");
  if (!encoder) throw RuntimeError("this FFmpeg has no aac encoder");
  return std::unique_ptr<AudioConverter>(new AudioConverter(in, encoder, true, format));
}

std::unique_ptr<AudioConverter> AudioConverter::Silence(const AVStream* in, const AVCodec* encoder,
                                                        const AVOutputFormat* format) {
  return std::unique_ptr<AudioConverter>(new AudioConverter(in, encoder, false, format));
}

AudioConverter::AudioConverter(const AVStream* in, const AVCodec* encoder, bool decode,
                               const AVOutputFormat* format)
    : inTimeBase_(in->time_base), decoded_(NewAvFrame()), pkt_(NewAvPacket()) {
  const char* name = avcodec_get_name(in->codecpar->codec_id);
  const std::string as = std::string(" audio as ") + avcodec_get_name(encoder->id);
  enc_.reset(avcodec_alloc_context3(encoder));
  if (!enc_) throw std::bad_alloc();
  int err = 0;
  AVSampleFormat inFormat = static_cast<AVSampleFormat>(in->codecpar->format);
  int inRate = in->codecpar->sample_rate;
  const AVChannelLayout* inLayout = &in->codecpar->ch_layout;
  if (decode) {
    const AVCodec* decoder = avcodec_find_decoder(in->codecpar->codec_id);
    if (!decoder) throw RuntimeError(std::string("no decoder for the ") + name + " audio");
    dec_.reset(avcodec_alloc_context3(decoder));
    if (!dec_) throw std::bad_alloc();
    avcodec_parameters_to_context(dec_.get(), in->codecpar);
    dec_->pkt_timebase = in->time_base;
    if ((err = avcodec_open2(dec_.get(), decoder, nullptr)) < 0)
      throw RuntimeError(std::string("cannot decode the ") + name + " audio: " + AvErrorText(err));
    inFormat = dec_->sample_fmt;
    inRate = dec_->sample_rate;
    inLayout = &dec_->ch_layout;
  }
  if (inRate <= 0 || inLayout->nb_channels <= 0)
    throw RuntimeError(std::string("the ") + name + " audio has no rate or channels");

  enc_->sample_fmt = FormatFor(encoder, inFormat);
  enc_->sample_rate = RateFor(encoder, inRate);
  enc_->ch_layout = LayoutFor(encoder, *inLayout);
  if (encoder->id == AV_CODEC_ID_AAC) enc_->bit_rate = 64000LL * enc_->ch_layout.nb_channels;
  if (enc_->sample_fmt == inFormat) enc_->bits_per_raw_sample = in->codecpar->bits_per_raw_sample;
  enc_->time_base = AVRational{1, enc_->sample_rate};
  enc_->flags |= AV_CODEC_FLAG_BITEXACT;
  if (format->flags & AVFMT_GLOBALHEADER) enc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((err = avcodec_open2(enc_.get(), encoder, nullptr)) < 0)
    throw RuntimeError(std::string("cannot encode the ") + name + as + ": " + AvErrorText(err));
  changes_ = RateChange(encoder, inRate, enc_->sample_rate);
  if (!decode) return;

  if ((err = swr_alloc_set_opts2(&swr_, &enc_->ch_layout, enc_->sample_fmt, enc_->sample_rate,
                                 &dec_->ch_layout, dec_->sample_fmt, dec_->sample_rate, 0,
                                 nullptr)) < 0 ||
      (err = swr_init(swr_)) < 0)
    throw RuntimeError(std::string("cannot convert the ") + name + " audio: " + AvErrorText(err));
  fifo_ = av_audio_fifo_alloc(enc_->sample_fmt, enc_->ch_layout.nb_channels, FrameSize());
  if (!fifo_) throw std::bad_alloc();
}

void AudioConverter::Attach(AVStream* st) {
  Parameters(st->codecpar);
  st->time_base = enc_->time_base;
  streamIndex_ = st->index;
}

void AudioConverter::Parameters(AVCodecParameters* par) const {
  if (avcodec_parameters_from_context(par, enc_.get()) < 0) throw std::bad_alloc();
  par->codec_tag = 0;
}

int AudioConverter::FrameSize() const { return enc_->frame_size > 0 ? enc_->frame_size : 1024; }

AudioConverter::~AudioConverter() {
  swr_free(&swr_);
  if (fifo_) av_audio_fifo_free(fifo_);
}

void AudioConverter::Decode(AVPacket* packet) {
  int err = avcodec_send_packet(dec_.get(), packet);
  if (err < 0 && err != AVERROR_EOF && err != AVERROR(EAGAIN))
    throw RuntimeError("the audio cannot be decoded: " + AvErrorText(err));
  for (;;) {
    err = avcodec_receive_frame(dec_.get(), decoded_.get());
    const bool got = err >= 0;
    if (!got && err != AVERROR(EAGAIN) && err != AVERROR_EOF)
      throw RuntimeError("the audio cannot be decoded: " + AvErrorText(err));
    // Only the end of a drain goes on without a frame, to empty the resampler. When the decoder
    // merely wants more input, the resampler keeps its samples for the next call.
    if (!got && !(packet == nullptr && err == AVERROR_EOF)) return;
    // Only the first frame's time is read. A pts of 500 in milliseconds becomes 24000 at 48000 Hz.
    if (got && nextPts_ == AV_NOPTS_VALUE)
      nextPts_ = decoded_->pts == AV_NOPTS_VALUE
                     ? 0
                     : av_rescale_q(decoded_->pts, inTimeBase_, enc_->time_base);
    // Resampled into the FIFO; at the end, what the resampler still holds.
    const int inSamples = got ? decoded_->nb_samples : 0;
    // An upper bound that counts samples already buffered in the resampler; swr_convert returns
    // the real number.
    const int room = swr_get_out_samples(swr_, inSamples);
    if (room > 0) {
      uint8_t** planes = nullptr;
      if (av_samples_alloc_array_and_samples(&planes, nullptr, enc_->ch_layout.nb_channels, room,
                                             enc_->sample_fmt, 0) < 0)
        throw std::bad_alloc();
      const int n = swr_convert(
          swr_, planes, room, got ? const_cast<const uint8_t**>(decoded_->extended_data) : nullptr,
          inSamples);
      // The outcome is only noted here, so that both allocations are freed before either error is
      // thrown.
      const bool stored =
          n <= 0 || av_audio_fifo_write(fifo_, reinterpret_cast<void**>(planes), n) == n;
      // planes[0] is the one block holding the samples of every channel; planes is the separate
      // array of pointers into it.
      av_freep(&planes[0]);
      av_freep(&planes);
      if (n < 0) throw RuntimeError("the audio cannot be converted: " + AvErrorText(n));
      if (!stored) throw std::bad_alloc();
    }
    if (got) av_frame_unref(decoded_.get());
    if (!got) return;  // the drained decoder and resampler are empty now
  }
}

AVPacket* AudioConverter::NextPacket(bool last) {
  for (;;) {
    int err = avcodec_receive_packet(enc_.get(), pkt_.get());
    if (err >= 0) {
      pkt_->stream_index = streamIndex_;
      return pkt_.get();
    }
    if (err == AVERROR_EOF) return nullptr;
    if (err != AVERROR(EAGAIN))
      throw RuntimeError("encoding the audio failed: " + AvErrorText(err));
    const int frameSize = FrameSize();
    const int available = fifo_ ? av_audio_fifo_size(fifo_) : 0;
    if (available >= frameSize || (last && available > 0)) {
      FramePtr frame = NewAvFrame();
      frame->nb_samples = std::min(available, frameSize);
      frame->format = enc_->sample_fmt;
      frame->sample_rate = enc_->sample_rate;
      av_channel_layout_copy(&frame->ch_layout, &enc_->ch_layout);
      if (av_frame_get_buffer(frame.get(), 0) < 0) throw std::bad_alloc();
      av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame->extended_data), frame->nb_samples);
      frame->pts = nextPts_;
      nextPts_ += frame->nb_samples;
      if ((err = avcodec_send_frame(enc_.get(), frame.get())) < 0)
        throw RuntimeError("encoding the audio failed: " + AvErrorText(err));
      continue;
    }
    if (!last) return nullptr;
    if (flushedEncoder_) return nullptr;
    flushedEncoder_ = true;
    avcodec_send_frame(enc_.get(), nullptr);
  }
}

AVPacket* AudioConverter::ReceivePacket() {
  const int err = avcodec_receive_packet(enc_.get(), pkt_.get());
  if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return nullptr;
  if (err < 0) throw RuntimeError("encoding the audio failed: " + AvErrorText(err));
  pkt_->stream_index = streamIndex_;
  return pkt_.get();
}

int AudioConverter::SendSilentFrame(int64_t pts, int64_t left) {
  // A short last frame where the encoder takes one; a whole one (a little more silence) where
  // it takes only whole frames.
  const bool wholeOnly =
      enc_->frame_size > 0 && !(enc_->codec->capabilities &
                                (AV_CODEC_CAP_VARIABLE_FRAME_SIZE | AV_CODEC_CAP_SMALL_LAST_FRAME));
  const int n = wholeOnly ? FrameSize() : static_cast<int>(std::min<int64_t>(FrameSize(), left));
  FramePtr frame = NewAvFrame();
  frame->nb_samples = n;
  frame->format = enc_->sample_fmt;
  frame->sample_rate = enc_->sample_rate;
  av_channel_layout_copy(&frame->ch_layout, &enc_->ch_layout);
  if (av_frame_get_buffer(frame.get(), 0) < 0) throw std::bad_alloc();
  av_samples_set_silence(frame->extended_data, 0, n, enc_->ch_layout.nb_channels, enc_->sample_fmt);
  frame->pts = pts;
  const int err = avcodec_send_frame(enc_.get(), frame.get());
  if (err < 0) throw RuntimeError("encoding the audio failed: " + AvErrorText(err));
  return n;
}

}  // namespace tinct::cli
