#include "harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "host/substitute/frames.h"
#include "host/substitute/source_clips.h"
#include "shell.h"

namespace tinct::clitest {

namespace {

using test_support::ReadWholeFile;
std::string Quote(const std::string& s) { return test_support::ShellQuote(s); }
std::string Slurp(const std::string& path) { return ReadWholeFile(path); }

}  // namespace

// Blocks until the command ends. `out` stays empty when the caller names a stdout file, while
// `err` is filled either way.
RunResult Run(const std::string& exe, const std::vector<std::string>& args,
              const std::string& stdinPath, const std::string& stdoutPath) {
  char tmpl[] = "/tmp/tinct-cli-run-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  const std::string dir = tmpl;
  std::string cmd = Quote(exe);
  for (const std::string& a : args) cmd += " " + Quote(a);
  cmd += " < " + Quote(stdinPath.empty() ? "/dev/null" : stdinPath);
  cmd +=
      " > " + Quote(stdoutPath.empty() ? dir + "/out" : stdoutPath) + " 2> " + Quote(dir + "/err");
  int raw = std::system(cmd.c_str());
  RunResult r;
  // The shell reports a command killed by a signal as 128 plus its number, and the second branch
  // does the same when the shell process itself was killed: SIGINT gives 130 both ways.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  if (stdoutPath.empty()) r.out = Slurp(dir + "/out");
  r.err = Slurp(dir + "/err");
  std::system(("rm -rf " + Quote(dir)).c_str());
  return r;
}

RunResult Tinct(const std::vector<std::string>& args, const std::string& stdinPath,
                const std::string& stdoutPath) {
  std::vector<std::string> all{"--plugin", TINCT_PLUGIN_FILE};
  all.insert(all.end(), args.begin(), args.end());
  return Run(TINCT_EXE, all, stdinPath, stdoutPath);
}

pid_t SpawnTinct(const std::vector<std::string>& args, const SpawnOptions& options) {
  // argv points into the strings of `all`, so the list is complete before the first pointer is
  // taken and must not change before execv.
  std::vector<std::string> all{TINCT_EXE, "--plugin", TINCT_PLUGIN_FILE};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid != 0) return pid;
  // From here on the child runs alone. It has to leave through _exit, because returning would
  // carry on the test run in a second process.
  auto redirect = [](const std::string& path, int fd, int flags) {
    int f = open(path.c_str(), flags, 0644);
    if (f < 0 || dup2(f, fd) < 0) _exit(126);
    close(f);
  };
  // Redirecting before chdir resolves relative paths in the test's folder. An empty stderrPath
  // cannot be opened and ends the child with 126.
  redirect(options.stdinPath, STDIN_FILENO, O_RDONLY);
  redirect(options.stdoutPath, STDOUT_FILENO, O_WRONLY | O_CREAT | O_APPEND);
  redirect(options.stderrPath, STDERR_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
  if (!options.workDir.empty() && chdir(options.workDir.c_str()) != 0) _exit(125);
  if (options.fileSizeLimit >= 0) {
    const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                       static_cast<rlim_t>(options.fileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  execv(argv[0], argv.data());
  _exit(127);
}

// The clock starts at this call, not at the fork. wait4 reports the usage of this one child, where
// getrusage would mix in children reaped earlier; if it fails, the status stays -1.
Finished WaitFor(pid_t pid) {
  const auto start = std::chrono::steady_clock::now();
  int raw = 0;
  rusage usage{};
  Finished f;
  if (wait4(pid, &raw, 0, &usage) != pid) return f;
  f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  f.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  f.maxRssKb = usage.ru_maxrss;
  return f;
}

Finished TinctMeasured(const std::vector<std::string>& args, const std::string& stderrPath) {
  SpawnOptions options;
  options.stderrPath = stderrPath;
  return WaitFor(SpawnTinct(args, options));
}

bool WaitForEntry(const TempDir& dir, const std::string& prefix) {
  for (int i = 0; i < 500; ++i) {
    for (const std::string& e : dir.Entries())
      if (e.rfind(prefix, 0) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void Ffmpeg(const std::vector<std::string>& args) {
  std::vector<std::string> all{"-nostdin", "-v", "error", "-y"};
  all.insert(all.end(), args.begin(), args.end());
  RunResult r = Run(FFMPEG_EXE, all);
  // A fatal assertion leaves only this helper; the calling test goes on unless it checks for
  // itself.
  ASSERT_EQ(r.status, 0) << "ffmpeg failed: " << r.err;
}

std::string CaseName(const char* what) {
  std::string n;
  for (const char* p = what; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string Ffprobe(const std::vector<std::string>& args) {
  std::vector<std::string> all{"-v", "error"};
  all.insert(all.end(), args.begin(), args.end());
  RunResult r = Run(FFPROBE_EXE, all);
  EXPECT_EQ(r.status, 0) << "ffprobe failed: " << r.err;
  return r.out;
}

Bytes ReadFile(const std::string& path) {
  std::string s = Slurp(path);
  return Bytes(s.begin(), s.end());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

Bytes DecodeRaw(const std::string& path, const std::string& pixFmt) {
  char tmpl[] = "/tmp/tinct-cli-raw-XXXXXX";
  int fd = mkstemp(tmpl);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  close(fd);
  Ffmpeg({"-i", path, "-f", "rawvideo", "-pix_fmt", pixFmt, tmpl});
  Bytes b = ReadFile(tmpl);
  unlink(tmpl);
  return b;
}

Bytes PatternFrames(int width, int height, int step, int frames, uint32_t seed) {
  Bytes b(static_cast<size_t>(width) * height * step * frames);
  // The + 1 gives seed 0 a start of 1: xorshift never leaves the state 0, which would make a
  // constant pattern.
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < b.size(); ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b[i] = static_cast<uint8_t>(x >> 7);
  }
  // A few rows of pure and extreme colours, where conversions are most fragile.
  const uint8_t special[][3] = {{0, 0, 0},   {255, 255, 255}, {0, 0, 255},
                                {0, 255, 0}, {255, 0, 0},     {128, 128, 128}};
  // Overwrites at most the first 24 pixels of the first row of the first frame, so each colour
  // appears four times once the width reaches 24. With step 4 the fourth byte keeps its pattern
  // value.
  for (int i = 0; i < width && i < 6 * 4; ++i)
    for (int c = 0; c < 3; ++c) b[static_cast<size_t>(i) * step + c] = special[i % 6][c];
  return b;
}

Bytes ApplyDirect(const std::vector<Call>& chain, const Bytes& frames, int width, int height,
                  int step, int count) {
  host::ScriptHost host;
  host.LoadPlugin(TINCT_PLUGIN_FILE);
  const size_t frameBytes = static_cast<size_t>(width) * height * step;
  VideoInfo vi = host::MakeVideoInfo(width, height, step == 3 ? CS_BGR24 : CS_BGR32, count);
  Bytes out(frames.size());
  {
    PClip clip = host::MakeCallbackClip(vi, [&](int n) {
      PVideoFrame f = host::NewFrame(vi);
      // Rows are copied one at a time because a frame's pitch may exceed width * step, while the
      // packed bytes have no padding.
      for (int y = 0; y < height; ++y)
        std::copy_n(frames.data() + n * frameBytes + static_cast<size_t>(y) * width * step,
                    width * step, f->GetWritePtr() + static_cast<ptrdiff_t>(y) * f->GetPitch());
      return f;
    });
    for (const Call& c : chain) {
      std::vector<AVSValue> positional{AVSValue(clip)};
      positional.insert(positional.end(), c.positional.begin(), c.positional.end());
      std::vector<host::NamedArg> named;
      for (const auto& [name, value] : c.named) named.push_back({name, value});
      // Each result becomes the first argument of the next call, so the chain runs in list order.
      clip = host.Invoke(c.name, positional, named).AsClip();
    }
    for (int n = 0; n < count; ++n) {
      PVideoFrame f = clip->GetFrame(n, host.Environment());
      for (int y = 0; y < height; ++y)
        std::copy_n(f->GetReadPtr() + static_cast<ptrdiff_t>(y) * f->GetPitch(), width * step,
                    out.data() + n * frameBytes + static_cast<size_t>(y) * width * step);
    }
  }
  return out;
}

std::map<std::string, Bytes> Snapshot(const std::string& root, const std::string& rel) {
  std::map<std::string, Bytes> all;
  DIR* d = opendir((root + rel).c_str());
  if (!d) return all;
  while (dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    const std::string path = rel + "/" + n;
    struct stat st;
    // lstat does not follow links, so a link to a parent folder is recorded as a link and cannot
    // make the recursion endless.
    if (lstat((root + path).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      all[path + "/"] = Bytes();
      for (auto& [k, v] : Snapshot(root, path)) all[k] = std::move(v);
    } else if (S_ISLNK(st.st_mode)) {
      char target[4096];
      const ssize_t len = readlink((root + path).c_str(), target, sizeof target);
      // readlink adds no ending null, so its length bounds the copy; a failure (-1) is stored as
      // an empty target.
      all[path + "@"] = Bytes(target, target + std::max<ssize_t>(len, 0));
    } else {
      all[path] = ReadFile(root + path);
    }
  }
  closedir(d);
  return all;
}

}  // namespace tinct::clitest
