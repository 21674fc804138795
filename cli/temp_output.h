// Output is written beside its final name and renamed into place only when complete, so a
// failed or interrupted run leaves neither a half-written file nor a temporary one.
#pragma once

#include <string>
#include <vector>

namespace tinct::cli {

class InputFiles;

class TempOutput {
 public:
  // Creates the temporary file (or, for an image sequence, folder) in the output's folder;
  // fails at once when that folder is missing or not writable, or the name is too long for it.
  TempOutput(const std::string& finalPath, bool sequence);
  ~TempOutput();  // removes whatever was not committed
  TempOutput(const TempOutput&) = delete;
  TempOutput& operator=(const TempOutput&) = delete;

  // Where to write: the temporary file, or the sequence pattern inside the temporary folder
  // (a % in the folder part escaped, so that only the file name is numbered). Reached through
  // the open folder when the full path would pass what the system or FFmpeg takes.
  const std::string& WritePath() const { return writePath_; }
  // Renames into place, after checking every target: none may be a folder or one of the
  // input's files. A sequence is committed whole or not at all: each file is swapped with
  // what held its name, and a failure or a signal during the moves swaps every one back.
  // Returns the number of files committed.
  int Commit(const InputFiles& inputs);

 private:
  void Remove();
  void RollBack(const std::vector<std::string>& names, const std::vector<bool>& swapped,
                size_t moved);

  std::string finalPath_, dir_, tempName_, tempPath_, writePath_;
  int dirFd_ = -1;   // the output folder
  int tempFd_ = -1;  // the temporary folder of a sequence
  bool sequence_;
  bool committed_ = false;
};

}  // namespace tinct::cli
