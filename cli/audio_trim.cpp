#include "cli/audio_trim.h"

#include <new>
#include <utility>

namespace tinct::cli {

namespace {

// Muxers interleave streams within a few seconds of each other (FFmpeg's default limit is 10 s),
// so once the video read on is this far past the cut, no audio before it can follow.
constexpr int64_t kInterleaveSeconds = 10;

int64_t StartOf(const AVPacket* p) { return p->pts != AV_NOPTS_VALUE ? p->pts : p->dts; }

}  // namespace

AudioTrim::AudioTrim(const AVFormatContext* fmt, int videoStream, bool active,
                     std::function<void(AVPacket*)> write)
    : fmt_(fmt),
      videoStream_(videoStream),
      active_(active),
      write_(std::move(write)),
      pastCut_(fmt->nb_streams, false) {
  for (unsigned i = 0; i < fmt->nb_streams; ++i)
    if (fmt->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
      pastCut_[i] = true;  // only audio is awaited
}

bool AudioTrim::Before(const AVPacket* packet, int64_t pts) const {
  const int64_t start = StartOf(packet);
  if (start == AV_NOPTS_VALUE) return true;  // untimed: kept with its neighbours
  return av_compare_ts(start, fmt_->streams[packet->stream_index]->time_base, pts,
                       fmt_->streams[videoStream_]->time_base) < 0;
}

void AudioTrim::Release(int64_t pts) {
  while (!waiting_.empty() && Before(waiting_.front().get(), pts)) {
    write_(waiting_.front().get());
    waiting_.pop_front();
  }
}

void AudioTrim::Packet(AVPacket* packet) {
  const int stream = packet->stream_index;
  if (!active_ || stream < 0 || stream >= static_cast<int>(fmt_->nb_streams) ||
      fmt_->streams[stream]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
    write_(packet);
    return;
  }
  if (cut_) {
    if (Before(packet, cutPts_))
      write_(packet);
    else
      pastCut_[stream] = true;
    return;
  }
  PacketPtr copy = NewAvPacket();
  if (av_packet_ref(copy.get(), packet) < 0) throw std::bad_alloc();
  waiting_.push_back(std::move(copy));
}

void AudioTrim::KeptFrame(int64_t pts) {
  if (!active_ || cut_ || pts == AV_NOPTS_VALUE) return;
  // Packets of one stream arrive in order; across streams the oldest waiting one decides.
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if (Before(it->get(), pts)) {
      write_(it->get());
      it = waiting_.erase(it);
    } else {
      ++it;
    }
  }
}

void AudioTrim::Cut(int64_t endPts) {
  if (!active_) return;
  cut_ = true;
  cutPts_ = endPts;
  for (PacketPtr& p : waiting_) {
    if (Before(p.get(), cutPts_))
      write_(p.get());
    else
      pastCut_[p->stream_index] = true;
  }
  waiting_.clear();
}

bool AudioTrim::ReadOn(AVPacket* packet) {
  if (packet->stream_index == videoStream_) {
    const int64_t start = StartOf(packet);
    const int64_t limit =
        av_rescale_q(kInterleaveSeconds, AVRational{1, 1}, fmt_->streams[videoStream_]->time_base);
    if (start != AV_NOPTS_VALUE && start - cutPts_ > limit) return false;
  } else {
    Packet(packet);
  }
  for (bool past : pastCut_)
    if (!past) return true;
  return false;
}

void AudioTrim::Flush() {
  for (PacketPtr& p : waiting_) write_(p.get());
  waiting_.clear();
}

}  // namespace tinct::cli
