#include "cli/temp_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "cli/errors.h"
#include "cli/frame_pattern.h"
#include "cli/input_files.h"
#include "cli/interrupt.h"

namespace tinct::cli {

namespace {

constexpr char kTempSuffix[] = ".tinct-XXXXXX";

std::string DirName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Errno() { return std::strerror(errno); }

void CheckFolder(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) {
    if (errno == ENOENT) throw RuntimeError("output folder '" + dir + "' does not exist");
    throw RuntimeError("output folder '" + dir +
                       "' cannot be reached: " + Errno());  // a link loop, a locked folder
  }
  if (!S_ISDIR(st.st_mode)) throw RuntimeError("'" + dir + "' is not a folder");
  if (access(dir.c_str(), W_OK | X_OK) != 0)
    throw RuntimeError("output folder '" + dir + "' is not writable");
}

size_t NameMax(const std::string& dir) {
  long max = pathconf(dir.c_str(), _PC_NAME_MAX);
  return max > 0 ? static_cast<size_t>(max) : NAME_MAX;
}

std::vector<std::string> FilesIn(int dirFd) {
  std::vector<std::string> names;
  const int fd = dup(dirFd);
  if (fd < 0) return names;
  DIR* d = fdopendir(fd);
  if (!d) {
    close(fd);
    return names;
  }
  rewinddir(d);
  while (dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// `name` in the folder open as `fd` at `dirPath`: the plain path, or one through /proc when
// the plain one is longer than FFmpeg's 1024-byte file-name buffers (the image muxer cuts a
// longer name short and writes elsewhere) or the system's PATH_MAX.
std::string Reachable(int fd, const std::string& dirPath, const std::string& name) {
  const std::string plain = dirPath + "/" + name;
  if (plain.size() < 1000) return plain;
  return "/proc/self/fd/" + std::to_string(fd) + "/" + name;
}

}  // namespace

TempOutput::TempOutput(const std::string& finalPath, bool sequence)
    : finalPath_(finalPath), dir_(DirName(finalPath)), sequence_(sequence) {
  CheckFolder(dir_);
  const std::string base = BaseName(finalPath);
  const size_t nameMax = NameMax(dir_);
  if (base.size() > nameMax)
    throw RuntimeError("output name '" + base + "' is " + std::to_string(base.size()) +
                       " bytes long; the folder allows " + std::to_string(nameMax));
  dirFd_ = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd_ < 0) throw RuntimeError("cannot open output folder '" + dir_ + "': " + Errno());
  struct stat st;
  if (!sequence && fstatat(dirFd_, base.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode)) {
    close(dirFd_);
    throw RuntimeError("output '" + finalPath + "' is a folder");
  }
  // The hidden name is the output's, shortened where it would not fit beside the suffix.
  std::string stem = sequence ? std::string("tinct") : base;
  stem = stem.substr(0, std::min(stem.size(), nameMax - 1 - (sizeof kTempSuffix - 1)));
  const std::string pattern = Reachable(dirFd_, dir_, "." + stem + kTempSuffix);
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (sequence) {
    if (!mkdtemp(buf.data())) {
      const std::string why = Errno();
      close(dirFd_);
      throw RuntimeError("cannot write in output folder '" + dir_ + "': " + why);
    }
    tempName_ = BaseName(buf.data());
    tempFd_ = openat(dirFd_, tempName_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tempFd_ < 0) {
      const std::string why = Errno();
      unlinkat(dirFd_, tempName_.c_str(), AT_REMOVEDIR);
      close(dirFd_);
      throw RuntimeError("cannot write in output folder '" + dir_ + "': " + why);
    }
    tempPath_ = Reachable(dirFd_, dir_, tempName_);
    const std::string inside = Reachable(tempFd_, tempPath_, base);
    writePath_ =
        inside.rfind("/proc/self/fd/", 0) == 0 ? inside : EscapePercent(tempPath_) + "/" + base;
  } else {
    int fd = mkstemp(buf.data());
    if (fd < 0) {
      const std::string why = Errno();
      close(dirFd_);
      throw RuntimeError("cannot write in output folder '" + dir_ + "': " + why);
    }
    close(fd);
    tempName_ = BaseName(buf.data());
    tempPath_ = Reachable(dirFd_, dir_, tempName_);
    writePath_ = tempPath_;
  }
  SetSignalCleanup(tempPath_.c_str(), sequence);
}

TempOutput::~TempOutput() {
  if (!committed_) Remove();
  ClearSignalCleanup();
  if (tempFd_ >= 0) close(tempFd_);
  if (dirFd_ >= 0) close(dirFd_);
}

void TempOutput::Remove() {
  if (!sequence_) {
    unlinkat(dirFd_, tempName_.c_str(), 0);
    return;
  }
  if (tempFd_ >= 0)
    for (const std::string& n : FilesIn(tempFd_)) unlinkat(tempFd_, n.c_str(), 0);
  unlinkat(dirFd_, tempName_.c_str(), AT_REMOVEDIR);
}

void TempOutput::RollBack(const std::vector<std::string>& names, const std::vector<bool>& swapped,
                          size_t moved) {
  // Swapped files go back where they were; a new name is taken back into the temporary folder.
  for (size_t i = moved; i-- > 0;) {
    const char* n = names[i].c_str();
    if (swapped[i])
      renameat2(tempFd_, n, dirFd_, n, RENAME_EXCHANGE);
    else
      renameat(dirFd_, n, tempFd_, n);
  }
}

int TempOutput::Commit(const InputFiles& inputs) {
  const std::string base = BaseName(finalPath_);
  const std::vector<std::string> names =
      sequence_ ? FilesIn(tempFd_) : std::vector<std::string>{base};
  // Every target is checked before the first rename.
  for (const std::string& n : names) {
    const std::string target = sequence_ ? dir_ + "/" + n : finalPath_;
    struct stat st;
    if (fstatat(dirFd_, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
      throw RuntimeError("cannot write '" + target + "': a folder of that name is in the way");
    inputs.RefuseToOverwrite(target, dirFd_, n);
  }
  // mkstemp makes files 0600; give them the permissions a new file would get.
  mode_t mask = umask(0);
  umask(mask);
  if (!sequence_) {
    fchmodat(dirFd_, tempName_.c_str(), 0666 & ~mask, 0);
    if (renameat(dirFd_, tempName_.c_str(), dirFd_, base.c_str()) != 0)
      throw RuntimeError("cannot rename the finished output to '" + finalPath_ + "': " + Errno());
    committed_ = true;
    return 1;
  }
  // Each file changes places with what held its name, which waits in the temporary folder
  // until every file is in place; a failure or a signal puts everything back.
  struct Committing {
    Committing() { SetCommitting(true); }
    ~Committing() { SetCommitting(false); }
  } committing;
  std::vector<bool> swapped(names.size(), false);
  for (size_t i = 0; i < names.size(); ++i) {
    const char* n = names[i].c_str();
    if (Interrupted()) {
      RollBack(names, swapped, i);
      throw RuntimeError("interrupted");
    }
    int r = renameat2(tempFd_, n, dirFd_, n, RENAME_EXCHANGE);
    if (r == 0) {
      swapped[i] = true;
    } else if (errno == ENOENT) {
      r = renameat2(tempFd_, n, dirFd_, n, RENAME_NOREPLACE);
    } else if (errno == EINVAL) {
      // A filesystem that cannot swap: a plain rename, whose replaced file a rollback cannot
      // bring back.
      r = renameat(tempFd_, n, dirFd_, n);
    }
    if (r != 0) {
      const std::string why = Errno();
      RollBack(names, swapped, i);
      throw RuntimeError("cannot move '" + names[i] + "' into '" + dir_ + "': " + why +
                         (i > 0 ? "; the files moved before it were put back" : ""));
    }
  }
  if (Interrupted()) {
    RollBack(names, swapped, names.size());
    throw RuntimeError("interrupted");
  }
  committed_ = true;
  // What the sequence replaced.
  for (const std::string& n : FilesIn(tempFd_)) unlinkat(tempFd_, n.c_str(), 0);
  unlinkat(dirFd_, tempName_.c_str(), AT_REMOVEDIR);
  return static_cast<int>(names.size());
}

}  // namespace tinct::cli
