#include "cli/media_output.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <new>

#include "cli/errors.h"

namespace tinct::cli {

bool IsSequencePattern(const std::string& path) {
  // Only the file name is numbered; a % in a folder name is that folder's own.
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  char buf[4096];
  return av_get_frame_filename(buf, sizeof buf, name.c_str(), 1) == 0;
}

OutputPlan PlanOutput(const std::string& path, bool raw, AVPixelFormat rgb, bool alpha,
                      const VideoProps& in, bool stream) {
  OutputPlan p;
  const bool rgba = rgb == AV_PIX_FMT_BGRA && alpha;
  const ColourTag rgbTag{AVCOL_SPC_RGB, AVCOL_RANGE_JPEG};
  p.colour = rgbTag;
  if (raw) {
    // Exactly what the plugin returns: its own pixel format, alpha byte included.
    p.kind = OutputKind::Raw;
    p.muxer = "rawvideo";
    p.encoder = "rawvideo";
    p.pixelFormat = rgb;
    p.describe = std::string("raw ") + av_get_pix_fmt_name(rgb);
    return p;
  }
  if (path == "-" || (stream && ExtensionOf(path).empty())) {
    p.kind = OutputKind::Video;
    p.muxer = "nut";
    p.encoder = "rawvideo";
    p.pixelFormat = rgb;
    p.audio = true;
    p.describe = std::string("NUT, raw ") + av_get_pix_fmt_name(rgb);
    return p;
  }
  const std::string ext = ExtensionOf(path);
  const bool sequence = IsSequencePattern(path);
  struct ImageType {
    const char* ext;
    const char* encoder;
    AVPixelFormat opaque, withAlpha;
  };
  static const ImageType images[] = {{"png", "png", AV_PIX_FMT_RGB24, AV_PIX_FMT_RGBA},
                                     {"bmp", "bmp", AV_PIX_FMT_BGR24, AV_PIX_FMT_BGRA},
                                     {"tif", "tiff", AV_PIX_FMT_RGB24, AV_PIX_FMT_RGBA},
                                     {"tiff", "tiff", AV_PIX_FMT_RGB24, AV_PIX_FMT_RGBA},
                                     {"jpg", "mjpeg", AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUVJ444P},
                                     {"jpeg", "mjpeg", AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUVJ444P}};
  for (const ImageType& t : images) {
    if (ext != t.ext) continue;
    p.kind = sequence ? OutputKind::ImageSequence : OutputKind::Image;
    p.muxer = "image2";
    p.encoder = t.encoder;
    p.pixelFormat = rgba ? t.withAlpha : t.opaque;
    if (p.encoder == "mjpeg")
      p.colour = {AVCOL_SPC_BT470BG, AVCOL_RANGE_JPEG};  // JFIF: BT.601, full range
    p.describe = std::string(t.ext) + (sequence ? " sequence" : " image");
    return p;
  }
  if (sequence)
    throw UsageError("unknown image format '." + ext + "' for the sequence '" + path + "'");
  if (ext == "mkv") {
    // Matroska counts time in milliseconds: faster frames would share timestamps.
    if (in.frameRate.num > 0 && in.frameRate.den > 0 &&
        av_cmp_q(in.frameRate, AVRational{1000, 1}) > 0)
      throw RuntimeError(
          "a frame rate of " + std::to_string(in.frameRate.num) +
          (in.frameRate.den == 1 ? "" : "/" + std::to_string(in.frameRate.den)) +
          " fps is above the 1000 Matroska can time; write .nut, .mp4 or an image sequence");
    p.muxer = "matroska";
    p.encoder = "ffv1";
    p.pixelFormat = rgba ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR0;
    p.describe = "FFV1 in Matroska";
  } else if (ext == "nut") {
    p.muxer = "nut";
    p.encoder = "rawvideo";
    p.pixelFormat = rgb;
    p.describe = std::string("NUT, raw ") + av_get_pix_fmt_name(rgb);
  } else if (ext == "mp4" || ext == "mov" || ext == "m4v") {
    if (stream)
      throw UsageError("'" + path + "' is not a regular file, and ." + ext +
                       " cannot be written as a stream: its index goes back to the start once "
                       "the rest is written; write .mkv or .nut into it, or a regular file");
    p.muxer = ext == "mov" ? "mov" : "mp4";
    p.encoder = "libx264";
    p.pixelFormat = AV_PIX_FMT_YUV420P;
    // Back with the matrix the source declared (or would be read with); limited range.
    p.colour.matrix = IsYuv(in.format) ? in.colour.matrix : DefaultMatrix(in.width, in.height);
    p.colour.range = AVCOL_RANGE_MPEG;
    p.describe = ext == "mov" ? "H.264 in QuickTime MOV" : "H.264 in MP4";
    if ((in.width | in.height) & 1)
      throw RuntimeError("H.264 4:2:0 output needs an even width and height");
  } else {
    const std::string accepted =
        " (tinct writes .mkv, .mp4, .mov, .m4v, .nut, one .png, .bmp, .tif, .tiff, .jpg or .jpeg "
        "picture, "
        "or a sequence of them such as out_%04d.png)";
    throw UsageError(ext.empty()
                         ? "output '" + path + "' has no extension to choose a format by" + accepted
                         : "unknown output format '." + ext + "'" + accepted);
  }
  p.kind = OutputKind::Video;
  p.audio = true;
  if (!avcodec_find_encoder_by_name(p.encoder.c_str()))
    throw RuntimeError("this FFmpeg has no " + p.encoder + " encoder for '." + ext + "' output");
  return p;
}

namespace {

// The grid FFmpeg's FFV1 encoder lays out for `count` slices, as it searches for one: at least
// two rows of slices above 352x288, as many to twice as many columns as rows, no more of
// either than pixels, and no slice past its size limit (taken here for 4 planes of 9 bits).
bool Ffv1Grid(int width, int height, int count, int* columns, int* rows) {
  for (int v = width > 352 || height > 288 ? 2 : 1; v < 32; ++v)
    for (int h = v; h < 2 * v; ++h) {
      const int64_t maxw = (width + h - 1) / h, maxh = (height + v - 1) / v;
      if (h > width || v > height || maxw * maxh * 9 * 4 > (8 << 24)) continue;
      if (h * v == count) {
        *columns = h;
        *rows = v;
        return true;
      }
    }
  return false;
}

// Whether the muxer takes a stream of these parameters as it is, at normal compliance:
// avformat_query_codec passes codecs the muxer then refuses when writing the header (FLAC,
// Opus and TrueHD in MP4 and MOV, which FFmpeg calls experimental there), so the header is
// written once for that stream alone, into memory that is thrown away.
bool MuxerTakes(const AVOutputFormat* format, const AVCodecParameters* par, AVRational timeBase) {
  if (avformat_query_codec(format, par->codec_id, FF_COMPLIANCE_NORMAL) != 1) return false;
  struct Sink {
    static int Write(void* opaque, uint8_t*, int size) {
      auto* pos = static_cast<int64_t*>(opaque);
      *pos += size;
      return size;
    }
    static int64_t Seek(void* opaque, int64_t offset, int whence) {
      auto* pos = static_cast<int64_t*>(opaque);
      if (whence == AVSEEK_SIZE) return -1;
      return *pos = whence == SEEK_SET ? offset : whence == SEEK_CUR ? *pos + offset : -1;
    }
  };
  int64_t pos = 0;
  AVFormatContext* f = nullptr;
  if (avformat_alloc_output_context2(&f, format, nullptr, nullptr) < 0) return false;
  constexpr int kSize = 4096;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kSize));
  AVIOContext* io =
      buffer ? avio_alloc_context(buffer, kSize, 1, &pos, nullptr, Sink::Write, Sink::Seek)
             : nullptr;
  bool takes = false;
  AVStream* st = io ? avformat_new_stream(f, nullptr) : nullptr;
  if (st && avcodec_parameters_copy(st->codecpar, par) >= 0) {
    st->codecpar->codec_tag = 0;
    st->time_base = timeBase;
    f->pb = io;
    takes = avformat_write_header(f, nullptr) >= 0;
  }
  if (io)
    av_freep(&io->buffer);
  else
    av_free(buffer);
  avio_context_free(&io);
  avformat_free_context(f);
  return takes;
}

}  // namespace

int Ffv1Slices(int width, int height) {
  if (width < 2 || height < 2) return 0;
  // 16 slices (a 4x4 grid) for HD, 4 (2x2) below, fewer for frames with no more columns or
  // rows than that; more where a slice would pass the encoder's size limit. None (level 1)
  // where every grid the encoder would take has slices a pixel wide or high, which it
  // refuses or mis-codes: 2-pixel-high frames wider than 352, for one.
  int side = width * height >= 1280 * 720 ? 4 : 2;
  while (side > 1 && (width <= side || height <= side)) side /= 2;
  for (int count = side * side; count <= 256; ++count) {
    int columns = 0, rows = 0;
    if (Ffv1Grid(width, height, count, &columns, &rows) && width > columns && height > rows)
      return count;
  }
  return 0;
}

MediaOutput::MediaOutput(const OutputPlan& plan, const std::string& url, const VideoProps& props,
                         AVFormatContext* input, int encoderThreads)
    : plan_(plan), inTimeBase_(props.timeBase), pkt_(NewAvPacket()) {
  try {
    Open(url, props, input, encoderThreads);
  } catch (...) {
    CloseFormat();  // the destructor does not run for a constructor that throws
    throw;
  }
}

void MediaOutput::Open(const std::string& url, const VideoProps& props, AVFormatContext* input,
                       int encoderThreads) {
  const OutputPlan& plan = plan_;
  int err = avformat_alloc_output_context2(&fmt_, nullptr, plan.muxer.c_str(), url.c_str());
  if (err < 0)
    throw RuntimeError("cannot set up the " + plan.muxer + " muxer: " + AvErrorText(err));
  fmt_->flags |= AVFMT_FLAG_BITEXACT;  // no random ids or version strings: same input, same bytes

  const AVCodec* codec = avcodec_find_encoder_by_name(plan.encoder.c_str());
  if (!codec) throw RuntimeError("this FFmpeg has no " + plan.encoder + " encoder");
  enc_.reset(avcodec_alloc_context3(codec));
  AVCodecContext* c = enc_.get();
  c->width = props.width;
  c->height = props.height;
  c->pix_fmt = plan.pixelFormat;
  c->time_base = props.stillImage ? av_inv_q(props.frameRate) : props.timeBase;
  c->framerate = props.frameRate;
  c->sample_aspect_ratio = props.sampleAspect;
  c->colorspace = plan.colour.matrix;
  c->color_range = plan.colour.range;
  if (plan.kind == OutputKind::Video && input) {
    // The pixels keep the source's primaries and transfer (only the matrix and range change on
    // the way through RGB): say so wherever the container records them. Pictures stay
    // untagged, as viewers read untagged pictures: PNG's gAMA for a video transfer would
    // make them show the frame otherwise than a video player does.
    const int v = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (v >= 0) {
      const AVCodecParameters* in = input->streams[v]->codecpar;
      if (in->color_primaries != AVCOL_PRI_RESERVED0 && in->color_primaries != AVCOL_PRI_RESERVED)
        c->color_primaries = in->color_primaries;
      if (in->color_trc != AVCOL_TRC_RESERVED0 && in->color_trc != AVCOL_TRC_RESERVED)
        c->color_trc = in->color_trc;
    }
  }
  // 4:2:0 chroma is made here from RGB, not taken from the source: it sits where swscale puts
  // it, centred between the rows and columns of its luma (a reader that assumes H.264's
  // default, left, would shift it by half a pixel).
  if (plan.pixelFormat == AV_PIX_FMT_YUV420P) c->chroma_sample_location = AVCHROMA_LOC_CENTER;
  c->flags |= AV_CODEC_FLAG_BITEXACT;
  if (fmt_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* opts = nullptr;
  if (plan.encoder == "ffv1") {
    // A slice count fixed by the frame size keeps the bytes independent of the thread count.
    const int slices = Ffv1Slices(props.width, props.height);
    if (slices > 0) {
      c->level = 3;
      c->slices = slices;
      av_dict_set(&opts, "slicecrc", "1", 0);
    } else {
      c->level = 1;
    }
    c->thread_count = encoderThreads;
  } else if (plan.encoder == "libx264") {
    av_dict_set(&opts, "crf", "16", 0);
    av_dict_set(&opts, "preset", "medium", 0);
    c->thread_count = 0;
  } else if (plan.encoder == "mjpeg") {
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * 2;
    c->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
  }
  err = avcodec_open2(c, codec, &opts);
  av_dict_free(&opts);
  if (err < 0)
    throw RuntimeError("cannot open the " + plan.encoder + " encoder: " + AvErrorText(err));

  video_ = avformat_new_stream(fmt_, nullptr);
  avcodec_parameters_from_context(video_->codecpar, c);
  video_->time_base = c->time_base;
  video_->sample_aspect_ratio = c->sample_aspect_ratio;
  video_->avg_frame_rate = props.frameRate;
  video_->r_frame_rate = props.frameRate;

  if (input) {
    input_ = input;
    copyMap_.assign(input->nb_streams, -1);
    copyTimeBase_.assign(input->nb_streams, AVRational{1, 1});
    convert_.resize(input->nb_streams);
    heard_.assign(input->nb_streams, false);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
      const AVStream* st = input->streams[i];
      const AVCodecParameters* par = st->codecpar;
      if (par->codec_type != AVMEDIA_TYPE_AUDIO) continue;
      const std::string name = std::string(avcodec_get_name(par->codec_id)) + " audio";
      const bool takes = plan.audio && MuxerTakes(fmt_->oformat, par, st->time_base);
      if (plan.audio && !takes && par->codec_id != AV_CODEC_ID_AAC &&
          avformat_query_codec(fmt_->oformat, AV_CODEC_ID_AAC, FF_COMPLIANCE_NORMAL) == 1) {
        // What a player of this container expects rather than no sound: AAC.
        try {
          std::unique_ptr<AudioConverter> aac = AudioConverter::ToAac(st, fmt_->oformat);
          AVStream* out = avformat_new_stream(fmt_, nullptr);
          if (!out) throw std::bad_alloc();
          aac->Attach(out);
          converted_.push_back(aac->Changes().empty() ? name : name + " (" + aac->Changes() + ")");
          convert_[i] = std::move(aac);
        } catch (const RuntimeError&) {
          dropped_.push_back(name);
        }
        continue;
      }
      if (!takes) {
        dropped_.push_back(name);
        continue;
      }
      AVStream* out = avformat_new_stream(fmt_, nullptr);
      if (!out) throw std::bad_alloc();
      avcodec_parameters_copy(out->codecpar, par);
      out->codecpar->codec_tag = 0;
      out->time_base = st->time_base;
      copyMap_[i] = out->index;
      copyTimeBase_[i] = st->time_base;
    }
  }

  if (!(fmt_->oformat->flags & AVFMT_NOFILE)) {
    if ((err = avio_open(&fmt_->pb, url.c_str(), AVIO_FLAG_WRITE)) < 0)
      throw RuntimeError("cannot write '" + url + "': " + AvErrorText(err));
    // Raw frames go out one whole frame per write, straight from the frame's memory: through
    // AVIOContext's buffer they would be copied once more, on the thread that writes in order.
    // Not where the protocol takes writes of a bounded size only (FFmpeg's file protocol
    // refuses more than 256 KiB at once, as an I/O error).
    if (plan_.muxer == "rawvideo" && fmt_->pb->max_packet_size == 0) fmt_->pb->direct = 1;
  }
}

void MediaOutput::WriteHeaderLocked() {
  AVDictionary* muxOpts = nullptr;
  if (plan_.kind == OutputKind::Image) av_dict_set(&muxOpts, "update", "1", 0);
  const int err = avformat_write_header(fmt_, &muxOpts);
  av_dict_free(&muxOpts);
  if (err < 0)
    throw RuntimeError("cannot write the " + plan_.muxer + " header: " + AvErrorText(err));
  headerWritten_ = true;
  while (!held_.empty()) {
    std::pair<PacketPtr, AVRational> held = std::move(held_.front());
    held_.pop_front();
    MuxLocked(held.first.get(), held.second);
  }
}

void MediaOutput::Mux(AVPacket* packet, AVRational from) {
  std::lock_guard<std::mutex> lock(mux_);
  MuxLocked(packet, from);
}

void MediaOutput::MuxLocked(AVPacket* packet, AVRational from) {
  if (!headerWritten_) {
    if (awaitAudio_) {
      PacketPtr held = NewAvPacket();
      if (av_packet_ref(held.get(), packet) < 0) throw std::bad_alloc();
      av_packet_unref(packet);
      held_.emplace_back(std::move(held), from);
      return;
    }
    WriteHeaderLocked();
  }
  // Rescaled only now: writing the header may have changed the stream's time base.
  av_packet_rescale_ts(packet, from, fmt_->streams[packet->stream_index]->time_base);
  const int err = av_interleaved_write_frame(fmt_, packet);
  if (err < 0) throw RuntimeError("writing the output failed: " + AvErrorText(err));
}

bool MediaOutput::AllAudioHeardLocked() const {
  for (size_t i = 0; i < heard_.size(); ++i)
    if ((copyMap_[i] >= 0 || convert_[i]) && !heard_[i]) return false;
  return true;
}

void MediaOutput::AwaitAudio() {
  std::lock_guard<std::mutex> lock(mux_);
  awaitAudio_ = !headerWritten_ && !AllAudioHeardLocked();
}

std::unique_ptr<AudioConverter> MediaOutput::SilenceFor(unsigned input, AVStream* out) const {
  // In the stream's own codec where FFmpeg encodes it and the container takes what comes out;
  // else as AAC.
  const AVStream* in = input_->streams[input];
  const AVCodec* encoders[] = {avcodec_find_encoder(in->codecpar->codec_id),
                               avcodec_find_encoder_by_name("aac")};
  for (const AVCodec* encoder : encoders) {
    if (!encoder || (encoder->capabilities & AV_CODEC_CAP_EXPERIMENTAL)) continue;
    std::unique_ptr<AudioConverter> silence;
    try {
      silence = AudioConverter::Silence(in, encoder, fmt_->oformat);
    } catch (const RuntimeError&) {
      continue;
    }
    std::unique_ptr<AVCodecParameters, void (*)(AVCodecParameters*)> par(
        avcodec_parameters_alloc(), [](AVCodecParameters* p) { avcodec_parameters_free(&p); });
    if (!par) throw std::bad_alloc();
    silence->Parameters(par.get());
    if (!MuxerTakes(fmt_->oformat, par.get(), silence->TimeBase())) continue;
    silence->Attach(out);
    return silence;
  }
  throw RuntimeError(std::string("cannot write the silence of the ") +
                     avcodec_get_name(in->codecpar->codec_id) +
                     " audio, which starts after the last frame kept");
}

void MediaOutput::AudioEnded(int64_t start, int64_t end) {
  std::lock_guard<std::mutex> lock(mux_);
  if (headerWritten_ || !awaitAudio_) return;
  // A track with no packets is one that players and probes take for broken; the input has
  // nothing to play there, so the track gets silence for the frames kept, which is what a run
  // without -n would play over them, and keeps the streams a run without -n would write.
  std::deque<std::pair<PacketPtr, AVRational>> silence;
  for (size_t i = 0; i < heard_.size(); ++i) {
    if (heard_[i] || (copyMap_[i] < 0 && !convert_[i])) continue;
    std::unique_ptr<AudioConverter> own;
    AudioConverter* c = convert_[i].get();
    if (!c) c = (own = SilenceFor(static_cast<unsigned>(i), fmt_->streams[copyMap_[i]])).get();
    const AVRational tb = c->TimeBase();
    const int64_t from = start == AV_NOPTS_VALUE ? 0 : start;
    const int64_t samples = std::max<int64_t>(1, av_rescale_q(end - from, inTimeBase_, tb));
    c->WriteSilence(av_rescale_q(from, inTimeBase_, tb), samples, [&](AVPacket* p) {
      // FLAC's last packet is empty, a carrier of the final stream header, which NUT would
      // store as a packet of nothing.
      if (p->size == 0) {
        av_packet_unref(p);
        return;
      }
      PacketPtr kept = NewAvPacket();
      if (av_packet_ref(kept.get(), p) < 0) throw std::bad_alloc();
      av_packet_unref(p);
      silence.emplace_back(std::move(kept), tb);
    });
    copyMap_[i] = -1;  // nothing more of it is written
    convert_[i].reset();
  }
  // The held packets and the silence in time order, for the muxer to interleave.
  auto at = [](const std::pair<PacketPtr, AVRational>& p) {
    return p.first->dts != AV_NOPTS_VALUE ? p.first->dts : p.first->pts;
  };
  std::deque<std::pair<PacketPtr, AVRational>> merged;
  while (!held_.empty() || !silence.empty()) {
    const bool takeHeld =
        silence.empty() ||
        (!held_.empty() && (at(held_.front()) == AV_NOPTS_VALUE ||
                            av_compare_ts(at(held_.front()), held_.front().second,
                                          at(silence.front()), silence.front().second) <= 0));
    std::deque<std::pair<PacketPtr, AVRational>>& from = takeHeld ? held_ : silence;
    merged.push_back(std::move(from.front()));
    from.pop_front();
  }
  held_ = std::move(merged);
  awaitAudio_ = false;
  WriteHeaderLocked();
}

MediaOutput::~MediaOutput() { CloseFormat(); }

void MediaOutput::CloseFormat() {
  if (fmt_) {
    if (fmt_->pb && !(fmt_->oformat->flags & AVFMT_NOFILE)) avio_closep(&fmt_->pb);
    avformat_free_context(fmt_);
    fmt_ = nullptr;
  }
}

void MediaOutput::Drain() {
  for (;;) {
    int err = avcodec_receive_packet(enc_.get(), pkt_.get());
    if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return;
    if (err < 0) throw RuntimeError("encoding failed: " + AvErrorText(err));
    pkt_->stream_index = video_->index;
    Mux(pkt_.get(), enc_->time_base);
  }
}

bool MediaOutput::WriteAsRawPacket(AVFrame* frame) {
  // What the rawvideo encoder would produce, a tightly packed copy of the picture, is the
  // frame's own memory when its rows are already packed: the packet refers to it.
  if (plan_.encoder != "rawvideo" || frame->format != enc_->pix_fmt || !frame->buf[0] ||
      frame->buf[1] || frame->extended_buf)
    return false;
  const int tight = av_image_get_linesize(enc_->pix_fmt, frame->width, 0);
  const int size = av_image_get_buffer_size(enc_->pix_fmt, frame->width, frame->height, 1);
  if (tight <= 0 || size <= 0 || frame->linesize[0] != tight) return false;
  const AVBufferRef* buf = frame->buf[0];
  if (frame->data[0] < buf->data || frame->data[0] + size > buf->data + buf->size) return false;
  PacketPtr pkt = NewAvPacket();
  pkt->buf = av_buffer_ref(frame->buf[0]);
  if (!pkt->buf) throw std::bad_alloc();
  pkt->data = frame->data[0];
  pkt->size = size;
  pkt->flags |= AV_PKT_FLAG_KEY;
  pkt->pts = pkt->dts = frame->pts;
  pkt->stream_index = video_->index;
  Mux(pkt.get(), enc_->time_base);
  return true;
}

void MediaOutput::WriteVideo(AVFrame* frame) {
  // Keep the input's timestamps; where they are missing or not increasing, continue at the
  // nominal frame rate.
  int64_t pts = frame->pts;
  int64_t frameStep =
      std::max<int64_t>(1, av_rescale_q(1, av_inv_q(enc_->framerate), enc_->time_base));
  if (enc_->time_base.num != inTimeBase_.num || enc_->time_base.den != inTimeBase_.den)
    pts = pts == AV_NOPTS_VALUE ? pts : av_rescale_q(pts, inTimeBase_, enc_->time_base);
  if (pts == AV_NOPTS_VALUE || (lastPts_ != AV_NOPTS_VALUE && pts <= lastPts_))
    pts = lastPts_ == AV_NOPTS_VALUE ? 0 : lastPts_ + frameStep;
  lastPts_ = pts;
  frame->pts = pts;
  frame->color_range = plan_.colour.range;
  frame->colorspace = plan_.colour.matrix;
  frame->color_primaries = enc_->color_primaries;
  frame->color_trc = enc_->color_trc;
  frame->chroma_location = enc_->chroma_sample_location;
  if (WriteAsRawPacket(frame)) return;
  int err = avcodec_send_frame(enc_.get(), frame);
  if (err < 0) throw RuntimeError("encoding failed: " + AvErrorText(err));
  Drain();
}

void MediaOutput::WriteCopied(AVPacket* packet) {
  const int in = packet->stream_index;
  if (in < 0 || in >= static_cast<int>(copyMap_.size())) return;
  AudioConverter* c = convert_[in].get();
  if (!c && copyMap_[in] < 0) return;
  {
    std::lock_guard<std::mutex> lock(mux_);
    heard_[in] = true;
    if (awaitAudio_ && AllAudioHeardLocked()) awaitAudio_ = false;
  }
  if (c) {
    c->Convert(packet, [this, c](AVPacket* p) { Mux(p, c->TimeBase()); });
    return;
  }
  packet->stream_index = copyMap_[in];
  packet->pos = -1;
  Mux(packet, copyTimeBase_[in]);
}

void MediaOutput::Finish() {
  if (finished_) return;
  finished_ = true;
  int err = avcodec_send_frame(enc_.get(), nullptr);
  if (err < 0 && err != AVERROR_EOF) throw RuntimeError("encoding failed: " + AvErrorText(err));
  Drain();
  for (const std::unique_ptr<AudioConverter>& c : convert_)
    if (c) c->Finish([this, &c](AVPacket* p) { Mux(p, c->TimeBase()); });
  std::lock_guard<std::mutex> lock(mux_);
  if (!headerWritten_) {
    awaitAudio_ = false;
    WriteHeaderLocked();
  }
  if ((err = av_write_trailer(fmt_)) < 0)
    throw RuntimeError("finishing the output failed: " + AvErrorText(err));
  if (fmt_->pb && !(fmt_->oformat->flags & AVFMT_NOFILE)) {
    if ((err = avio_closep(&fmt_->pb)) < 0)
      throw RuntimeError("closing the output failed: " + AvErrorText(err));
  }
}

}  // namespace tinct::cli
