// The files an input is read from, known by identity (device and inode) rather than by name,
// so that no spelling of an output path (relative, absolute, through a link, %3d for %03d,
// one picture of a sequence, stdout, a URL, a protocol, a lavfi graph's movie source) can
// replace them.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tinct::cli {

// How an input's name is opened, as FFmpeg reads names: a URL when it starts with the name of a
// protocol FFmpeg has followed by ':' (file:, async:, cache:, concat:, pipe:3, crypto+file:...,
// and subfile,,...,,:), or when it holds "://"; otherwise the name of a file, colons and all
// ("a:b.mkv" where FFmpeg has no protocol "a"). lavfi: and "-" are tinct's own, told apart first.
bool IsUrl(const std::string& name);
// The local file a name reaches directly: the name of a file itself, or what follows "file:";
// empty for any other URL.
std::string LocalFile(const std::string& name);

class InputFiles {
 public:
  // A file input, every file in the folder an image-sequence pattern covers, stdin when it is
  // a file, the local files a URL reaches through FFmpeg's protocols (file:, async:, cache:,
  // crypto:, subfile, concat:, concatf:, pipe:), the files an ffconcat list names, and those
  // a lavfi: graph names (movie= and amovie= sources, and any option naming an existing
  // file). A URL that could read local files tinct cannot name (hls:, bluray:, a protocol it
  // does not know) makes every check below throw RuntimeError: nothing may be written then.
  explicit InputFiles(const std::string& input);

  bool Holds(const std::string& path) const;  // false when `path` does not exist
  bool HoldsDescriptor(int fd) const;         // throws as above when `fd` is a regular file

  // Throws RuntimeError when writing `path` would replace one of the files. With `dirFd`, the
  // file looked at is `name` in that open folder (`path` only names it in the message), which
  // holds for paths of any length.
  void RefuseToOverwrite(const std::string& path) const;
  void RefuseToOverwrite(const std::string& path, int dirFd, const std::string& name) const;

  // A URL the input's demuxer opened while reading (a playlist's or list's member); safe to
  // call from the reading thread.
  void AddOpened(const std::string& url);
  // Every regular file this process holds open for reading (a lavfi movie source's file, for
  // one), so that the final check before the commit sees them whatever they were called.
  void AddOpenDescriptors();

 private:
  bool Holds(dev_t dev, ino_t ino) const;
  void Add(const std::string& path);
  // The file, the files of a frame pattern, or an ffconcat list and the files it names.
  void AddFiles(const std::string& path, int depth);
  void AddUrl(const std::string& url, int depth, bool strict);
  void AddGraph(const std::string& graph, int depth);
  [[noreturn]] void Refuse(const std::string& path) const;

  std::string input_;
  std::string unknown_;  // why the files cannot be told, if they cannot
  mutable std::mutex m_;
  std::vector<std::pair<dev_t, ino_t>> ids_;
};

}  // namespace tinct::cli
