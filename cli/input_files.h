// The files an input is read from, known by identity (device and inode) rather than by name,
// so that no spelling of an output path (relative, absolute, through a link, %3d for %03d,
// one picture of a sequence, stdout) can replace them.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace tinct::cli {

class InputFiles {
 public:
  // A file input, every file in the folder an image-sequence pattern covers, and stdin when
  // it is a file; lavfi: sources and URLs have none.
  explicit InputFiles(const std::string& input);

  bool Holds(const std::string& path) const;  // false when `path` does not exist
  bool HoldsDescriptor(int fd) const;

  // Throws RuntimeError when writing `path` would replace one of the files.
  void RefuseToOverwrite(const std::string& path) const;

 private:
  bool Holds(dev_t dev, ino_t ino) const;
  void Add(const std::string& path);

  std::string input_;
  std::vector<std::pair<dev_t, ino_t>> ids_;
};

}  // namespace tinct::cli
