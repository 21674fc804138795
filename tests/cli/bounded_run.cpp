#include "bounded_run.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "shell.h"

extern char** environ;

namespace tinct::clitest {

BoundedResult RunBounded(const std::string& exe, const std::vector<std::string>& args,
                         const BoundedOptions& options) {
  char tmpl[] = "/tmp/tinct-cli-bounded-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  const std::string dir = tmpl, outPath = dir + "/out", errPath = dir + "/err";

  // Everything the child needs is made here: between fork and exec it only opens and dups.
  std::vector<std::string> argStore{exe};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e, name = entry.substr(0, entry.find('='));
    bool drop = false;
    for (const std::string& u : options.unset) drop = drop || u == name;
    for (const auto& kv : options.env) drop = drop || kv.first == name;
    if (!drop) envStore.push_back(entry);
  }
  for (const auto& kv : options.env) envStore.push_back(kv.first + "=" + kv.second);
  std::vector<char*> envp;
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const auto redirect = [](const char* path, int fd, int flags) {
      const int f = open(path, flags, 0644);
      if (f < 0 || dup2(f, fd) < 0) _exit(126);
      if (f != fd) close(f);
    };
    redirect("/dev/null", STDIN_FILENO, O_RDONLY);
    redirect(outPath.c_str(), STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
    redirect(errPath.c_str(), STDERR_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
    if (!options.fd3.empty()) redirect(options.fd3.c_str(), 3, O_RDONLY);
    if (!options.workDir.empty() && chdir(options.workDir.c_str()) != 0) _exit(125);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }

  BoundedResult r;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(options.seconds);
  int raw = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &raw, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &raw, 0);
      r.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  r.out = test_support::ReadWholeFile(outPath);
  r.err = test_support::ReadWholeFile(errPath);
  unlink(outPath.c_str());
  unlink(errPath.c_str());
  rmdir(dir.c_str());
  return r;
}

}  // namespace tinct::clitest
