// Running the built tinct and FFmpeg's tools from tests, and applying the plugin directly
// through the substitute host for the expected frames.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/substitute/script_host.h"
#include "temp_dir.h"

namespace tinct::clitest {

using Bytes = std::vector<uint8_t>;

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
};

using TempDir = test_support::TempDir;

// tinct started in the background (--plugin added), for tests that signal it or limit it.
struct SpawnOptions {
  std::string stdinPath = "/dev/null";
  std::string stdoutPath = "/dev/null";
  std::string stderrPath;        // required
  long long fileSizeLimit = -1;  // RLIMIT_FSIZE in bytes; -1: unlimited
  std::string workDir;           // the current folder it runs in; empty: the test's
};
pid_t SpawnTinct(const std::vector<std::string>& args, const SpawnOptions& options);
struct Finished {
  int status = -1;     // exit status, or 128 + signal
  long maxRssKb = 0;   // peak resident memory of the process
  double seconds = 0;  // from the call to the end of the process
};
Finished WaitFor(pid_t pid);
// Runs tinct to the end; the result with its peak memory.
Finished TinctMeasured(const std::vector<std::string>& args, const std::string& stderrPath);
// Waits until `path` (a folder) holds an entry whose name starts with `prefix`; false after 5 s.
bool WaitForEntry(const TempDir& dir, const std::string& prefix);

RunResult Run(const std::string& exe, const std::vector<std::string>& args,
              const std::string& stdinPath = "", const std::string& stdoutPath = "");
RunResult Tinct(const std::vector<std::string>& args, const std::string& stdinPath = "",
                const std::string& stdoutPath = "");
// Runs ffmpeg (quietly, overwriting) and fails the test when it fails.
void Ffmpeg(const std::vector<std::string>& args);
std::string Ffprobe(const std::vector<std::string>& args);

Bytes ReadFile(const std::string& path);
// Every file and folder below `root` with its bytes ("" for folders, "/" appended), links as
// their targets' names ("@" appended): what a test compares before and after a run.
std::map<std::string, Bytes> Snapshot(const std::string& root, const std::string& rel = "");
void WriteFile(const std::string& path, const Bytes& bytes);
bool Exists(const std::string& path);

// Frames of `path` decoded by FFmpeg to packed pixels ("bgra", "bgr24").
Bytes DecodeRaw(const std::string& path, const std::string& pixFmt);

// A parameterised case's name from its description: every character but letters and digits as _.
std::string CaseName(const char* what);
// `text` with every `from` replaced by `to`.
std::string Replace(std::string text, const std::string& from, const std::string& to);

// Deterministic bytes covering all channel values, `frames` frames of width x height x step.
Bytes PatternFrames(int width, int height, int step, int frames, uint32_t seed);

// One call of a chain as the host is given it.
struct Call {
  std::string name;
  std::vector<AVSValue> positional;  // after the clip
  std::vector<std::pair<std::string, AVSValue>> named;
};

// The chain applied through the substitute host to packed frames (step 3 or 4 bytes per
// pixel), with the plugin loaded from the build; returns the packed result.
Bytes ApplyDirect(const std::vector<Call>& chain, const Bytes& frames, int width, int height,
                  int step, int count);

}  // namespace tinct::clitest
