#include "cli/media_input.h"

extern "C" {
#include <libavdevice/version.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <tuple>
#include <utility>

#include "cli/errors.h"
#include "cli/frame_pattern.h"
#include "cli/input_files.h"
#include "cli/interrupt.h"

namespace tinct::cli {

namespace {

const volatile int* g_interrupt = nullptr;

// Demuxers report some damage only in their log (Matroska's "File ended prematurely" is a
// plain end of file otherwise): error-level lines logged while this thread reads the input
// are kept and turned into an error.
thread_local std::string* t_logErrors = nullptr;
bool g_verboseLog = false;
// A decoder's own threads report damage too (a PNG's bad CRC, with frame threads): error lines
// of decoder contexts, from any thread, go here while an input is open.
std::mutex g_decoderLogMutex;
std::string* g_decoderErrors = nullptr;

bool FromDecoder(void* avcl) {
  if (!avcl) return false;
  const AVClass* cls = *static_cast<AVClass**>(avcl);
  if (!cls || std::string(cls->class_name) != "AVCodecContext") return false;
  const AVClassCategory category = cls->get_category ? cls->get_category(avcl) : cls->category;
  return category == AV_CLASS_CATEGORY_DECODER;
}

void LogCallback(void* avcl, int level, const char* fmt, va_list args) {
  if (level <= AV_LOG_ERROR) {
    std::unique_lock<std::mutex> lock(g_decoderLogMutex, std::defer_lock);
    // A decoder's lines go with the decoder's errors once it is open, whichever thread logs
    // them: with frame threads they come ahead of the frames still in flight.
    std::string* sink = t_logErrors;
    if (FromDecoder(avcl)) {
      lock.lock();
      if (g_decoderErrors || !sink) sink = g_decoderErrors;
    }
    if (sink && sink->empty()) {
      va_list copy;
      va_copy(copy, args);
      char line[512];
      int prefix = 0;
      av_log_format_line2(nullptr, level, fmt, copy, line, sizeof line, &prefix);
      va_end(copy);
      std::string text(line);
      while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
      *sink = text.empty() ? "damaged data" : text;
    }
  }
  if (g_verboseLog) av_log_default_callback(avcl, level, fmt, args);
}

// Collects error-level log lines of the reads in its scope.
class LogCapture {
 public:
  explicit LogCapture(std::string* sink) : previous_(t_logErrors) { t_logErrors = sink; }
  ~LogCapture() { t_logErrors = previous_; }

 private:
  std::string* previous_;
};

int InterruptCallback(void*) { return g_interrupt && *g_interrupt; }

// A read the interrupt cut short fails as damage would: say what really happened.
void ThrowIfInterrupted() {
  if (InterruptCallback(nullptr)) throw RuntimeError("interrupted");
}

// What kind of file a mode says it is, for one that is not a regular file.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISFIFO(mode)) return "it is a FIFO (a named pipe)";
  if (S_ISSOCK(mode)) return "it is a socket";
  if (S_ISCHR(mode)) return "it is a character device";
  if (S_ISBLK(mode)) return "it is a block device";
  return "it is not a regular file";
}

// A member of a sequence that is there but cannot be read (empty, a link to nothing, locked,
// a folder) would end the clip early without a word; one that is no regular file would be
// read as whatever it gives, or wait for ever (a FIFO with no writer). Looked at before it
// is opened, so that opening it cannot block; the open then checks the file it got.
void CheckReadable(const std::string& path, const std::string& file) {
  const auto refuse = [&](const std::string& why) {
    throw RuntimeError("input '" + path + "': frame file '" + file + "' cannot be read: " + why);
  };
  struct stat st;
  if (stat(file.c_str(), &st) != 0) refuse(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) refuse(KindOf(st.st_mode));
  const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) refuse(std::strerror(errno));
  const int statErr = fstat(fd, &st) == 0 ? 0 : errno;
  close(fd);
  if (statErr != 0) refuse(std::strerror(statErr));
  if (!S_ISREG(st.st_mode)) refuse(KindOf(st.st_mode));
  if (st.st_size == 0) refuse("it is empty");
}

// image2 reads a sequence from its first file up to the first one missing; a later file past
// a gap would be left out without a word. The first file is looked for among 0..4, as image2 does.
// Returns the first number and how many files image2 will read (0 when it finds none). `local`
// is the pattern as a path (`path` without its file:), `path` the input as named.
std::pair<int64_t, int64_t> CheckSequenceComplete(const std::string& path,
                                                  const std::string& local) {
  std::optional<FramePattern> pattern = FramePattern::Parse(local);
  if (!pattern) return {0, 0};
  const std::vector<int64_t> present = pattern->NumbersPresent();
  size_t i = 0;
  while (i < present.size() && present[i] < 0) ++i;
  if (i == present.size() || present[i] > 4) return {0, 0};  // image2 says it finds nothing
  const int64_t first = present[i];
  int64_t expected = first;
  for (; i < present.size() && present[i] == expected; ++i) ++expected;
  if (i < present.size())
    throw RuntimeError("input '" + path + "' is missing frame file '" + pattern->Path(expected) +
                       "' (the sequence goes on at '" + pattern->Path(present[i]) + "')");
  for (int64_t n = first; n < expected; ++n) CheckReadable(path, pattern->Path(n));
  return {first, expected - first};
}

// libavdevice (and the many libraries it pulls in) takes longer to load than most jobs take to
// start; only lavfi: sources need it, so it is loaded when one is opened.
bool RegisterDevices() {
  static const bool loaded = [] {
    const std::string name = "libavdevice.so." + std::to_string(LIBAVDEVICE_VERSION_MAJOR);
    void* lib = dlopen(name.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!lib) return false;
    auto registerAll = reinterpret_cast<void (*)()>(dlsym(lib, "avdevice_register_all"));
    if (!registerAll) return false;
    registerAll();
    return true;
  }();
  return loaded;
}

// The frame count as the container gives it, without reading on: the count it states, else
// a duration (the video stream's, else the whole file's, which longer audio stretches) at the
// frame rate.
std::pair<int64_t, FrameCountBasis> EstimateFrameCount(const AVFormatContext* fmt,
                                                       const AVStream* st, AVRational rate) {
  if (st->nb_frames > 0) return {st->nb_frames, FrameCountBasis::kStated};
  if (st->duration > 0 && rate.num > 0)
    return {av_rescale_q_rnd(st->duration, st->time_base, av_inv_q(rate), AV_ROUND_NEAR_INF),
            FrameCountBasis::kStreamDuration};
  if (fmt->duration > 0 && rate.num > 0)
    return {av_rescale_q_rnd(fmt->duration, AVRational{1, AV_TIME_BASE}, av_inv_q(rate),
                             AV_ROUND_NEAR_INF),
            FrameCountBasis::kContainerDuration};
  return {-1, FrameCountBasis::kUnknown};
}

}  // namespace

void SetInputInterruptFlag(const volatile int* flag) { g_interrupt = flag; }

void CaptureInputLog(bool verbose) {
  g_verboseLog = verbose;
  av_log_set_callback(LogCallback);
}

MediaInput::MediaInput(const InputSource& source, int decodeThreads) : pkt_(NewAvPacket()) {
  name_ = source.path == "-" ? "stdin" : source.path;
  std::string url = source.path;
  const AVInputFormat* forced = nullptr;
  AVDictionary* opts = nullptr;
  if (source.raw) {
    forced = av_find_input_format("rawvideo");
    av_dict_set(&opts, "video_size",
                (std::to_string(source.rawWidth) + "x" + std::to_string(source.rawHeight)).c_str(),
                0);
    av_dict_set(&opts, "pixel_format", av_get_pix_fmt_name(source.rawFormat), 0);
    av_dict_set(
        &opts, "framerate",
        (std::to_string(source.rawRate.num) + "/" + std::to_string(source.rawRate.den)).c_str(), 0);
    if (source.path == "-") url = "pipe:0";
  } else if (source.path.rfind("lavfi:", 0) == 0) {
    if (RegisterDevices()) forced = av_find_input_format("lavfi");
    url = source.path.substr(6);
    if (!forced) throw RuntimeError("this FFmpeg has no lavfi input device");
  } else if (source.path == "-") {
    url = "pipe:0";
  } else if (!IsUrl(source.path)) {
    // Plain files: "file:" keeps names with colons from being read as protocols.
    url = "file:" + source.path;
  }
  // Image sequences are found by their %d pattern; a name without one is a single file. The
  // files of a local one (a plain name or file:) are checked before any is read.
  if (!forced) {
    const bool pattern = source.path.find('%') != std::string::npos;
    const std::string local = LocalFile(source.path);
    if (pattern && !local.empty())
      std::tie(sequenceFirst_, sequenceFiles_) = CheckSequenceComplete(source.path, local);
    av_dict_set(&opts, "pattern_type", pattern ? "sequence" : "none", 0);
  }

  ReadingThread reading;
  LogCapture capture(&logErrors_);
  fmt_ = avformat_alloc_context();
  fmt_->interrupt_callback.callback = InterruptCallback;
  onOpen_ = source.onOpen;
  if (onOpen_) {
    defaultOpen_ = fmt_->io_open;
    fmt_->opaque = this;
    fmt_->io_open = OpenIo;
  }
  int err = avformat_open_input(&fmt_, url.c_str(), forced, &opts);
  av_dict_free(&opts);
  if (err < 0) {
    fmt_ = nullptr;
    ThrowIfInterrupted();
    throw RuntimeError("cannot open input '" + name_ + "': " + AvErrorText(err));
  }
  try {
    Setup(decodeThreads, source.path, source.colour);
    // Raw frames have no container to count them, and a file of them holds its size over the
    // frame's: a count made, when the size is a whole number of frames.
    const int frameBytes = source.raw ? av_image_get_buffer_size(source.rawFormat, source.rawWidth,
                                                                 source.rawHeight, 1)
                                      : 0;
    const int64_t size = frameBytes > 0 && fmt_->pb ? avio_size(fmt_->pb) : -1;
    if (size > 0 && size % frameBytes == 0) {
      props_.frameCount = size / frameBytes;
      props_.frameCountBasis = FrameCountBasis::kCounted;
      if (source.path != "-") OpenRawFile(LocalFile(source.path), size, source);
    }
  } catch (...) {
    // The destructor does not run for a constructor that throws.
    if (rawFd_ >= 0) close(rawFd_);
    {
      std::lock_guard<std::mutex> lock(g_decoderLogMutex);
      if (g_decoderErrors == &decoderErrors_) g_decoderErrors = nullptr;
    }
    avformat_close_input(&fmt_);
    throw;
  }
}

int MediaInput::OpenIo(AVFormatContext* s, AVIOContext** pb, const char* url, int flags,
                       AVDictionary** options) {
  auto* self = static_cast<MediaInput*>(s->opaque);
  self->onOpen_(url);
  return self->defaultOpen_(s, pb, url, flags, options);
}

void MediaInput::Setup(int decodeThreads, const std::string& path, ColourOverride colour) {
  ReadingThread reading;
  LogCapture capture(&logErrors_);
  int err = avformat_find_stream_info(fmt_, nullptr);
  if (err < 0) Corrupt(err);
  if (!logErrors_.empty()) Corrupt(logErrors_);
  videoStream_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (videoStream_ < 0) throw RuntimeError("input '" + name_ + "' has no video stream");
  AVStream* st = fmt_->streams[videoStream_];

  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (!codec)
    throw RuntimeError("input '" + name_ + "': no decoder for " +
                       avcodec_get_name(st->codecpar->codec_id));
  dec_.reset(avcodec_alloc_context3(codec));
  avcodec_parameters_to_context(dec_.get(), st->codecpar);
  dec_->thread_count = decodeThreads;
  // Damage is an error, not something to conceal.
  dec_->err_recognition = AV_EF_CRCCHECK | AV_EF_BITSTREAM | AV_EF_BUFFER | AV_EF_EXPLODE;
  dec_->pkt_timebase = st->time_base;
  {
    std::lock_guard<std::mutex> lock(g_decoderLogMutex);
    g_decoderErrors = &decoderErrors_;
  }
  if ((err = avcodec_open2(dec_.get(), codec, nullptr)) < 0)
    throw RuntimeError("input '" + name_ + "': cannot open the decoder: " + AvErrorText(err));

  props_.width = dec_->width;
  props_.height = dec_->height;
  props_.format = dec_->pix_fmt;
  props_.timeBase = st->time_base;
  AVRational rate = av_guess_frame_rate(fmt_, st, nullptr);
  if (rate.num > 0 && rate.den > 0) props_.frameRate = rate;
  const char* demuxer = fmt_->iformat->name;
  props_.stillImage = std::string(demuxer).find("_pipe") != std::string::npos ||
                      (std::string(demuxer) == "image2" && path.find('%') == std::string::npos);
  // A picture is one frame, a sequence as many as its files, counted; other inputs are as long
  // as their container says.
  if (props_.stillImage)
    props_.frameCount = 1, props_.frameCountBasis = FrameCountBasis::kCounted;
  else if (sequenceFiles_ > 0)
    props_.frameCount = sequenceFiles_, props_.frameCountBasis = FrameCountBasis::kCounted;
  else
    std::tie(props_.frameCount, props_.frameCountBasis) =
        EstimateFrameCount(fmt_, st, props_.frameRate);
  if (props_.width <= 0 || props_.height <= 0 || props_.format == AV_PIX_FMT_NONE)
    Corrupt("no picture could be decoded");
  const AVRational sar = av_guess_sample_aspect_ratio(fmt_, st, nullptr);
  if (sar.num > 0 && sar.den > 0)
    av_reduce(&props_.sampleAspect.num, &props_.sampleAspect.den, sar.num, sar.den, INT_MAX);
  if (!IsYuv(props_.format) &&
      (colour.matrix != AVCOL_SPC_UNSPECIFIED || colour.range != AVCOL_RANGE_UNSPECIFIED)) {
    const char* fmt = av_get_pix_fmt_name(props_.format);
    throw UsageError("--matrix and --range describe YUV input; '" + name_ + "' is " +
                     (fmt ? fmt : "RGB"));
  }
  props_.colour = ResolveColour(props_.format, dec_->colorspace, dec_->color_range, colour);
}

void MediaInput::OpenRawFile(const std::string& path, int64_t size, const InputSource& source) {
  if (path.empty()) return;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;  // read through the demuxer, which has it open
  struct stat st;
  // The same file, whole frames: anything else is read in order, through the demuxer.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != size) {
    close(fd);
    return;
  }
  rawFd_ = fd;
  rawFrameBytes_ = av_image_get_buffer_size(source.rawFormat, source.rawWidth, source.rawHeight, 1);
  rawRowBytes_ = av_image_get_linesize(source.rawFormat, source.rawWidth, 0);
  rawRows_ = source.rawHeight;
}

void MediaInput::ReadRawFrame(int64_t n, uint8_t* dst, int pitch) const {
  // One read for the whole frame when its rows lie as they do in the file, else one per row.
  const bool tight = pitch == rawRowBytes_;
  const int64_t chunk = tight ? rawFrameBytes_ : rawRowBytes_;
  const int chunks = tight ? 1 : rawRows_;
  for (int r = 0; r < chunks; ++r) {
    uint8_t* p = dst + static_cast<ptrdiff_t>(r) * pitch;
    off_t at = static_cast<off_t>(n * rawFrameBytes_ + r * chunk);
    for (int64_t left = chunk; left > 0;) {
      const ssize_t got = pread(rawFd_, p, static_cast<size_t>(left), at);
      if (got < 0 && errno == EINTR) {
        ThrowIfInterrupted();
        continue;
      }
      if (got <= 0)
        throw RuntimeError("input '" + name_ + "' is corrupt or truncated at frame " +
                           std::to_string(n) + ": " +
                           (got < 0 ? std::strerror(errno) : "File ended prematurely"));
      p += got;
      at += got;
      left -= got;
    }
  }
}

MediaInput::~MediaInput() {
  if (rawFd_ >= 0) close(rawFd_);
  {
    std::lock_guard<std::mutex> lock(g_decoderLogMutex);
    if (g_decoderErrors == &decoderErrors_) g_decoderErrors = nullptr;
  }
  avformat_close_input(&fmt_);
}

std::string MediaInput::LoggedDamage() {
  if (!logErrors_.empty()) return logErrors_;
  std::lock_guard<std::mutex> lock(g_decoderLogMutex);
  return decoderErrors_;
}

std::string MediaInput::DamageOr(const std::string& why) {
  std::string damage = LoggedDamage();
  return damage.empty() ? why : damage;
}

void MediaInput::Corrupt(int err) {
  RefuseNoMemory(err);
  Corrupt(DamageOr(AvErrorText(err)));
}

void MediaInput::CorruptRead(int err) const {
  RefuseNoMemory(err);
  CorruptRead(AvErrorText(err));
}

// FFmpeg's reads and decoders fail alike for damage and for memory they could not get.
void MediaInput::RefuseNoMemory(int err) const {
  if (err == AVERROR(ENOMEM)) throw RuntimeError("not enough memory to read input '" + name_ + "'");
}

void MediaInput::CorruptRead(const std::string& why) const {
  ThrowIfInterrupted();
  throw RuntimeError("input '" + name_ + "' is corrupt or truncated at frame " +
                     std::to_string(sent_) + ": " + why);
}

void MediaInput::Corrupt(const std::string& why) const {
  ThrowIfInterrupted();
  throw RuntimeError("input '" + name_ + "' is corrupt or truncated at frame " +
                     std::to_string(decoded_) + ": " + why);
}

FramePtr MediaInput::Receive() {
  FramePtr frame = NewAvFrame();
  int err = avcodec_receive_frame(dec_.get(), frame.get());
  if (err == AVERROR(EAGAIN)) return nullptr;
  if (err == AVERROR_EOF) {
    finished_ = true;
    return nullptr;
  }
  if (err < 0) Corrupt(err);
  if ((frame->flags & AV_FRAME_FLAG_CORRUPT) || frame->decode_error_flags)
    Corrupt(DamageOr("damaged picture"));
  if (frame->width != props_.width || frame->height != props_.height ||
      frame->format != props_.format)
    throw RuntimeError("input '" + name_ + "' changes picture size or format at frame " +
                       std::to_string(decoded_) + "; tinct needs one size throughout");
  ++decoded_;
  return frame;
}

FramePtr MediaInput::NextFrame(const std::function<void(AVPacket*)>& onOther) {
  ReadingThread reading;
  LogCapture capture(&logErrors_);
  while (!finished_) {
    // Damage the decoder's own threads log is found ahead of the frames still in flight: it is
    // named when the decoder returns the damaged frame's error, in frame order (or at the end).
    if (!logErrors_.empty()) CorruptRead(logErrors_);
    if (FramePtr f = Receive()) return f;
    if (finished_) break;
    if (draining_) continue;
    int err = av_read_frame(fmt_, pkt_.get());
    if (err == AVERROR_EOF) {
      draining_ = true;
      avcodec_send_packet(dec_.get(), nullptr);
      continue;
    }
    if (err == AVERROR_EXIT) throw RuntimeError("interrupted");
    if (err < 0) CorruptRead(err);
    if (pkt_->stream_index != videoStream_) {
      if (onOther) onOther(pkt_.get());
      av_packet_unref(pkt_.get());
      continue;
    }
    if (pkt_->flags & AV_PKT_FLAG_CORRUPT) CorruptRead("incomplete data");
    err = avcodec_send_packet(dec_.get(), pkt_.get());
    av_packet_unref(pkt_.get());
    if (err < 0 && err != AVERROR(EAGAIN)) Corrupt(err);
    ++sent_;
  }
  if (g_interrupt && *g_interrupt) throw RuntimeError("interrupted");
  if (std::string damage = LoggedDamage(); !damage.empty()) Corrupt(damage);
  // Each file of a sequence is one frame: one emptied or removed during the run ended it early.
  if (decoded_ < sequenceFiles_)
    throw RuntimeError("input '" + name_ + "' ends at frame " + std::to_string(decoded_) +
                       ": frame file '" +
                       FramePattern::Parse(LocalFile(name_))->Path(sequenceFirst_ + decoded_) +
                       "' could not be read");
  return nullptr;
}

void MediaInput::ReadPackets(const std::function<bool(AVPacket*)>& each) {
  ReadingThread reading;
  for (bool more = true; more;) {
    const int err = av_read_frame(fmt_, pkt_.get());
    if (err == AVERROR_EXIT) throw RuntimeError("interrupted");
    if (err < 0) return;
    more = each(pkt_.get());
    av_packet_unref(pkt_.get());
  }
}

}  // namespace tinct::cli
