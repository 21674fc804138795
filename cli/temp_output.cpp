#include "cli/temp_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avio.h>
}

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "cli/errors.h"
#include "cli/frame_pattern.h"
#include "cli/input_files.h"
#include "cli/interrupt.h"
#include "cli/media_output.h"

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

bool AllDigits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

bool SameFile(const struct stat& a, const char* path) {
  struct stat b;
  return stat(path, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `dir` is a folder of /proc that holds descriptors (/proc/PID/fd,
// /proc/PID/task/TID/fd); `own`: this process's.
bool DescriptorFolder(const std::string& dir, bool* own) {
  struct statfs fs;
  struct stat st;
  if (statfs(dir.c_str(), &fs) != 0 || fs.f_type != PROC_SUPER_MAGIC || stat(dir.c_str(), &st) != 0)
    return false;
  *own = SameFile(st, "/proc/self/fd") || SameFile(st, "/proc/thread-self/fd");
  return BaseName(dir) == "fd";
}

OutputTarget Descriptor(OutputTarget t, int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0)
    throw RuntimeError("cannot write '" + t.name + "': descriptor " + std::to_string(fd) +
                       " is not open");
  if ((flags & O_ACCMODE) == O_RDONLY)
    throw RuntimeError("cannot write '" + t.name + "': descriptor " + std::to_string(fd) +
                       " is open for reading only");
  t.kind = OutputTarget::Kind::kDescriptor;
  t.fd = fd;
  return t;
}

// How a link chain is told in messages: "'out.png'", or "'out.png' (a link to 'x/real.png')".
std::string Named(const std::string& name, const std::string& path) {
  return "'" + name + "'" + (path == name ? "" : " (a link to '" + path + "')");
}

}  // namespace

OutputTarget ResolveOutput(const std::string& name, bool raw) {
  OutputTarget t;
  t.name = name;
  if (name == "-") return Descriptor(t, STDOUT_FILENO);
  // Protocols as an input's name is read (IsUrl): file:NAME is the file NAME, pipe:N the
  // descriptor N (stdout for pipe: and, as FFmpeg reads it, for anything after pipe: that is
  // not a number, so pipe:1.nut is NUT on stdout). Others would take the output elsewhere than
  // a file (md5:, tee:, a network) through paths tinct neither checks nor cleans up.
  if (IsUrl(name)) {
    if (name.rfind("file:", 0) == 0) {
      t.name = name.substr(5);
      if (t.name.empty()) throw UsageError("output 'file:' names no file");
    } else {
      const char* protocol = avio_find_protocol_name(name.c_str());
      const std::string scheme = protocol ? protocol : name.substr(0, name.find(':'));
      if (scheme == "pipe") {
        const std::string number = name.substr(5);
        return Descriptor(
            t, AllDigits(number) && number.size() < 9 ? std::stoi(number) : STDOUT_FILENO);
      }
      throw UsageError("output '" + name + "' would go through FFmpeg's " + scheme +
                       ": protocol, which tinct does not write to; write a file (./" + name +
                       " is a file of that name) or - and pipe it into ffmpeg");
    }
  }
  t.sequence = !raw && IsSequencePattern(t.name);
  t.path = t.name;
  if (t.sequence) return t;
  // Links are followed here rather than by the rename, which would replace the link itself and
  // leave its target as it was: the file written is the one the link names, and the link stays.
  for (int hops = 0;; ++hops) {
    if (hops > 40) throw RuntimeError("output '" + name + "' is a loop of links");
    struct stat st;
    if (lstat(t.path.c_str(), &st) != 0) {
      // Nothing there yet (or a folder on the way that cannot be reached, which TempOutput
      // names): a new file. A link to nothing is written at the name it holds.
      const bool missing = errno == ENOENT;
      bool own = false;
      if (missing && DescriptorFolder(DirName(t.path), &own))
        throw RuntimeError("cannot write " + Named(t.name, t.path) + ": " +
                           (own && AllDigits(BaseName(t.path))
                                ? "descriptor " + BaseName(t.path) + " is not open"
                                : std::string("it names no descriptor of this process")));
      struct stat dir;
      if (missing && hops > 0 &&
          (stat(DirName(t.path).c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode)))
        throw RuntimeError("output " + Named(t.name, t.path) + " cannot be written: folder '" +
                           DirName(t.path) + "' does not exist");
      return t;
    }
    if (S_ISLNK(st.st_mode)) {
      bool own = false;
      if (DescriptorFolder(DirName(t.path), &own)) {
        if (!own || !AllDigits(BaseName(t.path)) || BaseName(t.path).size() > 9)
          throw RuntimeError("output " + Named(t.name, t.path) +
                             " is not a descriptor of this process; write a file, or - for "
                             "standard output");
        return Descriptor(t, std::stoi(BaseName(t.path)));
      }
      std::vector<char> target(PATH_MAX + 1);
      const ssize_t n = readlink(t.path.c_str(), target.data(), target.size());
      if (n < 0 || static_cast<size_t>(n) >= target.size())
        throw RuntimeError("output " + Named(t.name, t.path) + " is a link that cannot be read");
      const std::string to(target.data(), static_cast<size_t>(n));
      t.path =
          to[0] == '/' || t.path.find('/') == std::string::npos ? to : DirName(t.path) + "/" + to;
      continue;
    }
    if (S_ISREG(st.st_mode)) return t;
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
      // Written into as it is, as ffmpeg writes into /dev/null and FIFOs (tinct ... /dev/null
      // is how a run is timed without keeping it); its name's extension still chooses the
      // format, and a name without one gets NUT, as - does.
      t.kind = OutputTarget::Kind::kStream;
      return t;
    }
    const char* what = S_ISDIR(st.st_mode)    ? "a folder"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                       : S_ISBLK(st.st_mode)  ? "a block device"
                                              : "not a file";
    throw RuntimeError("output " + Named(t.name, t.path) + " is " + what +
                       "; tinct writes files, FIFOs and character devices (- writes to standard "
                       "output)");
  }
}

int OpenStream(const OutputTarget& target) {
  int fd;
  // No SA_RESTART: a signal while a FIFO waits for its reader ends the wait.
  while ((fd = open(target.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW)) < 0 &&
         errno == EINTR && !Interrupted()) {
  }
  if (fd < 0) {
    if (Interrupted()) throw RuntimeError("interrupted");
    throw RuntimeError("cannot write " + Named(target.name, target.path) + ": " + Errno());
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
    close(fd);
    throw RuntimeError("cannot write " + Named(target.name, target.path) +
                       ": it is no longer a FIFO or device");
  }
  if (isatty(fd)) {
    close(fd);
    throw RuntimeError("refusing to write video to a terminal (" + Named(target.name, target.path) +
                       ")");
  }
  return fd;
}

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
  // mkstemp makes files 0600; a new file gets the permissions any new file would get.
  mode_t mask = umask(0);
  umask(mask);
  // Every target is checked before the first rename. Only a regular file is replaced: a rename
  // over anything else (a link, a FIFO, a device that took the name since it was looked at)
  // would put a regular file in its place.
  for (const std::string& n : names) {
    const std::string target = sequence_ ? dir_ + "/" + n : finalPath_;
    struct stat st;
    const bool exists = fstatat(dirFd_, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISDIR(st.st_mode))
      throw RuntimeError("cannot write '" + target + "': a folder of that name is in the way");
    if (exists && !S_ISREG(st.st_mode))
      throw RuntimeError("cannot write '" + target + "': " +
                         (S_ISLNK(st.st_mode) ? "it is a link" : "it is not a regular file") +
                         (sequence_ ? ", and the files of a sequence are replaced whole" : "") +
                         "; remove it or write elsewhere");
    inputs.RefuseToOverwrite(target, dirFd_, n);
    // What replaces a file keeps who may read it: a private file must not become
    // world-readable by being written again. The owner and group where the system lets them
    // be given (root, or a group of one's own); the permissions in any case.
    const int folder = sequence_ ? tempFd_ : dirFd_;
    const char* written = sequence_ ? n.c_str() : tempName_.c_str();
    if (exists) {
      if (fchownat(folder, written, st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW) != 0)
        (void)fchownat(folder, written, static_cast<uid_t>(-1), st.st_gid, AT_SYMLINK_NOFOLLOW);
      fchmodat(folder, written, st.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID), 0);
    } else if (!sequence_) {
      fchmodat(folder, written, 0666 & ~mask, 0);
    }
  }
  if (!sequence_) {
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
