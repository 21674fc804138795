// Signals that end a run: SIGINT, SIGTERM, SIGHUP and every other signal whose default action
// ends the process stop it at the next frame so that the temporary output is removed; a second
// one removes it at once and exits. Either way the exit status is 128 + the signal. Faults
// (SIGSEGV, SIGABRT, ...) remove it and then die as they would have. A write past the file-size
// limit fails with EFBIG instead of killing the process, and a closed pipe fails the write
// instead of SIGPIPE.
#pragma once

namespace tinct::cli {

void InstallInterruptHandlers();
const volatile int* InterruptFlag();  // non-zero once a signal came
bool Interrupted();
int InterruptSignal();  // the first signal, 0 if none

// What the second signal removes: the temporary file, or the temporary folder and its files.
void SetSignalCleanup(const char* path, bool folder);
void ClearSignalCleanup();
// While set, a second signal neither removes nor exits: the commit in progress is left to
// finish or to roll back, so that a sequence is never left half moved into place.
void SetCommitting(bool committing);

// While one exists, this thread is the one blocked on input: a signal delivered to any other
// thread is passed on to it, so that a read stalled on a pipe returns and sees the flag.
class ReadingThread {
 public:
  ReadingThread();
  ~ReadingThread();
  ReadingThread(const ReadingThread&) = delete;
  ReadingThread& operator=(const ReadingThread&) = delete;

 private:
  int previous_;
};

}  // namespace tinct::cli
