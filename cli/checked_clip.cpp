/*
 * Wraps a clip so that each failure in GetFrame names the script call and the frame it came from.
 * CheckedCall builds the wrapper with the call's name, and GetFrame forwards the request,
 * translates exceptions and then compares the picture's size with the clip's stored properties.
 */
#include "cli/checked_clip.h"

#include <exception>
#include <new>
#include <utility>

#include "cli/errors.h"
#include "host/interface/clip_object.h"

namespace tinct::cli {
namespace {

// A failure already named after the call it happened in; the calls after it pass it on.
class CallFailure : public RuntimeError {
 public:
  using RuntimeError::RuntimeError;
};

class CheckedClip final : public ClipObject {
 public:
  CheckedClip(const PClip& inner, std::string where, bool bands)
      : inner_(inner), vi_(inner->GetVideoInfo()), where_(std::move(where)), bands_(bands) {}

  PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
    PVideoFrame frame;
    try {
      frame = inner_->GetFrame(n, env);
    } catch (const CallFailure&) {
      // With nested calls the innermost name is the useful one, so it passes unchanged. This
      // clause must stay first, or a later one would wrap the message again.
      throw;
    } catch (const std::bad_alloc&) {
      // std::bad_alloc is a std::exception, so it has to be caught before the general clause.
      throw CallFailure(where_ + ": not enough memory for " + Unit(n));
    } catch (const std::exception& e) {
      throw CallFailure(where_ + " failed on " + Unit(n) + ": " + e.what());
    } catch (...) {
      throw CallFailure(where_ + " failed on " + Unit(n) +
                        " with an exception that is not a std::exception");
    }
    if (!frame) throw CallFailure(where_ + " returned no picture for " + Unit(n));
    // Code further on can then rely on the clip's dimensions when it walks the rows. The width is
    // compared in bytes, as rows are stored.
    if (frame->GetRowSize() != vi_.RowSize() || frame->GetHeight() != vi_.height)
      throw CallFailure(where_ + " returned " + Unit(n) + " with " +
                        Rows(frame->GetHeight(), frame->GetRowSize()) + ", where its " +
                        std::to_string(vi_.width) + "x" + std::to_string(vi_.height) +
                        " clip has " + Rows(vi_.height, vi_.RowSize()));
    return frame;
  }
  bool GetParity(int n) override { return inner_->GetParity(n); }
  void GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) override {
    inner_->GetAudio(buf, start, count, env);
  }
  void SetCacheHints(int hints, int range) override { inner_->SetCacheHints(hints, range); }
  // As the call reported it when it was made: what every frame is checked against.
  const VideoInfo& GetVideoInfo() override { return vi_; }

 private:
  std::string Unit(int n) const {
    return (bands_ ? "row band " + std::to_string(n) + " of the picture"
                   : "frame " + std::to_string(n));
  }
  static std::string Rows(int height, int rowSize) {
    return std::to_string(height) + " rows of " + std::to_string(rowSize) + " bytes";
  }

  const PClip inner_;
  // A copy, so the reference from GetVideoInfo stays valid as long as this wrapper does.
  const VideoInfo vi_;
  const std::string where_;
  const bool bands_;
};

}  // namespace

// For "Blur" at column 7, a failure on frame 3 reads "Blur at column 7 failed on frame 3: " and
// the cause.
PClip CheckedCall(const PClip& clip, const std::string& function, int column, bool bands) {
  return PClip(new CheckedClip(clip, function + " at column " + std::to_string(column), bands));
}

}  // namespace tinct::cli
