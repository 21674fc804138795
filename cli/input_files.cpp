#include "cli/input_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include "cli/errors.h"
#include "cli/frame_pattern.h"

namespace tinct::cli {

InputFiles::InputFiles(const std::string& input) : input_(input == "-" ? "stdin" : input) {
  struct stat st;
  if (input == "-") {
    if (fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) ids_.emplace_back(st.st_dev, st.st_ino);
    return;
  }
  if (input.rfind("lavfi:", 0) == 0 || input.find("://") != std::string::npos) return;
  Add(input);
  if (std::optional<FramePattern> pattern = FramePattern::Parse(input))
    for (int64_t n : pattern->NumbersPresent()) Add(pattern->Path(n));
}

void InputFiles::Add(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) ids_.emplace_back(st.st_dev, st.st_ino);
}

bool InputFiles::Holds(dev_t dev, ino_t ino) const {
  for (const auto& id : ids_)
    if (id.first == dev && id.second == ino) return true;
  return false;
}

bool InputFiles::Holds(const std::string& path) const {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && Holds(st.st_dev, st.st_ino);
}

bool InputFiles::HoldsDescriptor(int fd) const {
  struct stat st;
  return fstat(fd, &st) == 0 && Holds(st.st_dev, st.st_ino);
}

void InputFiles::RefuseToOverwrite(const std::string& path) const {
  if (Holds(path))
    throw RuntimeError("refusing to overwrite the input '" + input_ + "'" +
                       (path == input_ ? std::string() : " ('" + path + "' is one of its files)"));
}

}  // namespace tinct::cli
