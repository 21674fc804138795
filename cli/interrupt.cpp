#include "cli/interrupt.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace tinct::cli {

namespace {

volatile sig_atomic_t g_signal = 0;
volatile int g_interruptFlag = 0;
volatile sig_atomic_t g_readerTid = 0;
int g_wakeSignal = 0;
// For the second-signal path, which may only make async-signal-safe calls.
char g_cleanupPath[4096];
volatile sig_atomic_t g_cleanupFolder = 0;

struct LinuxDirent64 {
  uint64_t d_ino;
  int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];
};

// Removes the files of the folder and the folder; a file a writer thread adds meanwhile
// makes rmdir fail, so it goes round again.
void RemoveFolderNow(const char* path) {
  for (int round = 0; round < 8; ++round) {
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    alignas(8) char buf[4096];
    for (;;) {
      long n = syscall(SYS_getdents64, fd, buf, sizeof buf);
      if (n <= 0) break;
      for (long off = 0; off < n;) {
        auto* e = reinterpret_cast<LinuxDirent64*>(buf + off);
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
          unlinkat(fd, e->d_name, 0);
        off += e->d_reclen;
      }
    }
    close(fd);
    if (rmdir(path) == 0 || errno != ENOTEMPTY) return;
  }
}

volatile sig_atomic_t g_committing = 0;

void RemoveTemporaryNow() {
  if (!g_cleanupPath[0]) return;
  if (g_cleanupFolder)
    RemoveFolderNow(g_cleanupPath);
  else
    unlink(g_cleanupPath);
}

void OnWake(int) {}

// Faults (and SIGABRT, from std::terminate) cannot be carried on from: the temporary output is
// removed and the signal's previous action (the default, or a sanitizer's report) takes over,
// once the handler returns or at once when the signal was sent with kill.
struct sigaction g_previous[NSIG];
void OnFault(int sig) {
  if (!g_committing) RemoveTemporaryNow();
  sigaction(sig, &g_previous[sig], nullptr);
  raise(sig);
}

void OnSignal(int sig) {
  const int savedErrno = errno;
  if (g_signal) {
    // While the output is being committed, the commit finishes or rolls back on its own.
    if (g_committing) return;
    RemoveTemporaryNow();
    _exit(128 + sig);
  }
  g_signal = sig;
  g_interruptFlag = 1;
  const pid_t reader = g_readerTid;
  if (reader && reader != static_cast<pid_t>(syscall(SYS_gettid)))
    syscall(SYS_tgkill, static_cast<pid_t>(getpid()), reader, g_wakeSignal);
  errno = savedErrno;
}

}  // namespace

void InstallInterruptHandlers() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  // No SA_RESTART: a read blocked in the signalled thread returns with EINTR and FFmpeg then
  // asks the interrupt callback.
  sa.sa_handler = OnWake;
  g_wakeSignal = SIGRTMIN;
  sigaction(g_wakeSignal, &sa, nullptr);
  // Every signal whose default action ends the process: SIGKILL alone may leave the temporary
  // output behind. A write past the file-size limit and a closed pipe fail the write instead.
  sa.sa_handler = OnSignal;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                  SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT})
    sigaction(sig, &sa, nullptr);
  for (int sig = SIGRTMIN + 1; sig <= SIGRTMAX; ++sig) sigaction(sig, &sa, nullptr);
  sa.sa_handler = OnFault;
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
    sigaction(sig, &sa, &g_previous[sig]);
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

void SetCommitting(bool committing) { g_committing = committing; }

const volatile int* InterruptFlag() { return &g_interruptFlag; }
bool Interrupted() { return g_signal != 0; }
int InterruptSignal() { return g_signal; }

void SetSignalCleanup(const char* path, bool folder) {
  g_cleanupPath[0] = '\0';
  const size_t n = std::strlen(path);
  if (n >= sizeof g_cleanupPath) return;
  g_cleanupFolder = folder;
  std::memcpy(g_cleanupPath, path, n + 1);
}

void ClearSignalCleanup() { g_cleanupPath[0] = '\0'; }

ReadingThread::ReadingThread() : previous_(g_readerTid) {
  g_readerTid = static_cast<int>(syscall(SYS_gettid));
}
ReadingThread::~ReadingThread() { g_readerTid = previous_; }

}  // namespace tinct::cli
