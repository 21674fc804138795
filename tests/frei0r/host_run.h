// Running the real hosts (ffmpeg, melt, gst-launch-1.0) and tinct from tests, on raw BGRA files.
#pragma once

#include <string>
#include <vector>

#include "loaded_filter.h"
#include "temp_dir.h"

namespace tinct::frei0r_test {

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string err;
};

using TempDir = test_support::TempDir;

// exe with args, with the hosts pointed at the built filters (FREI0R_PATH,
// MLT_FREI0R_PLUGIN_PATH) and GStreamer's registry kept in the build tree. `env`: more
// NAME=value settings, taking precedence.
RunResult RunHost(const std::string& exe, const std::vector<std::string>& args,
                  const std::vector<std::string>& env = {});

// "a b  c" -> {"a", "b", "c"}
std::vector<std::string> SplitWords(const std::string& text);

Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);

// Raw BGRA frames `in` graded by tinct with `script`, as raw BGRA frames.
Bytes TinctRaw(const std::string& in, unsigned width, unsigned height, const std::string& script);

// ffmpeg -nostdin -v error -y args..., failing the test when it fails.
void RunFfmpeg(const std::vector<std::string>& args);

// The geometry arguments for raw BGRA input to ffmpeg.
std::vector<std::string> RawInput(const std::string& path, unsigned width, unsigned height);

}  // namespace tinct::frei0r_test
