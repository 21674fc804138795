// ServeVideo: decoding, the script and encoding on threads of their own, frames written in order.
#include <algorithm>
#include <climits>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>

#include "cli/audio_trim.h"
#include "cli/errors.h"
#include "cli/interrupt.h"
#include "cli/pipeline.h"
#include "cli/worker_threads.h"

namespace tinct::cli {

// One ServeVideo: the reader decodes frames into `todo_`, the workers make each the script's
// result ready for the encoder, and the calling thread writes them in frame order. What passes
// between them is here, under one mutex.
class FrameServer::VideoRun {
 public:
  VideoRun(FrameServer& server, MediaOutput& out, const OutputPlan& plan, int64_t maxFrames,
           Progress& progress)
      : s_(server),
        out_(out),
        plan_(plan),
        maxFrames_(maxFrames),
        progress_(progress),
        env_(server.chain_.Environment()),
        capacity_(server.threads_ + 3) {}

  int64_t Run() {
    // Whether audio plays before the cut is known only once the cut is: until then the header,
    // which names the audio streams, waits.
    if (maxFrames_ >= 0) out_.AwaitAudio();
    WorkerThreads threads(static_cast<size_t>(s_.threads_) + 1, StackForChain(s_.applied_.Calls()));
    if (!threads.Start([this] { Read(); })) throw RuntimeError(threads.Error());
    // As many workers as can be had, at least one: fewer only take longer.
    for (int w = 0; w < s_.threads_; ++w) {
      if (!threads.Start([this] { Work(); })) {
        if (w == 0) Fail(std::make_exception_ptr(RuntimeError(threads.Error())));
        break;
      }
    }
    const int64_t written = Write();
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
      cv_.notify_all();
    }
    threads.JoinAll();
    if (error_) std::rethrow_exception(error_);
    if (written == 0) throw RuntimeError("input '" + s_.in_.Name() + "' has no frames");
    return written;
  }

 private:
  struct Job {
    int n;
    int64_t pts;
    FramePtr frame;      // decoded; null for raw frames (rawReads_)
    PVideoFrame source;  // a raw frame the reader read; empty: the worker reads it
  };

  void Fail(std::exception_ptr e) {
    std::lock_guard<std::mutex> lock(m_);
    if (!error_) error_ = s_.NamingMemory(e);
    stop_ = true;
    cv_.notify_all();
  }

  // Decodes frames in order, at most `capacity_` ahead of the writer; copies or trims audio.
  void Read() {
    try {
      MediaInput& in = s_.in_;
      AudioTrim audio(in.Format(), in.VideoStream(), maxFrames_ >= 0,
                      [this](AVPacket* pkt) { out_.WriteCopied(pkt); });
      auto onOther = [&](AVPacket* pkt) { audio.Packet(pkt); };
      const VideoProps& p = in.Props();
      const int64_t frameStep =
          std::max<int64_t>(1, av_rescale_q(1, av_inv_q(p.frameRate), p.timeBase));
      int64_t firstPts = AV_NOPTS_VALUE, lastPts = AV_NOPTS_VALUE;
      bool cut = false;
      int64_t n = 0;
      for (;; ++n) {
        if (maxFrames_ >= 0 && n == maxFrames_) {
          cut = lastPts != AV_NOPTS_VALUE;
          break;
        }
        if (Interrupted()) throw RuntimeError("interrupted");
        // Raw frames, timed as the raw demuxer times them (frame n at n frames), are read by
        // the workers, in parallel; only when every worker is busy and has a frame queued
        // after its own (few workers), this thread reads ahead for them, holding nobody up.
        FramePtr f;
        PVideoFrame read;
        int64_t pts;
        if (s_.rawReads_) {
          if (n == p.frameCount) break;
          if (n >= INT_MAX) throw RuntimeError("input has more frames than a clip can hold");
          pts = n * frameStep;
          bool idle;
          {
            std::unique_lock<std::mutex> lock(m_);
            cv_.wait(lock, [&] { return stop_ || inFlight_ < capacity_; });
            if (stop_) return;
            idle = idleWorkers_ > 0 || static_cast<int>(todo_.size()) < s_.threads_;
          }
          if (!idle) read = s_.ReadRaw(static_cast<int>(n));
        } else {
          f = in.NextFrame(onOther);
          if (!f) break;
          pts = f->best_effort_timestamp;
        }
        if (n >= INT_MAX) throw RuntimeError("input has more frames than a clip can hold");
        if (pts != AV_NOPTS_VALUE) {
          if (firstPts == AV_NOPTS_VALUE) firstPts = pts;
          audio.KeptFrame(lastPts = pts);
        }
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [&] { return stop_ || inFlight_ < capacity_; });
        if (stop_) return;
        todo_.push_back({static_cast<int>(n), pts, std::move(f), std::move(read)});
        ++inFlight_;
        ++total_;
        cv_.notify_all();
      }
      // The end of the last kept frame; for untimed frames, as many frames at the nominal rate.
      const int64_t end = lastPts != AV_NOPTS_VALUE ? lastPts + frameStep : n * frameStep;
      if (cut) {
        // Audio stored after the last kept frame may still start before its end.
        audio.Cut(end);
        if (!s_.rawReads_)  // raw input has no other stream to read on in
          in.ReadPackets([&](AVPacket* pkt) { return !Interrupted() && audio.ReadOn(pkt); });
      } else {
        audio.Flush();
      }
      out_.AudioEnded(lastPts != AV_NOPTS_VALUE ? firstPts : 0, end);
      std::lock_guard<std::mutex> lock(m_);
      inputDone_ = true;
      cv_.notify_all();
    } catch (...) {
      Fail(std::current_exception());
    }
  }

  // Takes decoded frames as they come: the source frame in, the script's result out, converted
  // for the encoder.
  void Work() {
    try {
      for (;;) {
        Job job;
        {
          std::unique_lock<std::mutex> lock(m_);
          ++idleWorkers_;
          cv_.wait(lock, [&] { return stop_ || !todo_.empty() || inputDone_; });
          --idleWorkers_;
          if (stop_ || todo_.empty()) return;
          job = std::move(todo_.front());
          todo_.pop_front();
        }
        FramePtr encoded =
            s_.ServeFrame(job.n, std::move(job.frame), std::move(job.source), job.pts, plan_, env_);
        std::lock_guard<std::mutex> lock(m_);
        ready_.emplace(job.n, std::move(encoded));
        cv_.notify_all();
      }
    } catch (...) {
      Fail(std::current_exception());
    }
  }

  // Writes the results in frame order until the input's last or a failure; returns the count.
  int64_t Write() {
    int64_t written = 0;
    try {
      for (;;) {
        FramePtr next;
        {
          std::unique_lock<std::mutex> lock(m_);
          cv_.wait(lock, [&] {
            return stop_ || ready_.count(static_cast<int>(written)) ||
                   (inputDone_ && written == total_);
          });
          if (stop_) break;
          if (inputDone_ && written == total_) break;
          auto it = ready_.find(static_cast<int>(written));
          next = std::move(it->second);
          ready_.erase(it);
        }
        out_.WriteVideo(next.get());
        ++written;
        {
          std::lock_guard<std::mutex> lock(m_);
          --inFlight_;
          cv_.notify_all();
        }
        progress_.Update(written);
      }
    } catch (...) {
      Fail(std::current_exception());
    }
    return written;
  }

  FrameServer& s_;
  MediaOutput& out_;
  const OutputPlan& plan_;
  const int64_t maxFrames_;
  Progress& progress_;
  IScriptEnvironment* const env_;
  const int capacity_;  // frames between decoding and writing: bounds memory

  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Job> todo_;
  std::map<int, FramePtr> ready_;
  int inFlight_ = 0;
  int idleWorkers_ = 0;  // waiting for a frame
  bool inputDone_ = false, stop_ = false;
  int64_t total_ = 0;
  std::exception_ptr error_;
};

int64_t FrameServer::ServeVideo(MediaOutput& out, const OutputPlan& plan, int64_t maxFrames,
                                Progress& progress) {
  if (plan.pixelFormat != rgb_)
    fromRgb_ = std::make_unique<ConverterPool>(resultInfo_.width, resultInfo_.height, rgb_,
                                               ColourTag{AVCOL_SPC_RGB, AVCOL_RANGE_JPEG},
                                               plan.pixelFormat, plan.colour);
  if (resultFrames_ >= 0 && (maxFrames < 0 || resultFrames_ < maxFrames)) maxFrames = resultFrames_;
  return VideoRun(*this, out, plan, maxFrames, progress).Run();
}

}  // namespace tinct::cli
