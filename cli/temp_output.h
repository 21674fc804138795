// Output is written beside its final name and renamed into place only when complete, so a
// failed or interrupted run leaves neither a half-written file nor a temporary one.
#pragma once

#include <string>
#include <vector>

namespace tinct::cli {

class TempOutput {
 public:
  // Creates the temporary file (or, for an image sequence, folder) in the output's folder;
  // fails at once when that folder is missing or not writable.
  TempOutput(const std::string& finalPath, bool sequence);
  ~TempOutput();  // removes whatever was not committed
  TempOutput(const TempOutput&) = delete;
  TempOutput& operator=(const TempOutput&) = delete;

  // Where to write: the temporary file, or the sequence pattern inside the temporary folder.
  const std::string& WritePath() const { return writePath_; }
  // Renames into place. Returns the number of files committed.
  int Commit();

 private:
  void Remove();

  std::string finalPath_, tempPath_, writePath_;
  bool sequence_;
  bool committed_ = false;
};

// Throws RuntimeError when writing `output` would replace `input` (same file, or a link to it).
void RefuseToOverwriteInput(const std::string& input, const std::string& output);

// SIGINT/SIGTERM set the flag, so the run stops at the next frame and cleans up; a second
// signal removes the temporary file at once and exits. SIGPIPE becomes a write error.
void InstallInterruptHandlers();
const volatile int* InterruptFlag();
bool Interrupted();

}  // namespace tinct::cli
