#include "cli/temp_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/errors.h"

namespace tinct::cli {

namespace {

volatile sig_atomic_t g_interrupted = 0;
volatile int g_interruptFlag = 0;
char g_tempFile[4096];  // for the second-signal path, which may only make async-signal-safe calls

void OnSignal(int sig) {
  if (g_interrupted) {
    if (g_tempFile[0]) unlink(g_tempFile);
    _exit(128 + sig);
  }
  g_interrupted = 1;
  g_interruptFlag = 1;
}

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

}  // namespace

TempOutput::TempOutput(const std::string& finalPath, bool sequence) : finalPath_(finalPath), sequence_(sequence) {
  const std::string dir = DirName(finalPath);
  CheckFolder(dir);
  struct stat st;
  if (!sequence && stat(finalPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw RuntimeError("output '" + finalPath + "' is a folder");
  std::string pattern = dir + "/." + (sequence ? std::string("tinct") : BaseName(finalPath)) + ".tinct-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (sequence) {
    if (!mkdtemp(buf.data())) throw RuntimeError("cannot write in output folder '" + dir + "': " + Errno());
    tempPath_ = buf.data();
    writePath_ = tempPath_ + "/" + BaseName(finalPath);
  } else {
    int fd = mkstemp(buf.data());
    if (fd < 0) throw RuntimeError("cannot write in output folder '" + dir + "': " + Errno());
    close(fd);
    tempPath_ = buf.data();
    writePath_ = tempPath_;
    if (tempPath_.size() < sizeof g_tempFile) std::memcpy(g_tempFile, tempPath_.c_str(), tempPath_.size() + 1);
  }
}

TempOutput::~TempOutput() {
  if (!committed_) Remove();
  g_tempFile[0] = '\0';
}

void TempOutput::Remove() {
  if (!sequence_) {
    unlink(tempPath_.c_str());
    return;
  }
  if (DIR* d = opendir(tempPath_.c_str())) {
    while (dirent* e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
        unlink((tempPath_ + "/" + e->d_name).c_str());
    }
    closedir(d);
  }
  rmdir(tempPath_.c_str());
}

int TempOutput::Commit() {
  if (!sequence_) {
    // mkstemp makes the file 0600; give it the permissions a new file would get.
    mode_t mask = umask(0);
    umask(mask);
    chmod(tempPath_.c_str(), 0666 & ~mask);
    if (rename(tempPath_.c_str(), finalPath_.c_str()) != 0)
      throw RuntimeError("cannot rename the finished output to '" + finalPath_ + "': " + Errno());
    committed_ = true;
    return 1;
  }
  std::vector<std::string> names;
  if (DIR* d = opendir(tempPath_.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
    closedir(d);
  }
  const std::string dir = DirName(finalPath_);
  for (const std::string& n : names)
    if (rename((tempPath_ + "/" + n).c_str(), (dir + "/" + n).c_str()) != 0)
      throw RuntimeError("cannot move '" + n + "' into '" + dir + "': " + Errno());
  rmdir(tempPath_.c_str());
  committed_ = true;
  return static_cast<int>(names.size());
}

void RefuseToOverwriteInput(const std::string& input, const std::string& output) {
  struct stat in, out;
  if (stat(input.c_str(), &in) != 0 || stat(output.c_str(), &out) != 0) return;
  if (in.st_dev == out.st_dev && in.st_ino == out.st_ino)
    throw RuntimeError("refusing to overwrite the input '" + input + "'");
}

void InstallInterruptHandlers() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

const volatile int* InterruptFlag() { return &g_interruptFlag; }
bool Interrupted() { return g_interrupted != 0; }

}  // namespace tinct::cli
