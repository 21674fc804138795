// With -n, the copied audio ends where the kept video ends.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "cli/av_util.h"

namespace tinct::cli {

// Audio packets are written as soon as the kept video is known to reach them; the rest wait
// until the cut, the end of the last kept frame, is known. A packet that starts before the cut
// is kept whole (stream copy cannot split one), so the audio ends within a packet of the video.
class AudioTrim {
 public:
  // `fmt` is the input; `write` gets every packet that is kept. Inactive: every packet goes
  // straight through (no -n).
  AudioTrim(const AVFormatContext* fmt, int videoStream, bool active,
            std::function<void(AVPacket*)> write);

  // A packet of a stream other than the video, as read.
  void Packet(AVPacket* packet);
  // The video frame at `pts` (input video time base) is kept: audio before it is written.
  void KeptFrame(int64_t pts);
  // No more frames are kept; the cut is `endPts`, the end of the last one. Further packets
  // (read on for audio stored after the video's end) are judged against it.
  void Cut(int64_t endPts);
  // After Cut: whether reading on can still bring audio before the cut. `packet` is one read
  // (of any stream), and is handed on to Packet when it is not video.
  bool ReadOn(AVPacket* packet);
  // The input ended before the cut: every waiting packet is written.
  void Flush();

 private:
  bool Before(const AVPacket* packet, int64_t pts) const;  // starts before pts of the video
  void Release(int64_t pts);                               // writes waiting packets before pts

  const AVFormatContext* fmt_;
  int videoStream_;
  bool active_;
  std::function<void(AVPacket*)> write_;
  std::deque<PacketPtr> waiting_;
  bool cut_ = false;
  int64_t cutPts_ = 0;
  std::vector<bool> pastCut_;  // per stream: an audio packet at or after the cut was seen
};

}  // namespace tinct::cli
