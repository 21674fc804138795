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
  // (a % in the folder part escaped, so that only the file name is numbered).
  const std::string& WritePath() const { return writePath_; }
  // Renames into place, after checking every target: none may be a folder or one of the
  // input's files, so that a sequence is committed whole or not at all. Returns the number
  // of files committed.
  int Commit(const InputFiles& inputs);

 private:
  void Remove();

  std::string finalPath_, tempPath_, writePath_;
  bool sequence_;
  bool committed_ = false;
};

}  // namespace tinct::cli
