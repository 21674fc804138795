#include "cli/frame_pattern.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>

#include "cli/errors.h"

namespace tinct::cli {

namespace {

// Splits one path component at its frame number; false unless there is exactly one.
bool SplitAtNumber(const std::string& text, std::string* prefix, std::string* suffix, int* width) {
  // Text goes to the prefix until the number is met, then to the suffix: "a%%b%03d.png" gives
  // "a%b", width 3 and ".png".
  bool found = false;
  std::string* part = prefix;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      *part += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '%') {
      *part += '%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    int digits = 0;
    // All the digits, as FFmpeg reads them (kept from overflowing; such widths are refused).
    while (j < text.size() && text[j] >= '0' && text[j] <= '9')
      digits = std::min(digits * 10 + (text[j++] - '0'), 1 << 20);
    // A second number, a lone % or another conversion such as %x fails the whole component; the
    // outputs may be partly filled by then.
    if (j >= text.size() || text[j] != 'd' || found) return false;
    found = true;
    *width = digits;
    part = suffix;
    i = j;
  }
  return found;
}

}  // namespace

std::optional<FramePattern> FramePattern::Parse(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  FramePattern p;
  if (!SplitAtNumber(path.substr(slash == std::string::npos ? 0 : slash + 1), &p.prefix_,
                     &p.suffix_, &p.width_))
    return std::nullopt;
  if (NumberInFolder(path)) return std::nullopt;
  // The folder as FFmpeg reads it: %% is one %.
  for (size_t i = 0; i < folder.size(); ++i) {
    p.folder_ += folder[i];
    if (folder[i] == '%' && i + 1 < folder.size() && folder[i + 1] == '%') ++i;
  }
  return p;
}

bool FramePattern::NumberInFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return false;
  std::string prefix, suffix;
  int w = 0;
  for (size_t start = 0; start < slash;) {  // each folder component on its own
    size_t end = path.find('/', start);
    if (end == std::string::npos || end > slash) end = slash;
    // SplitAtNumber appends, so the previous component's text has to go first.
    prefix.clear();
    suffix.clear();
    if (SplitAtNumber(path.substr(start, end - start), &prefix, &suffix, &w)) return true;
    start = end + 1;
  }
  return false;
}

namespace {

// The width as `path` writes it (its frame number's digits, the 0 flag left out), for a width
// Parse has capped: the cap is not what the user wrote.
std::string WrittenWidth(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  for (size_t i = 0; i + 1 < name.size(); ++i) {
    if (name[i] != '%') continue;
    if (name[i + 1] == '%') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < name.size() && name[j] == '0') ++j;
    const size_t first = j;
    while (j < name.size() && name[j] >= '0' && name[j] <= '9') ++j;
    if (j < name.size() && name[j] == 'd') {
      const std::string digits = name.substr(first, j - first);
      return digits.size() > 20 ? "more than 10^20" : digits;
    }
  }
  return "";
}

}  // namespace

void FramePattern::CheckWidth(const std::string& path) {
  const std::optional<FramePattern> p = Parse(path);
  if (!p || p->width_ <= kMaxWidth) return;
  const std::string written = WrittenWidth(path);
  throw UsageError("'" + path + "' numbers frames " +
                   (written.empty() ? std::to_string(p->width_) : written) +
                   " digits wide; FFmpeg's frame numbers are at most " + std::to_string(kMaxWidth));
}

std::string FramePattern::Name(int64_t n) const {
  char digits[32];
  // The width is a minimum: with 3, frame 7 gives "007" and frame 1000 stays "1000".
  std::snprintf(digits, sizeof digits, "%0*lld", width_, static_cast<long long>(n));
  return prefix_ + digits + suffix_;
}

std::string FramePattern::Path(int64_t n) const { return folder_ + "/" + Name(n); }

std::optional<int64_t> FramePattern::NumberOf(const std::string& name) const {
  // Requiring a longer name leaves at least one character for the number and keeps prefix and
  // suffix from overlapping.
  if (name.size() <= prefix_.size() + suffix_.size() ||
      name.compare(0, prefix_.size(), prefix_) != 0 ||
      name.compare(name.size() - suffix_.size(), suffix_.size(), suffix_) != 0)
    return std::nullopt;
  const std::string digits =
      name.substr(prefix_.size(), name.size() - prefix_.size() - suffix_.size());
  if (digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  // Leading zeros don't count, but one digit is kept for zero itself: "0000" gives 4 - 3 = 1. Ten
  // digits at most reach stoll, which cannot overflow on them.
  if (digits.size() - std::min(digits.size() - 1, digits.find_first_not_of('0')) > 10)
    return std::nullopt;  // past an int
  const int64_t n = std::stoll(digits);
  // Formatting back refuses wrong padding: under %03d, "7" would be written "007", so it is not a
  // frame.
  if (n > 2147483647 || Name(n) != name) return std::nullopt;  // FFmpeg numbers frames with an int
  return n;
}

std::vector<int64_t> FramePattern::NumbersPresent() const {
  std::vector<int64_t> numbers;
  // A folder that cannot be opened gives an empty list, not an error.
  if (DIR* d = opendir(folder_.c_str())) {
    while (dirent* e = readdir(d))
      if (std::optional<int64_t> n = NumberOf(e->d_name)) numbers.push_back(*n);
    closedir(d);
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

std::string EscapePercent(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '%' ? std::string("%%") : std::string(1, c);
  return out;
}

}  // namespace tinct::cli
