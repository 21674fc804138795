// Image-sequence names as FFmpeg spells them: one frame number, %d or %0Nd (%Nd pads with
// zeros too), and %% for a literal %. Used to find every file a sequence covers, so that
// inputs are known by their files and gaps are seen before anything is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tinct::cli {

class FramePattern {
 public:
  // The pattern of `path` when its last component holds exactly one frame number and its
  // folder part holds none; nullopt otherwise.
  static std::optional<FramePattern> Parse(const std::string& path);
  // True when the folder part of `path` holds a frame number.
  static bool NumberInFolder(const std::string& path);
  // FFmpeg expands a frame number into 19 characters at most (a wider one is cut, and every
  // frame gets the same name): throws UsageError for a pattern of `path` that is wider.
  static constexpr int kMaxWidth = 19;
  static void CheckWidth(const std::string& path);

  std::string Path(
      int64_t n) const;  // the folder ("." when the path has none), "/", frame n's name
  // The frame numbers of the names in the folder this pattern produces, ascending.
  std::vector<int64_t> NumbersPresent() const;

 private:
  std::optional<int64_t> NumberOf(const std::string& name) const;
  std::string Name(int64_t n) const;

  std::string folder_, prefix_, suffix_;
  int width_ = 0;
};

// `text` with every % doubled, so that FFmpeg's pattern expansion leaves it as it is.
std::string EscapePercent(const std::string& text);

}  // namespace tinct::cli
