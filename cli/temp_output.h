// Output is written beside its final name and renamed into place only when complete, so a
// failed or interrupted run leaves neither a half-written file nor a temporary one.
#pragma once

#include <string>
#include <vector>

namespace tinct::cli {

class InputFiles;

// Where an OUTPUT name leads, found before anything is read or written. Only a regular file
// (or a name that holds nothing yet) is ever replaced by a renamed temporary: renaming over a
// device, a FIFO or a descriptor's name would put a regular file in its place (as root, over the
// system's /dev/null) and leave whoever reads the FIFO waiting for ever.
struct OutputTarget {
  enum class Kind {
    kFile,        // written beside `path` and renamed into place (TempOutput)
    kStream,      // `path` is an existing FIFO or character device, written into as it is
    kDescriptor,  // one of this process's descriptors: -, pipe:N, /dev/stdout, /dev/fd/N
  } kind = Kind::kFile;
  std::string name;  // the output as named, less a file: prefix: its extension chooses the format
  std::string path;  // kFile, kStream: the file itself, links followed (a sequence: its pattern)
  int fd = -1;       // kDescriptor
  bool sequence = false;
};

// `name` as given on the command line; `raw` for --raw (a % names no frame then). Throws
// UsageError for a protocol tinct does not write through and RuntimeError for what cannot be
// written (a folder, a socket, a block device, a link whose folder is missing, a descriptor
// that is not open for writing).
OutputTarget ResolveOutput(const std::string& name, bool raw);

// Opens a kStream target for writing (a FIFO waits for its reader, as any writer does); the
// descriptor, to be closed by the caller. A terminal is refused, as for stdout.
int OpenStream(const OutputTarget& target);

class TempOutput {
 public:
  // Creates the temporary file (or, for an image sequence, folder) in the output's folder;
  // fails at once when that folder is missing or not writable, or the name is too long for it.
  // `finalPath` is a kFile target's path: a link already followed, so that the temporary is
  // made in the folder of the file it replaces and the rename stays on one filesystem.
  TempOutput(const std::string& finalPath, bool sequence);
  ~TempOutput();  // removes whatever was not committed
  TempOutput(const TempOutput&) = delete;
  TempOutput& operator=(const TempOutput&) = delete;

  // Where to write: the temporary file, or the sequence pattern inside the temporary folder
  // (a % in the folder part escaped, so that only the file name is numbered). Reached through
  // the open folder when the full path would pass what the system or FFmpeg takes.
  const std::string& WritePath() const { return writePath_; }
  // Renames into place, after checking every target: none may be anything but a regular file
  // (or absent), nor one of the input's files. A file replaced passes its permission bits (and,
  // where the system lets it, its owner and group) on to the one that takes its place. A
  // sequence is committed whole or not at all: each file is swapped with what held its name,
  // and a failure or a signal during the moves swaps every one back.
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
