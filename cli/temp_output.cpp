#include "cli/temp_output.h"

#include <dirent.h>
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
  if (stat(dir.c_str(), &st) != 0) throw RuntimeError("output folder '" + dir + "' does not exist");
  if (!S_ISDIR(st.st_mode)) throw RuntimeError("'" + dir + "' is not a folder");
  if (access(dir.c_str(), W_OK | X_OK) != 0) throw RuntimeError("output folder '" + dir + "' is not writable");
}

size_t NameMax(const std::string& dir) {
  long max = pathconf(dir.c_str(), _PC_NAME_MAX);
  return max > 0 ? static_cast<size_t>(max) : NAME_MAX;
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TempOutput::TempOutput(const std::string& finalPath, bool sequence) : finalPath_(finalPath), sequence_(sequence) {
  const std::string dir = DirName(finalPath);
  CheckFolder(dir);
  const std::string base = BaseName(finalPath);
  const size_t nameMax = NameMax(dir);
  if (base.size() > nameMax)
    throw RuntimeError("output name '" + base + "' is " + std::to_string(base.size()) +
                       " bytes long; the folder allows " + std::to_string(nameMax));
  struct stat st;
  if (!sequence && stat(finalPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw RuntimeError("output '" + finalPath + "' is a folder");
  // The hidden name is the output's, shortened where it would not fit beside the suffix.
  std::string stem = sequence ? std::string("tinct") : base;
  stem = stem.substr(0, std::min(stem.size(), nameMax - 1 - (sizeof kTempSuffix - 1)));
  std::string pattern = dir + "/." + stem + kTempSuffix;
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (sequence) {
    if (!mkdtemp(buf.data())) throw RuntimeError("cannot write in output folder '" + dir + "': " + Errno());
    tempPath_ = buf.data();
    writePath_ = EscapePercent(tempPath_) + "/" + base;
  } else {
    int fd = mkstemp(buf.data());
    if (fd < 0) throw RuntimeError("cannot write in output folder '" + dir + "': " + Errno());
    close(fd);
    tempPath_ = buf.data();
    writePath_ = tempPath_;
  }
  SetSignalCleanup(tempPath_.c_str(), sequence);
}

TempOutput::~TempOutput() {
  if (!committed_) Remove();
  ClearSignalCleanup();
}

void TempOutput::Remove() {
  if (!sequence_) {
    unlink(tempPath_.c_str());
    return;
  }
  for (const std::string& n : FilesIn(tempPath_)) unlink((tempPath_ + "/" + n).c_str());
  rmdir(tempPath_.c_str());
}

int TempOutput::Commit(const InputFiles& inputs) {
  const std::string dir = DirName(finalPath_);
  const std::vector<std::string> names = sequence_ ? FilesIn(tempPath_) : std::vector<std::string>{BaseName(finalPath_)};
  // Every target is checked before the first rename.
  for (const std::string& n : names) {
    const std::string target = sequence_ ? dir + "/" + n : finalPath_;
    struct stat st;
    if (lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      throw RuntimeError("cannot write '" + target + "': a folder of that name is in the way");
    inputs.RefuseToOverwrite(target);
  }
  // mkstemp makes files 0600; give them the permissions a new file would get.
  mode_t mask = umask(0);
  umask(mask);
  if (!sequence_) {
    chmod(tempPath_.c_str(), 0666 & ~mask);
    if (rename(tempPath_.c_str(), finalPath_.c_str()) != 0)
      throw RuntimeError("cannot rename the finished output to '" + finalPath_ + "': " + Errno());
    committed_ = true;
    return 1;
  }
  for (const std::string& n : names)
    if (rename((tempPath_ + "/" + n).c_str(), (dir + "/" + n).c_str()) != 0)
      throw RuntimeError("cannot move '" + n + "' into '" + dir + "': " + Errno());
  rmdir(tempPath_.c_str());
  committed_ = true;
  return static_cast<int>(names.size());
}

}  // namespace tinct::cli
