// Demuxing and decoding of the input: files, image sequences, lavfi test sources, raw frames.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cli/av_util.h"
#include "cli/colour.h"

namespace tinct::cli {

struct InputSource {
  std::string path;  // "lavfi:GRAPH" opens an FFmpeg filter graph as a source; "-" is stdin
  bool raw = false;
  int rawWidth = 0, rawHeight = 0;
  AVPixelFormat rawFormat = AV_PIX_FMT_BGRA;
  AVRational rawRate{25, 1};
  ColourOverride colour;  // --matrix, --range: how YUV input is to be read
  // Told every URL the demuxer opens (the input, a playlist's segments, a sequence's files).
  std::function<void(const std::string& url)> onOpen;
};

// Where VideoProps::frameCount comes from: counted (a picture, a sequence's files), stated by
// the container, or estimated from a duration and the frame rate.
enum class FrameCountBasis { kUnknown, kCounted, kStated, kStreamDuration, kContainerDuration };

struct VideoProps {
  int width = 0, height = 0;
  AVPixelFormat format = AV_PIX_FMT_NONE;  // as decoded
  ColourTag colour;                        // resolved matrix and range of the decoded samples
  AVRational frameRate{25, 1};
  AVRational timeBase{1, 25};     // of the input video stream
  AVRational sampleAspect{1, 1};  // pixel shape; 1:1 when the input does not say
  int64_t frameCount = -1;        // -1: not known before reading to the end
  FrameCountBasis frameCountBasis = FrameCountBasis::kUnknown;
  bool stillImage = false;  // a single picture (no timing of its own)
};

class MediaInput {
 public:
  MediaInput(const InputSource& source, int decodeThreads);
  ~MediaInput();
  MediaInput(const MediaInput&) = delete;
  MediaInput& operator=(const MediaInput&) = delete;

  const VideoProps& Props() const { return props_; }
  AVFormatContext* Format() const { return fmt_; }
  int VideoStream() const { return videoStream_; }
  const std::string& Name() const { return name_; }

  // The next decoded video frame, or null at the end. Packets of other streams are handed to
  // onOther (may be empty) as they are read. Throws RuntimeError naming the frame when the
  // input is corrupt or truncated, or when the frame size changes. The constructor throws when
  // an image sequence has a gap, naming the first missing file.
  FramePtr NextFrame(const std::function<void(AVPacket*)>& onOther);
  // Raw frames in a local regular file of a whole number of them can be read by any thread,
  // each frame at its own offset, straight into the memory it is to be adjusted in: the bytes
  // of one frame for such an input, 0 for any other.
  int64_t RawFrameBytes() const { return rawFd_ >= 0 ? rawFrameBytes_ : 0; }
  // Frame n of such an input into rows `pitch` bytes apart. Safe from several threads at once;
  // throws as NextFrame does, naming frame n.
  void ReadRawFrame(int64_t n, uint8_t* dst, int pitch) const;
  // Reads on without decoding, handing every packet to `each` until it returns false or the
  // input ends; damage here only ends the reading (nothing read now is needed whole).
  void ReadPackets(const std::function<bool(AVPacket*)>& each);

 private:
  void Setup(int decodeThreads, const std::string& path, ColourOverride colour);
  [[noreturn]] void Corrupt(const std::string& why) const;  // at the next frame the decoder returns
  [[noreturn]] void CorruptRead(
      const std::string& why) const;   // at the next packet read for the decoder
  [[noreturn]] void Corrupt(int err);  // for an FFmpeg error code: damage, or no memory
  [[noreturn]] void CorruptRead(int err) const;
  void RefuseNoMemory(int err) const;
  std::string LoggedDamage();  // the first error logged while reading or decoding, if any
  std::string DamageOr(const std::string& why);  // the logged damage, which says more, else why
  FramePtr Receive();
  void OpenRawFile(const std::string& path, int64_t size, const InputSource& source);

  static int OpenIo(AVFormatContext* s, AVIOContext** pb, const char* url, int flags,
                    AVDictionary** options);

  std::string name_;
  std::function<void(const std::string&)> onOpen_;
  int (*defaultOpen_)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) = nullptr;
  AVFormatContext* fmt_ = nullptr;
  CodecContextPtr dec_;
  PacketPtr pkt_;
  int videoStream_ = -1;
  VideoProps props_;
  int64_t decoded_ = 0;
  int64_t sent_ = 0;  // video packets handed to the decoder
  int64_t sequenceFirst_ = 0,
          sequenceFiles_ = 0;  // of an image sequence: its first number, its files
  std::string logErrors_;      // the first error FFmpeg logged while reading
  std::string decoderErrors_;  // the first a decoder thread logged (guarded by the log's lock)
  int rawFd_ = -1;             // the raw file, opened once more for reads at an offset
  int64_t rawFrameBytes_ = 0;
  int rawRowBytes_ = 0, rawRows_ = 0;
  bool draining_ = false;
  bool finished_ = false;
};

// Set by the interrupt handler; input reads give up when it is.
void SetInputInterruptFlag(const volatile int* flag);
// Routes FFmpeg's log through tinct: shown only when verbose, and error lines about the input
// count as damage to it.
void CaptureInputLog(bool verbose);

}  // namespace tinct::cli
