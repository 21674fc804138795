/*
 * Runs external programs through the shell and moves raw frames between files and memory for the
 * tests. Everything goes through RunHost, which quotes the command, discards its standard output
 * and returns its status with its error text. TinctRaw and RunFfmpeg build on it and report a
 * nonzero status as a test failure, while RunHost itself leaves that judgement to its caller.
 */
#include "host_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "shell.h"

namespace tinct::frei0r_test {
namespace {

std::string Quote(const std::string& s) { return test_support::ShellQuote(s); }
std::string Slurp(const std::string& path) { return test_support::ReadWholeFile(path); }

}  // namespace

RunResult RunHost(const std::string& exe, const std::vector<std::string>& args,
                  const std::vector<std::string>& env) {
  TempDir dir;
  std::string cmd = "FREI0R_PATH=" + Quote(TINCT_FREI0R_PLUGIN_DIR) +
                    " MLT_FREI0R_PLUGIN_PATH=" + Quote(TINCT_FREI0R_PLUGIN_DIR) +
                    " GST_REGISTRY=" + Quote(TINCT_GST_REGISTRY);
  // Only the part after the first = is quoted, since the shell does not see a quoted name as an
  // assignment. A=b=c keeps A= and quotes b=c.
  for (const std::string& e : env)
    cmd += " " + e.substr(0, e.find('=') + 1) + Quote(e.substr(e.find('=') + 1));
  cmd += " " + Quote(exe);
  for (const std::string& a : args) cmd += " " + Quote(a);
  cmd += " < /dev/null > /dev/null 2> " + Quote(dir / "err");
  const int raw = std::system(cmd.c_str());
  RunResult r;
  // The second branch applies when the shell process itself ends by a signal; signal 9 gives 137.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  r.err = Slurp(dir / "err");
  return r;
}

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  size_t i = 0;
  while ((i = text.find_first_not_of(' ', i)) != std::string::npos) {
    // The last word has no space after it, so find returns npos and min cuts it back to the text's
    // length.
    const size_t end = std::min(text.find(' ', i), text.size());
    words.push_back(text.substr(i, end - i));
    i = end;
  }
  return words;
}

Bytes ReadFile(const std::string& path) {
  const std::string s = Slurp(path);
  return Bytes(s.begin(), s.end());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The result is written next to the input, so the input's folder must be writable.
Bytes TinctRaw(const std::string& in, unsigned width, unsigned height, const std::string& script) {
  const std::string out = in + ".tinct.bgra";
  const RunResult r = RunHost(TINCT_EXE, {"--plugin", TINCT_PLUGIN_FILE, "--raw-in", "--size",
                                          std::to_string(width) + "x" + std::to_string(height),
                                          "--format", "bgra", "-q", "--raw", in, out, script});
  // EXPECT, because ASSERT cannot be used in a function that returns a value.
  EXPECT_EQ(r.status, 0) << "tinct " << script << ": " << r.err;
  return ReadFile(out);
}

void RunFfmpeg(const std::vector<std::string>& args) {
  std::vector<std::string> all{"-nostdin", "-v", "error", "-y"};
  all.insert(all.end(), args.begin(), args.end());
  const RunResult r = RunHost(FFMPEG_EXE, all);
  ASSERT_EQ(r.status, 0) << "ffmpeg failed: " << r.err;
}

// ffmpeg applies options to the file that follows them, so these must stay ahead of -i. Raw video
// has no header to supply size or format.
std::vector<std::string> RawInput(const std::string& path, unsigned width, unsigned height) {
  return {"-f",   "rawvideo", "-pix_fmt",
          "bgra", "-s",       std::to_string(width) + "x" + std::to_string(height),
          "-r",   "25",       "-i",
          path};
}

}  // namespace tinct::frei0r_test
